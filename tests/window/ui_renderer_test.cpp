/*
 * Checks how the UI gets onto the screen, from painted icons and the page they are packed into,
 * through text lines rasterized into atlas pages, to the renderer that draws a world's canvases
 * with GL. The icon and text tests need no GL context. The drawing tests share one hidden window:
 * they build a small world, render it over a known background, read the pixels back and compare
 * colours at chosen points. Font and GL tests skip themselves where the DejaVu fonts or a GL
 * context cannot be had.
 */
#include "platform/backend/ui_renderer.hpp"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/backend/gl_util.hpp"
#include "platform/backend/icons.hpp"
#include "platform/backend/text_atlas.hpp"
#include "platform/core/log.hpp"
#include "platform/core/world.hpp"
#include "platform/data/scene_loader.hpp"
#include "platform/ui/ui.hpp"
#include "register_types_once.hpp"

namespace {

using sw::PixelRect;

// ---- pictures -------------------------------------------------------------------

struct Rgba {
    // Ints rather than bytes, so that subtracting two colours in near() or adding a margin to a
    // sum cannot wrap.
    int r = 0, g = 0, b = 0, a = 0;
    int sum() const { return r + g + b; }
};

// Rows top first, like the UI's pixels.
struct Picture {
    // rgba holds width * height * 4 bytes with no padding between rows. at() depends on that and
    // checks no bounds, so x must stay below width and y below height.
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;

    Rgba at(int x, int y) const {
        const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
    // Positions are cut to whole pixels, not rounded: 126.24 reads column 126. Pass two floats or
    // two ints, since a mixed call fits both overloads equally well and does not compile. That is
    // why some callers write 276.0f.
    Rgba at(float x, float y) const { return at(static_cast<int>(x), static_cast<int>(y)); }
};

// Alpha is not compared, so a wrong alpha in the framebuffer does not show up through this.
bool near(Rgba got, Rgba want, int tolerance) {
    return std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
           std::abs(got.b - want.b) <= tolerance;
}

std::string str(Rgba c) {
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
}

// A PNG with stored (uncompressed) deflate blocks: enough to look at.
void write_png(const std::filesystem::path& path, const Picture& pic) {
    // The inner loop of CRC-32 with the bit-reversed polynomial that PNG uses; the caller gives
    // the start value and inverts the result. `0u - (c & 1u)` is all ones when the low bit is set
    // and zero otherwise, which applies the polynomial without a branch.
    auto crc = [](const std::uint8_t* data, std::size_t n, std::uint32_t c) {
        for (std::size_t i = 0; i < n; ++i) {
            c ^= data[i];
            for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
        }
        return c;
    };
    // PNG wants a filter byte ahead of each row, so the raw stream is height * (1 + width * 4)
    // bytes. A 480 x 320 picture gives 320 * 1921 = 614720.
    std::vector<std::uint8_t> raw;
    for (int y = 0; y < pic.height; ++y) {
        raw.push_back(0);  // no filter
        auto row = pic.rgba.begin() + static_cast<std::ptrdiff_t>(y) * pic.width * 4;
        raw.insert(raw.end(), row, row + pic.width * 4);
    }
    // The zlib header. Read as one number its two bytes must be a multiple of 31, and 0x7801 is 31
    // * 991.
    std::vector<std::uint8_t> z{0x78, 0x01};
    // A stored block has a 16-bit length, so it holds at most 65535 bytes. The 614720 bytes of a
    // 480 x 320 picture become nine full blocks and a last one of 24905. The `pos == 0` part lets
    // empty data through once, so that there is still one block marked as final.
    for (std::size_t pos = 0; pos < raw.size() || pos == 0;) {
        std::size_t n = std::min<std::size_t>(65535, raw.size() - pos);
        bool last = pos + n == raw.size();
        z.push_back(last ? 1 : 0);
        // The length goes low byte first and is followed by its complement, as the format demands.
        // Since n is wider than 16 bits, ~n also sets the bits above them, and the masks keep just
        // the two bytes needed.
        z.push_back(n & 0xFF), z.push_back(n >> 8);
        z.push_back(~n & 0xFF), z.push_back((~n >> 8) & 0xFF);
        z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(pos),
                 raw.begin() + static_cast<std::ptrdiff_t>(pos + n));
        pos += n;
        if (last) break;
    }
    // The Adler-32 checksum that ends a zlib stream, taken over the uncompressed bytes. Reducing
    // by 65521 at each step keeps both sums under 16 bits. It is written high byte first, unlike
    // the block lengths above.
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t v : raw) a = (a + v) % 65521, b = (b + a) % 65521;
    for (int s : {24, 16, 8, 0}) z.push_back(static_cast<std::uint8_t>(((b << 16) | a) >> s));

    std::ofstream out(path, std::ios::binary);
    auto be32 = [&](std::uint32_t v) {
        for (int s : {24, 16, 8, 0}) out.put(static_cast<char>(v >> s));
    };
    // The length field counts the data alone, while the checksum covers the type and the data.
    // That is why the two are joined in body before the CRC is taken.
    auto chunk = [&](const char* type, const std::vector<std::uint8_t>& data) {
        be32(static_cast<std::uint32_t>(data.size()));
        std::vector<std::uint8_t> body(type, type + 4);
        body.insert(body.end(), data.begin(), data.end());
        out.write(reinterpret_cast<const char*>(body.data()),
                  static_cast<std::streamsize>(body.size()));
        be32(crc(body.data(), body.size(), 0xFFFFFFFFu) ^ 0xFFFFFFFFu);
    };
    out.write("\x89PNG\r\n\x1a\n", 8);
    std::vector<std::uint8_t> head;
    for (int v : {pic.width, pic.height})
        for (int s : {24, 16, 8, 0}) head.push_back(static_cast<std::uint8_t>(v >> s));
    head.insert(head.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA
    chunk("IHDR", head);
    chunk("IDAT", z);
    chunk("IEND", {});
}

// An empty SW_UI_SHOT_DIR counts as unset. A folder named there must already exist, as write_png
// does not create it.
std::filesystem::path shot_path(const std::string& name) {
    const char* dir = std::getenv("SW_UI_SHOT_DIR");
    return std::filesystem::path(dir && *dir ? dir : std::filesystem::temp_directory_path()) / name;
}

// ---- icons (no GL) ----------------------------------------------------------------

TEST(UiIcons, EveryIconIsPaintedPremultipliedAndAntiAliased) {
    // The fixed number makes a new or dropped icon show up here, as a reminder to extend the table
    // in ShapesAreWhereTheyBelong, which has rows for these thirteen.
    ASSERT_EQ(sw::icons::names().size(), 13u);
    for (int size : {16, 96}) {
        for (const auto& name : sw::icons::names()) {
            auto icon = sw::icons::make(name, size);
            ASSERT_TRUE(icon) << name;
            ASSERT_EQ(icon->width, size);
            ASSERT_EQ(icon->height, size);
            ASSERT_EQ(icon->rgba.size(), static_cast<std::size_t>(size) * size * 4);
            int partial = 0, solid = 0;
            for (std::size_t i = 0; i < icon->rgba.size(); i += 4) {
                std::uint8_t a = icon->rgba[i + 3];
                // In premultiplied pixels the colour is already scaled by alpha, so no channel may
                // be larger than it. Plain colours would leave bright fringes around the icon once
                // blended.
                ASSERT_LE(std::max({icon->rgba[i], icon->rgba[i + 1], icon->rgba[i + 2]}), a)
                    << name << ": colour must be premultiplied";
                // partial counts alpha 26 to 229, the in-between pixels of a smooth edge, and
                // solid counts 250 and up. More than size * size / 50 solid pixels are asked for:
                // over 5 at size 16, and over 184 at size 96.
                partial += a > 25 && a < 230;
                solid += a >= 250;
            }
            EXPECT_GT(partial, 0) << name << " at " << size << ": edges are anti-aliased";
            EXPECT_GT(solid, size * size / 50) << name << " at " << size;
            for (auto [x, y] :
                 {std::pair{0, 0}, {size - 1, 0}, {0, size - 1}, {size - 1, size - 1}})
                EXPECT_EQ(icon->alpha(x, y), 0.0f) << name << ": corners stay clear";
        }
    }
    // Both refusals come back as an empty result: one for a name that has no painter, one for a
    // known name at a size too small to paint.
    EXPECT_FALSE(sw::icons::make("no_such_icon", 64));
    EXPECT_FALSE(sw::icons::make("coin", 2));
}

// Opaque rows probe the body of a shape; clear rows probe a gap or a side that would fill in if
// the shape were mirrored, moved or too coarse. The lock at (0.5, 0.3), pixel (64, 38) of 128,
// looks through its shackle, while (0.33, 0.4) lies on it.
TEST(UiIcons, ShapesAreWhereTheyBelong) {
    struct Case {
        const char* name;
        float x, y;  // share of the icon, (0,0) top-left
        bool opaque;
    };
    const Case cases[] = {
        {"coin", 0.5f, 0.5f, true},         {"coin", 0.9f, 0.1f, false},
        {"gem", 0.5f, 0.5f, true},          {"gem", 0.5f, 0.07f, false},
        {"gem", 0.15f, 0.75f, false},       {"lock", 0.5f, 0.8f, true},
        {"lock", 0.33f, 0.4f, true},        {"lock", 0.5f, 0.3f, false},
        {"check", 0.41f, 0.72f, true},      {"check", 0.25f, 0.25f, false},
        {"star", 0.5f, 0.54f, true},        {"star", 0.5f, 0.12f, true},
        {"star", 0.5f, 0.92f, false},       {"star", 0.15f, 0.15f, false},
        {"sound_on", 0.62f, 0.5f, true},    {"sound_on", 0.69f, 0.5f, false},
        {"sound_off", 0.73f, 0.5f, true},   {"sound_off", 0.62f, 0.5f, false},
        {"arrow_right", 0.75f, 0.5f, true}, {"arrow_right", 0.25f, 0.25f, false},
        {"arrow_left", 0.25f, 0.5f, true},  {"arrow_left", 0.75f, 0.25f, false},
        {"arrow_up", 0.5f, 0.25f, true},    {"arrow_up", 0.25f, 0.75f, false},
        {"arrow_down", 0.5f, 0.75f, true},  {"arrow_down", 0.25f, 0.25f, false},
        {"pedal_gas", 0.5f, 0.1f, true},    {"pedal_gas", 0.2f, 0.5f, false},
        {"pedal_brake", 0.2f, 0.5f, true},  {"pedal_brake", 0.5f, 0.15f, false},
    };
    const int size = 128;
    for (const Case& c : cases) {
        auto icon = sw::icons::make(c.name, size);
        ASSERT_TRUE(icon) << c.name;
        float a = icon->alpha(static_cast<int>(c.x * size), static_cast<int>(c.y * size));
        if (c.opaque)
            EXPECT_GT(a, 0.95f) << c.name << " at " << c.x << "," << c.y;
        else
            EXPECT_LT(a, 0.05f) << c.name << " at " << c.x << "," << c.y;
    }
}

// Sizes that are zero, negative or not a number give no cell. The upper limit agrees with half the
// page less a clear border, rounded down to a multiple of 8: 256 gives 248 on a 512 page, and 50
// gives 48 on a page of 100. Larger requests, infinity included, get that largest cell.
TEST(UiIcons, CellsRoundUpToAStepOfEightWithinHalfThePage) {
    const sw::icons::IconAtlas atlas(512);
    struct Case {
        float pixels;
        int cell;
    } cases[] = {
        {0.0f, 0},     {-4.0f, 0},    {NAN, 0},      {0.5f, 8},       {8.0f, 8},
        {8.01f, 16},   {44.0f, 48},   {56.0f, 56},   {120.0f, 120},   {140.0f, 144},
        {240.5f, 248}, {248.0f, 248}, {400.0f, 248}, {INFINITY, 248},
    };
    for (const auto& c : cases) EXPECT_EQ(atlas.cell_size(c.pixels), c.cell) << c.pixels;
    EXPECT_EQ(sw::icons::IconAtlas(100).cell_size(90.0f), 48) << "two and borders fit across 100";
}

// Reads the page as the renderer's texture would hold it.
struct IconPage {
    // The page starts filled with 7 rather than 0, so a place that no upload wrote cannot pass for
    // a clear one when the borders are checked.
    explicit IconPage(int size) : size(size), rgba(static_cast<std::size_t>(size) * size * 4, 7) {}
    // Copies each square upload to its place row by row, as a partial texture update would.
    // Nothing is clipped, so an upload has to lie inside the page.
    void apply(const std::vector<sw::icons::IconAtlas::Upload>& uploads) {
        for (const auto& up : uploads)
            for (int y = 0; y < up.size; ++y)
                std::copy_n(&up.rgba[static_cast<std::size_t>(y) * up.size * 4], up.size * 4,
                            &rgba[(static_cast<std::size_t>(up.y + y) * size + up.x) * 4]);
    }
    float alpha(int x, int y) const {
        return rgba[(static_cast<std::size_t>(y) * size + x) * 4 + 3] / 255.0f;
    }
    int size;
    std::vector<std::uint8_t> rgba;
};

// Thirteen icons at two sizes make 26 cells: 40 pixels fill a cell of 40, and 61 round up to 64.
// The places handed out are compared with each other first and then with the pixels on the page.
TEST(UiIcons, EachIconIsPaintedOnceAtItsDrawnSizeInItsOwnCell) {
    sw::icons::IconAtlas atlas(512);
    IconPage page(atlas.page_size());
    std::vector<std::pair<std::string, sw::icons::UvRect>> placed;
    for (const auto& name : sw::icons::names()) {
        for (float pixels : {40.0f, 61.0f}) {
            auto uv = atlas.find_or_add(name, pixels);
            ASSERT_TRUE(uv) << name;
            const int cell = atlas.cell_size(pixels);
            // The UV rectangle is one pixel narrower than the cell, 39 pixels for a cell of 40,
            // which fits a span from the centre of the first pixel to the centre of the last.
            // Filtering at the icon's edge then stays inside the cell.
            EXPECT_NEAR((uv->u1 - uv->u0) * 512, cell - 1, 1e-3) << name << " at " << pixels;
            placed.emplace_back(name + "@" + std::to_string(cell), *uv);
        }
    }
    page.apply(atlas.take_uploads());
    EXPECT_EQ(atlas.entry_count(), placed.size());
    // Taking the uploads empties the queue, so the same pixels are not sent to the texture twice.
    EXPECT_TRUE(atlas.take_uploads().empty());
    // Asking again paints nothing: the same place comes back.
    auto again = atlas.find_or_add("coin", 37.0f);
    // 37 pixels round up to the cell of 40 that the first loop already asked for, so this is a
    // lookup and not a new painting.
    ASSERT_TRUE(again);
    EXPECT_FLOAT_EQ(again->u0, placed[std::find_if(placed.begin(), placed.end(),
                                                   [](auto& p) { return p.first == "coin@40"; }) -
                                      placed.begin()]
                                   .second.u0);
    EXPECT_TRUE(atlas.take_uploads().empty());
    for (std::size_t i = 0; i < placed.size(); ++i) {
        const auto& a = placed[i].second;
        for (std::size_t j = i + 1; j < placed.size(); ++j) {
            const auto& b = placed[j].second;
            // Cells with their clear border never overlap.
            const float gap = 1.5f / 512;
            // Two rectangles are apart when there is a gap along either axis. The UVs stop half a
            // pixel inside their cells, so cells that touch are 1 pixel apart here, and cells with
            // a clear pixel between them are 2 apart. A gap of 1.5 tells the two cases apart.
            bool apart = a.u1 + gap <= b.u0 || b.u1 + gap <= a.u0 || a.v1 + gap <= b.v0 ||
                         b.v1 + gap <= a.v0;
            EXPECT_TRUE(apart) << placed[i].first << " and " << placed[j].first;
        }
        // The page holds exactly that icon, and a clear pixel just outside it.
        const std::string name = placed[i].first.substr(0, placed[i].first.find('@'));
        const int cell = std::stoi(placed[i].first.substr(placed[i].first.find('@') + 1));
        // u0 points half a pixel into the cell, so cutting it to an int gives the cell's first
        // column: 10.5 becomes 10.
        const int x0 = static_cast<int>(a.u0 * 512), y0 = static_cast<int>(a.v0 * 512);
        auto icon = sw::icons::make(name, cell);
        for (int k : {cell / 4, cell / 2, cell * 3 / 4})
            EXPECT_EQ(page.alpha(x0 + k, y0 + cell / 2), icon->alpha(k, cell / 2))
                << placed[i].first;
        EXPECT_EQ(page.alpha(x0 - 1, y0 + cell / 2), 0.0f) << placed[i].first;
        EXPECT_EQ(page.alpha(x0 + cell, y0 + cell / 2), 0.0f) << placed[i].first;
    }
}

TEST(UiIcons, AFullPageIsDrawnThenEmptiedAndFilledAgain) {
    sw::icons::IconAtlas atlas(128);  // cells up to 56: four fit
    IconPage page(atlas.page_size());
    int flushed = 0;
    atlas.before_clear = [&] {
        ++flushed;
        page.apply(atlas.take_uploads());  // what the renderer does before reuse
    };
    const auto& names = sw::icons::names();
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(atlas.find_or_add(names[i], 50.0f));
    EXPECT_EQ(flushed, 0);
    // There is no room for a fifth cell of 56, so this one call hands over the pending pixels,
    // empties the page and then places the icon. Places returned for the first four are stale from
    // here on.
    auto fifth = atlas.find_or_add(names[4], 50.0f);
    ASSERT_TRUE(fifth);
    EXPECT_EQ(flushed, 1) << "pending pixels were handed over before the page was emptied";
    EXPECT_EQ(atlas.clears(), 1);
    EXPECT_EQ(atlas.entry_count(), 1u);
    auto uploads = atlas.take_uploads();
    ASSERT_EQ(uploads.size(), 1u) << "only the new icon, none of the emptied ones";
    page.apply(uploads);
    const int x0 = static_cast<int>(fifth->u0 * 128), y0 = static_cast<int>(fifth->v0 * 128);
    auto icon = sw::icons::make(names[4], 56);
    EXPECT_EQ(page.alpha(x0 + 28, y0 + 28), icon->alpha(28, 28));
    // A larger icon is painted at the largest cell.
    auto big = atlas.find_or_add(names[0], 500.0f);
    ASSERT_TRUE(big);
    // The request for 500 pixels is held to the cell of 56, and the UV span is one pixel less.
    EXPECT_NEAR((big->u1 - big->u0) * 128, 55, 1e-3);
}

TEST(UiIcons, UnknownNamesAndEmptySizesPaintNothing) {
    sw::icons::IconAtlas atlas;
    EXPECT_FALSE(atlas.find_or_add("no_such_icon", 64));
    EXPECT_FALSE(atlas.find_or_add("panel", 64)) << "panels are drawn by the shader";
    EXPECT_FALSE(atlas.find_or_add("coin", 0));
    EXPECT_FALSE(atlas.find_or_add("coin", NAN));
    EXPECT_EQ(atlas.entry_count(), 0u);
    EXPECT_TRUE(atlas.take_uploads().empty());
}

// ---- text atlas (fonts, no GL) ---------------------------------------------------------

class UiTextAtlas : public ::testing::Test {
  protected:
    void SetUp() override {
        sw::log::set_quiet(true);
        if (!atlas.load_fonts()) GTEST_SKIP() << "DejaVu fonts are not installed";
    }
    // Pages of 256 pixels a side, two at the most: small enough for a few hundred short lines to
    // overflow them.
    sw::TextAtlas atlas{sw::TextAtlas::Options{256, 2}};
};

TEST_F(UiTextAtlas, EvictionKeepsMemoryBoundedAndRecentLinesCached) {
    int evicted = 0;
    std::vector<std::pair<std::uint64_t, int>> warned;  // (evictions so far, page)
    atlas.before_evict = [&](int page) {
        ++evicted;
        // The eviction count is noted at the moment of the call. If the callback runs before the
        // page is emptied and counted, the first call sees 0, the second 1 and so on, which is
        // what the loop further down compares.
        warned.emplace_back(atlas.evictions(), page);
    };
    std::size_t most_entries = 0;
    for (int i = 0; i < 600; ++i) {
        auto e = atlas.find_or_add(sw::FontFace::regular, 20, "line number " + std::to_string(i));
        ASSERT_TRUE(e) << i;
        ASSERT_LE(atlas.page_count(), 2);
        // Positions from 1 and ends up to 255 leave a free pixel along each side of the 256-pixel
        // page.
        ASSERT_GE(e->x, 1);
        ASSERT_GE(e->y, 1);
        ASSERT_LE(e->x + e->width, 255);
        ASSERT_LE(e->y + e->height, 255);
        most_entries = std::max(most_entries, atlas.entry_count());
    }
    EXPECT_GT(atlas.evictions(), 0u);
    EXPECT_EQ(static_cast<std::uint64_t>(evicted), atlas.evictions());
    for (std::size_t i = 0; i < warned.size(); ++i)
        EXPECT_EQ(warned[i].first, i) << "told before the page is emptied";
    EXPECT_LT(most_entries, 600u);

    // Recent lines are hits; an early one was evicted and comes back.
    auto raster = atlas.rasterized();
    std::vector<sw::TextAtlas::Entry> recent;
    for (int i = 595; i < 600; ++i)
        recent.push_back(
            *atlas.find_or_add(sw::FontFace::regular, 20, "line number " + std::to_string(i)));
    EXPECT_EQ(atlas.rasterized(), raster);
    for (std::size_t i = 0; i < recent.size(); ++i)
        for (std::size_t j = i + 1; j < recent.size(); ++j) {
            const auto &a = recent[i], &b = recent[j];
            // The comparisons are strict, so two lines on the same page need at least one free
            // pixel column or row between them, not merely no overlap.
            bool apart = a.page != b.page || a.x + a.width < b.x || b.x + b.width < a.x ||
                         a.y + a.height < b.y || b.y + b.height < a.y;
            EXPECT_TRUE(apart) << i << " and " << j << " overlap";
        }
    ASSERT_TRUE(atlas.find_or_add(sw::FontFace::regular, 20, "line number 0"));
    EXPECT_EQ(atlas.rasterized(), raster + 1);

    // Every page's pixels were handed over, and none beyond the pages.
    for (const auto& up : atlas.take_uploads()) {
        EXPECT_LT(up.page, 2);
        EXPECT_LE(up.x + up.width, 256);
        EXPECT_LE(up.y + up.height, 256);
        EXPECT_EQ(up.pixels.size(), static_cast<std::size_t>(up.width) * up.height);
    }
}

TEST_F(UiTextAtlas, KeysIncludeFaceAndSizeAndLinesCarryInk) {
    auto a = atlas.find_or_add(sw::FontFace::regular, 20, "Sitework");
    auto b = atlas.find_or_add(sw::FontFace::bold, 20, "Sitework");
    auto c = atlas.find_or_add(sw::FontFace::regular, 40, "Sitework");
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(atlas.rasterized(), 3u);
    EXPECT_GT(b->width, a->width) << "bold is wider";
    EXPECT_NEAR(c->height, 2 * a->height, 2) << "rasterized at its own size";
    // An empty text has nothing to draw and gets no entry, which is why three uploads are expected
    // below and not four.
    EXPECT_FALSE(atlas.find_or_add(sw::FontFace::regular, 20, ""));
    auto ups = atlas.take_uploads();
    ASSERT_EQ(ups.size(), 3u);
    int ink = 0, border = 0;
    // An upload is the line with its border of one pixel, so the outermost rows and columns are
    // summed apart from the inside. Ink in the border would bleed into the neighbouring line when
    // the texture is filtered.
    for (int y = 0; y < ups[0].height; ++y)
        for (int x = 0; x < ups[0].width; ++x) {
            int v = ups[0].pixels[static_cast<std::size_t>(y) * ups[0].width + x];
            bool edge = x == 0 || y == 0 || x == ups[0].width - 1 || y == ups[0].height - 1;
            (edge ? border : ink) += v;
        }
    EXPECT_GT(ink, 0);
    EXPECT_EQ(border, 0) << "a clear pixel around each line";
    EXPECT_TRUE(atlas.take_uploads().empty());
}

// fit lowers the pixel size first, but not under 70% of the one asked for, here 14 of 20. If the
// line is still too wide it is cut and ends in an ellipsis. "Continue the level" gets by with
// shrinking, while the long sentence needs both.
TEST_F(UiTextAtlas, FitShrinksThenCutsOverlongLines) {
    const std::string ellipsis = "\xE2\x80\xA6";
    struct Case {
        const char* what;
        std::string text;
        int max_width;
        bool shrinks, cut;
        std::size_t lines;
    };
    const Case cases[] = {
        {"fits", "Play", 200, false, false, 1},
        {"a bit long", "Continue the level", 150, true, false, 1},
        {"far too long", "A very long sentence that never fits in the box", 120, true, true, 1},
        {"lines", "First\nSecond line", 300, false, false, 2},
        {"no room", "Play", 0, false, true, 1},
    };
    for (const Case& c : cases) {
        auto f = atlas.fit(sw::FontFace::regular, 20, c.text, c.max_width);
        ASSERT_EQ(f.lines.size(), c.lines) << c.what;
        EXPECT_EQ(f.pixel_size < 20, c.shrinks) << c.what;
        EXPECT_GE(f.pixel_size, 14) << c.what << ": shrinks to 70% at most";
        bool cut = false;
        for (const auto& line : f.lines) {
            EXPECT_LE(line.width, std::max(c.max_width, 0)) << c.what;
            // Being shorter than the whole text is not enough to count as cut: "First" is shorter
            // too, because the text was split at its newline. Only a line that is empty, as with
            // no room at all, or ends in the ellipsis has lost something.
            cut |= line.text.size() < c.text.size() &&
                   (line.text.empty() || line.text.ends_with(ellipsis));
        }
        EXPECT_EQ(cut, c.cut) << c.what << ": " << f.lines[0].text;
    }
}

TEST_F(UiTextAtlas, ALineWiderThanAPageIsKeptInPiecesThatJoinWithoutASeam) {
    const std::string line = "A line of text that is a good deal wider than one page";
    // A width limit of 100000 is far beyond this line, so the layout gives its natural width,
    // without wrapping or shrinking.
    const int measured =
        atlas.lay_out(sw::FontFace::regular, 20, 20, line, 100000, 100).lines.at(0).width;
    // A piece can be at most 254 pixels wide on a page of 256, with one free column at each side.
    // A line wider than two of those needs three pieces or more, so there is a middle piece with a
    // join on both sides.
    ASSERT_GT(measured, 2 * 254);
    EXPECT_FALSE(atlas.find_or_add(sw::FontFace::regular, 20, line)) << "not one quad";
    auto pieces = atlas.find_or_add_line(sw::FontFace::regular, 20, line);
    ASSERT_GE(pieces.size(), 3u);
    int total = 0;
    for (const auto& p : pieces) {
        EXPECT_LE(p.width, 254);
        EXPECT_EQ(p.height, pieces[0].height);
        total += p.width;
    }
    // An entry's width leaves out the side columns that pieces share with their neighbours;
    // otherwise the sum would grow by two pixels for each piece.
    EXPECT_NEAR(total, measured, 1);
    const auto raster = atlas.rasterized();
    EXPECT_EQ(atlas.find_or_add_line(sw::FontFace::regular, 20, line).size(), pieces.size());
    EXPECT_EQ(atlas.rasterized(), raster) << "kept";

    // Each piece's side columns are its neighbours' edge columns, so sampling
    // across a join reads the same pixels a single piece would.
    auto ups = atlas.take_uploads();
    ASSERT_EQ(ups.size(), pieces.size());
    // Copies one column of an upload from top to bottom. Upload widths include the side columns,
    // so 0 and width - 1 are the border, while 1 and width - 2 are the outermost columns of the
    // text itself.
    auto column = [](const sw::TextAtlas::Upload& u, int x) {
        std::vector<int> c;
        for (int y = 0; y < u.height; ++y) c.push_back(u.pixels[std::size_t(y) * u.width + x]);
        return c;
    };
    for (std::size_t i = 0; i + 1 < ups.size(); ++i) {
        const auto &a = ups[i], &b = ups[i + 1];
        EXPECT_EQ(column(a, a.width - 1), column(b, 1)) << i;
        EXPECT_EQ(column(b, 0), column(a, a.width - 2)) << i;
    }
    EXPECT_EQ(column(ups.front(), 0), std::vector<int>(ups.front().height, 0)) << "clear ends";
    EXPECT_EQ(column(ups.back(), ups.back().width - 1), std::vector<int>(ups.back().height, 0));

    // More than the pages hold at once: nothing, and no piece left to draw.
    sw::TextAtlas tiny{sw::TextAtlas::Options{64, 1}};
    ASSERT_TRUE(tiny.load_fonts());
    EXPECT_TRUE(tiny.find_or_add_line(sw::FontFace::regular, 20, line).empty());
    EXPECT_FALSE(tiny.find_or_add_line(sw::FontFace::regular, 20, "Go").empty()) << "still works";
}

TEST(UiTextFonts, MissingFontsAreReportedAndFallBack) {
    sw::log::set_quiet(true);
    const auto dir = std::filesystem::temp_directory_path() / "sw-ui-fonts-test";
    // Font files left over from an earlier run would make the first load succeed, so the folder is
    // emptied first.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    auto from = sw::log::line_count();
    // `from` is captured by reference: moving it forward later makes the same lambda search the
    // newer log lines alone.
    auto logged = [&](const std::string& part) {
        for (auto& line : sw::log::lines_since(from))
            if (line.find(part) != std::string::npos) return true;
        return false;
    };

    sw::TextAtlas none;
    EXPECT_FALSE(none.load_fonts({dir.string()}));
    EXPECT_TRUE(logged("DejaVuSans.ttf and DejaVuSans-Bold.ttf not found (looked in " +
                       dir.string() + "); text is not drawn"));
    EXPECT_FALSE(none.find_or_add(sw::FontFace::regular, 20, "Play"));
    // fit still returns one line with no font loaded, so a caller can read the first line without
    // checking for fonts.
    EXPECT_EQ(none.fit(sw::FontFace::regular, 20, "Play", 100).lines.size(), 1u);

    sw::TextAtlas system;
    // The part above works without installed fonts and has run by now. From here a real font file
    // is needed to copy.
    if (!system.load_fonts()) GTEST_SKIP() << "DejaVu fonts are not installed";
    std::filesystem::copy_file(system.font_path(sw::FontFace::regular), dir / "DejaVuSans.ttf");
    sw::TextAtlas regular_only;
    from = sw::log::line_count();
    ASSERT_TRUE(regular_only.load_fonts({dir.string()}));
    EXPECT_TRUE(logged("DejaVuSans-Bold.ttf not found; using"));
    // The missing bold face takes over the regular file, so it reports that path and bold text
    // still draws, in the regular shapes.
    EXPECT_EQ(regular_only.font_path(sw::FontFace::bold), (dir / "DejaVuSans.ttf").string());
    EXPECT_TRUE(regular_only.find_or_add(sw::FontFace::bold, 20, "Play"));
    std::filesystem::remove_all(dir);
}

// A damaged font file reads whole but does not parse: it is reported once,
// not at every use, and the other face draws in its place.
TEST(UiTextFonts, ADamagedFontIsReportedOnceAndPassedOver) {
    sw::log::set_quiet(true);
    sw::TextAtlas system;
    if (!system.load_fonts()) GTEST_SKIP() << "DejaVu fonts are not installed";
    namespace fs = std::filesystem;
    const auto dir = fs::temp_directory_path() / "sw-ui-damaged-fonts-test";
    std::ifstream in(system.font_path(sw::FontFace::regular), std::ios::binary);
    // The extra parentheses around the first iterator keep this from being read as the declaration
    // of a function.
    const std::string good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Makes sure that the first 2000 bytes used below are really a cut-off file and not the whole
    // of it.
    ASSERT_GT(good.size(), 4000u);

    struct Case {
        const char* name;
        const char* damaged;  // the file that is spoiled
        std::string bytes;
        bool other_face_present;
    };
    const Case cases[] = {
        {"truncated regular, bold beside it", "DejaVuSans.ttf", good.substr(0, good.size() / 2),
         true},
        {"truncated header, alone", "DejaVuSans.ttf", good.substr(0, 2000), false},
        {"noise for bold", "DejaVuSans-Bold.ttf", std::string(4000, '\x5a'), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir);
        fs::create_directories(dir);
        std::ofstream(dir / c.damaged, std::ios::binary) << c.bytes;
        // Writes the intact file under the name of the face that is not damaged. The bytes are
        // those of the regular face either way, which is enough, since the test asks whether text
        // draws and not how bold it looks.
        if (c.other_face_present)
            std::ofstream(dir / (std::string(c.damaged) == "DejaVuSans.ttf" ? "DejaVuSans-Bold.ttf"
                                                                            : "DejaVuSans.ttf"),
                          std::ios::binary)
                << good;
        const auto from = sw::log::line_count();
        int asked = 0, drawn = 0;
        {
            // Two atlases (the UI's and the adverts') over many frames' worth of text.
            sw::TextAtlas ui, ads;
            // One usable face is enough for load_fonts to succeed. With the damaged file alone in
            // the folder it has to fail, and then nothing may be drawn.
            EXPECT_EQ(ui.load_fonts({dir.string()}), c.other_face_present);
            EXPECT_EQ(ads.load_fonts({dir.string()}), c.other_face_present);
            // 300 frames, two faces and two atlases make 1200 requests for "Play", at seven sizes
            // from 14 to 20. A single log line after all of them means that the damage is
            // remembered, and across atlases too.
            for (int frame = 0; frame < 300; ++frame)
                for (sw::FontFace face : {sw::FontFace::regular, sw::FontFace::bold})
                    for (sw::TextAtlas* a : {&ui, &ads}) {
                        const int size = 14 + frame % 7;
                        a->fit(face, size, "Level " + std::to_string(frame), 200);
                        ++asked;
                        drawn += a->find_or_add(face, size, "Play").has_value();
                    }
        }
        EXPECT_EQ(drawn, c.other_face_present ? asked : 0);
        const std::string damaged = (dir / c.damaged).string();
        std::size_t naming = 0;
        for (const auto& line : sw::log::lines_since(from))
            if (line.find(damaged) != std::string::npos) {
                ++naming;
                // rfind with position 0 can match only at the very start, so this asks whether the
                // line begins with that level.
                EXPECT_EQ(line.rfind("ERROR ", 0), 0u) << line;
            }
        EXPECT_EQ(naming, 1u);
    }
    fs::remove_all(dir);
}

TEST(UiTextFonts, AtlasesShareOneCopyOfEachFontFileWhileAnyHoldsIt) {
    sw::log::set_quiet(true);
    sw::TextAtlas system;
    if (!system.load_fonts()) GTEST_SKIP() << "DejaVu fonts are not installed";
    const auto dir = std::filesystem::temp_directory_path() / "sw-ui-shared-fonts-test";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const auto file = dir / "DejaVuSans.ttf";
    std::filesystem::copy_file(system.font_path(sw::FontFace::regular), file);
    // The width tells which font file is behind an atlas, because the same text is wider in bold.
    // -1 means that nothing was drawn.
    auto width = [](sw::TextAtlas& a) {
        auto e = a.find_or_add(sw::FontFace::regular, 30, "Play the game");
        return e ? e->width : -1;
    };

    auto ui = std::make_unique<sw::TextAtlas>();
    auto ads = std::make_unique<sw::TextAtlas>();
    ASSERT_TRUE(ui->load_fonts({dir.string()}));
    ASSERT_TRUE(ads->load_fonts({dir.string()}));
    ASSERT_NE(ui->font_data(sw::FontFace::regular), nullptr);
    // font_data gives the address of the loaded file, so equal pointers mean one copy in memory.
    // That copy lasts as long as some atlas holds it, which makes the order of the reset() calls
    // below the heart of the test.
    EXPECT_EQ(ui->font_data(sw::FontFace::regular), ads->font_data(sw::FontFace::regular));
    EXPECT_EQ(ui->font_data(sw::FontFace::bold), ui->font_data(sw::FontFace::regular))
        << "the missing bold face falls back to the same copy";
    const int regular = width(*ui);
    ASSERT_GT(regular, 0);

    // The other atlas keeps drawing with the copy after the first is gone.
    ui.reset();
    EXPECT_EQ(width(*ads), regular);
    // While one holds it, a new atlas shares it, even if the file changed.
    std::filesystem::copy_file(system.font_path(sw::FontFace::bold), file,
                               std::filesystem::copy_options::overwrite_existing);
    // The file at this path now holds the bold face, yet the width must still be the regular one:
    // the copy is found by its path, and the contents on disk are not compared.
    auto late = std::make_unique<sw::TextAtlas>();
    ASSERT_TRUE(late->load_fonts({dir.string()}));
    EXPECT_EQ(late->font_data(sw::FontFace::regular), ads->font_data(sw::FontFace::regular));
    EXPECT_EQ(width(*late), regular);

    // Once none holds it, the file is read again: no stale copy is kept.
    ads.reset();
    late.reset();
    // Both earlier holders have to be gone before this atlas loads. With either one alive it would
    // be given the old regular copy, and the width would not grow.
    sw::TextAtlas fresh;
    ASSERT_TRUE(fresh.load_fonts({dir.string()}));
    EXPECT_GT(width(fresh), regular) << "the bold file now in its place";
    std::filesystem::remove_all(dir);
}

// ---- drawing (GL) ---------------------------------------------------------------------

constexpr int kWidth = 480, kHeight = 320;  // of the pixel tests
// Larger than the picture size of the pixel tests because Showcase draws its first screenshot at
// this size into the same window.
constexpr int kWindowWidth = 960, kWindowHeight = 540;
constexpr Rgba kBackground{20, 24, 28, 255};

// One hidden window with a GL context for the whole suite.
struct GlContext {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    // The reason that SetUp prints when it skips. It can hold the message of a failed first try
    // although the second one worked, so test context, not this, to see whether GL is there.
    std::string why;

    GlContext() {
        // No X server needed: EGL straight to the software renderer.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            why = std::string("SDL video does not start: ") + SDL_GetError();
            return;
        }
        struct Try {
            int profile, major, minor;
        };
        for (Try t :
             {Try{SDL_GL_CONTEXT_PROFILE_ES, 3, 0}, Try{SDL_GL_CONTEXT_PROFILE_CORE, 3, 3}}) {
            // SDL reads these attributes when it creates the window and the context, so they are
            // set first and each try gets a window of its own. GLES 3.0 is tried before desktop GL
            // 3.3 core.
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, t.profile);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, t.major);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, t.minor);
            window = SDL_CreateWindow("ui test", 0, 0, kWindowWidth, kWindowHeight,
                                      SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
            if (window) context = SDL_GL_CreateContext(window);
            if (context) return;
            why += std::string(why.empty() ? "" : "; ") + SDL_GetError();
            if (window) SDL_DestroyWindow(window);
            window = nullptr;
        }
        why = "no GL context: " + why;
        // The video system is closed here because the destructor does so only when a window or a
        // context exists, and at this point both are null.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    ~GlContext() {
        // Torn down in the reverse of the order it was built: context, window, then the video
        // system.
        if (context) SDL_GL_DeleteContext(context);
        if (window) SDL_DestroyWindow(window);
        if (window || context) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
};

class UiRendererTest : public ::testing::Test {
  protected:
    // gtest destroys each test's fixture, and the renderer in it, before TearDownTestSuite deletes
    // this, so no renderer outlives the GL context.
    static void SetUpTestSuite() { gl_ = new GlContext(); }
    static void TearDownTestSuite() {
        delete gl_;
        gl_ = nullptr;
    }

    void SetUp() override {
        // gtest still calls TearDown after a skip. That is fine, as TearDown makes no GL calls.
        if (!gl_->context) GTEST_SKIP() << gl_->why;
        SDL_GL_MakeCurrent(gl_->window, gl_->context);
        sw::register_ui_types(sw::types());
        sw::log::set_quiet(true);
        sw::screen().reset();
        sw::screen().set_size(kWidth, kHeight);
        sw::event_system().reset();
        log_from = sw::log::line_count();
    }
    void TearDown() override {
        sw::event_system().reset();
        sw::screen().reset();
    }

    // By default the reference resolution equals the screen size set in SetUp, so one canvas unit
    // is one pixel, and a test can read the picture at the coordinates it placed things at.
    sw::Canvas& canvas(sw::World& w, glm::vec2 reference = {kWidth, kHeight}) {
        auto& o = w.create_object("Canvas");
        auto* c = sw::add_registered<sw::Canvas>(o);
        c->set_reference_resolution(reference);
        return *c;
    }
    // Placed by its top-left corner in canvas units.
    sw::SceneObject& box(sw::SceneObject& parent, const std::string& name, PixelRect r) {
        auto& o = parent.world()->create_object(name, &parent);
        auto* rt = sw::add_registered<sw::RectTransform>(o);
        rt->anchor_min = rt->anchor_max = rt->pivot = glm::vec2(0.0f);
        rt->anchored_position = {r.x, r.y};
        rt->size_delta = {r.w, r.h};
        return o;
    }
    sw::Image& image(sw::SceneObject& parent, const std::string& name, PixelRect r, sw::Color color,
                     const std::string& sprite = "") {
        auto* img = sw::add_registered<sw::Image>(box(parent, name, r));
        img->color = color;
        img->sprite = sprite;
        return *img;
    }
    sw::Text& text(sw::SceneObject& parent, const std::string& name, PixelRect r,
                   const std::string& s, int size = 20,
                   sw::TextAlign align = sw::TextAlign::center) {
        auto* t = sw::add_registered<sw::Text>(box(parent, name, r));
        t->set_text(s);
        t->font_size = size;
        t->alignment = align;
        // White on the dark background, so the tests can find ink by its brightness.
        t->color = {1, 1, 1, 1};
        return *t;
    }

    // Draws the world over the background into the default framebuffer and
    // reads it back.
    Picture render(const sw::World& w, sw::UiRenderer& ui, int width = kWidth,
                   int height = kHeight) {
        // Framebuffer and viewport are set on each call, so a picture does not depend on the GL
        // state that an earlier draw left behind.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, width, height);
        glClearColor(kBackground.r / 255.0f, kBackground.g / 255.0f, kBackground.b / 255.0f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        ui.draw(w, width, height);
        return read(width, height);
    }
    // Reads whichever framebuffer is bound at the moment, which lets Showcase use it for its
    // offscreen target too.
    static Picture read(int width, int height) {
        Picture pic{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 4)};
        std::vector<std::uint8_t> rows(pic.rgba.size());
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
        // Row y of the picture is GL row height - 1 - y, so the top row of a 320-pixel picture
        // comes from GL row 319.
        for (int y = 0; y < height; ++y)  // GL rows run bottom up
            std::copy_n(&rows[std::size_t(height - 1 - y) * width * 4], width * 4,
                        &pic.rgba[std::size_t(y) * width * 4]);
        return pic;
    }
    // Searches the log from SetUp onwards. times receives the number of matching lines; a line
    // that holds the text twice still counts once.
    bool logged(const std::string& part, int* times = nullptr) {
        int n = 0;
        for (auto& line : sw::log::lines_since(log_from)) n += line.find(part) != std::string::npos;
        if (times) *times = n;
        return n > 0;
    }
    // Kept out of SetUp so that NothingIsDrawnBeforeInit can draw with the same member while it is
    // still uninitialised.
    sw::UiRenderer& ready_renderer() {
        EXPECT_TRUE(ui.init());
        return ui;
    }

    static GlContext* gl_;
    sw::UiRenderer ui;
    std::size_t log_from = 0;
};

GlContext* UiRendererTest::gl_ = nullptr;

// Rounds to the nearest byte and caps at 255. gain stands for the shading that the renderer puts
// on a colour: 0.9 with a gain of 0.72 gives 165.
Rgba rgb(float r, float g, float b, float gain = 1.0f) {
    auto v = [gain](float c) {
        return static_cast<int>(std::lround(std::min(c * gain, 1.0f) * 255));
    };
    return {v(r), v(g), v(b), 255};
}

TEST_F(UiRendererTest, PanelsAreRoundedWithARimAndPlainRectsAreNot) {
    sw::World w;
    auto& c = canvas(w);
    image(c.object(), "Panel", {20, 20, 200, 100}, {0.2f, 0.6f, 0.9f, 1}, "panel");
    image(c.object(), "Flat", {260, 20, 200, 100}, {0.9f, 0.3f, 0.1f, 1});
    image(c.object(), "Odd", {20, 160, 100, 60}, {0.3f, 0.9f, 0.3f, 1}, "no_such_sprite");
    // A second widget with the same unknown sprite, so that one warning per name can be told from
    // one per widget. The second render below checks that a new frame does not warn again.
    image(c.object(), "Odd2", {140, 160, 100, 60}, {0.3f, 0.9f, 0.3f, 1}, "no_such_sprite");
    auto& ui = ready_renderer();
    Picture pic = render(w, ui);

    // The face's shade runs from 1.06 at the top to 0.94 at the bottom: 1 mid-way.
    EXPECT_TRUE(near(pic.at(120, 70), rgb(0.2f, 0.6f, 0.9f), 4)) << str(pic.at(120, 70));
    EXPECT_TRUE(near(pic.at(21, 21), kBackground, 2)) << "rounded corner: " << str(pic.at(21, 21));
    EXPECT_TRUE(near(pic.at(120, 20), rgb(0.2f, 0.6f, 0.9f, 0.72f), 6))
        << "darker rim: " << str(pic.at(120, 20));
    EXPECT_TRUE(near(pic.at(260, 20), rgb(0.9f, 0.3f, 0.1f), 2)) << "square corner";
    // The rect covers x 260 to 459 and y 20 to 119, so this is the last pixel inside it and (460,
    // 120) is the first one outside.
    EXPECT_TRUE(near(pic.at(459, 119), rgb(0.9f, 0.3f, 0.1f), 2));
    EXPECT_TRUE(near(pic.at(460, 120), kBackground, 2)) << "right and bottom edges outside";
    EXPECT_TRUE(near(pic.at(20, 160), rgb(0.3f, 0.9f, 0.3f), 2)) << "unknown sprite: flat";
    int times = 0;
    EXPECT_TRUE(logged("unknown sprite 'no_such_sprite' on /Canvas/Odd", &times));
    EXPECT_EQ(times, 1) << "once per name";
    render(w, ui);
    logged("no_such_sprite", &times);
    EXPECT_EQ(times, 1);
}

TEST_F(UiRendererTest, FillsDrawOnlyTheFilledPart) {
    // One bit for each quarter of the rect, so the part that should show is written as a
    // combination of quarters.
    enum { TL = 1, TR = 2, BR = 4, BL = 8 };
    struct Case {
        const char* what;
        sw::FillMethod method;
        int origin;
        bool clockwise;
        float amount;
        int quadrants;  // the quarters of the rect that show
    };
    // As these rows use it, a radial origin is 0 for the bottom, 1 right, 2 top and 3 left, and a
    // horizontal one is 0 for the left and 1 for the right. A quarter turn clockwise from the top
    // therefore shows the top-right quarter, and counter-clockwise the top-left one.
    const Case cases[] = {
        {"horizontal from the left", sw::FillMethod::horizontal, 0, true, 0.5f, TL | BL},
        {"horizontal from the right", sw::FillMethod::horizontal, 1, true, 0.5f, TR | BR},
        {"horizontal empty", sw::FillMethod::horizontal, 0, true, 0.0f, 0},
        {"radial top clockwise", sw::FillMethod::radial360, 2, true, 0.25f, TR},
        {"radial top counter", sw::FillMethod::radial360, 2, false, 0.25f, TL},
        {"radial bottom clockwise", sw::FillMethod::radial360, 0, true, 0.25f, BL},
        {"radial right clockwise", sw::FillMethod::radial360, 1, true, 0.25f, BR},
        {"radial left counter", sw::FillMethod::radial360, 3, false, 0.25f, BL},
        {"radial three quarters", sw::FillMethod::radial360, 2, true, 0.75f, TR | BR | BL},
        {"radial full", sw::FillMethod::radial360, 2, true, 1.0f, TL | TR | BR | BL},
        {"none ignores amount", sw::FillMethod::none, 0, true, 0.1f, TL | TR | BR | BL},
    };
    sw::World w;
    auto& c = canvas(w);
    const float size = 64, pitch = 110;
    std::vector<PixelRect> rects;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // Four to a row, with i / 4 in whole numbers: case 5 lands at x 120, y 90. The pitch of
        // 110 leaves room for the wide rects, which are 96 pixels.
        PixelRect r{10 + pitch * (i % 4), 10 + 80.0f * (i / 4), size, size};
        // Wide rects too: the radial angle is measured in the rect's own square.
        if (i % 2) r.w = size * 1.5f;
        rects.push_back(r);
        auto& img = image(c.object(), cases[i].what, r, {1, 0.8f, 0.2f, 1});
        img.fill_method = cases[i].method;
        img.set_fill_origin(cases[i].origin);
        img.fill_clockwise = cases[i].clockwise;
        img.set_fill_amount(cases[i].amount);
    }
    auto& ui = ready_renderer();
    Picture pic = render(w, ui);
    write_png(shot_path("ui-test-fills.png"), pic);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const PixelRect& r = rects[i];
        // The samples sit in the middle of the quarters, well away from the edges of the fills,
        // which run through the middle of the rect.
        const std::pair<int, glm::vec2> quarter[] = {
            {TL, {0.25f, 0.25f}}, {TR, {0.75f, 0.25f}}, {BR, {0.75f, 0.75f}}, {BL, {0.25f, 0.75f}}};
        for (auto [bit, at] : quarter) {
            Rgba got = pic.at(r.x + at.x * r.w, r.y + at.y * r.h);
            bool shown = !near(got, kBackground, 8);
            EXPECT_EQ(shown, (cases[i].quadrants & bit) != 0)
                << cases[i].what << ", quarter " << bit << ": " << str(got);
        }
    }
}

TEST_F(UiRendererTest, TextIsCrispAlignedAndKeptInsideItsRect) {
    sw::World w;
    auto& c = canvas(w);
    const PixelRect rects[] = {
        {20, 20, 300, 40}, {20, 80, 300, 40}, {20, 140, 300, 40}, {20, 200, 120, 40}};
    text(c.object(), "Left", rects[0], "Hello", 20, sw::TextAlign::left);
    text(c.object(), "Centre", rects[1], "Hello", 20, sw::TextAlign::center);
    text(c.object(), "Right", rects[2], "Hello", 20, sw::TextAlign::right);
    text(c.object(), "Long", rects[3], "A sentence much too long for its box", 20);
    auto& ui = ready_renderer();
    Picture pic = render(w, ui);
    write_png(shot_path("ui-test-text.png"), pic);

    std::vector<float> mid_x;
    for (const PixelRect& r : rects) {
        int ink = 0, brightest = 0;
        float sum_x = 0;
        // Both start at the far side of the rect, so the first ink found pulls them in to the real
        // extent of the text.
        float top = r.bottom(), bottom = r.y;
        for (int y = static_cast<int>(r.y) - 10; y < r.bottom() + 10; ++y)
            for (int x = 0; x < kWidth; ++x) {
                Rgba p = pic.at(x, y);
                // The background sums to 20 + 24 + 28 = 72, so a pixel counts as ink from 132 up.
                // Fainter pixels at the edge of a letter are passed over.
                if (p.sum() < kBackground.sum() + 60) continue;
                ++ink;
                sum_x += x;
                brightest = std::max(brightest, p.g);
                EXPECT_TRUE(x >= r.x && x < r.right()) << "ink outside the rect at " << x;
                top = std::min(top, float(y)), bottom = std::max(bottom, float(y));
            }
        ASSERT_GT(ink, 40);
        EXPECT_GE(brightest, 245) << "crisp: stems cover whole pixels";
        // Vertically centred: the ink's middle near the rect's.
        EXPECT_NEAR((top + bottom) / 2, r.center().y, 4);
        mid_x.push_back(sum_x / ink);
    }
    EXPECT_LT(mid_x[0], rects[0].x + 60);
    EXPECT_NEAR(mid_x[1], rects[1].center().x, 6);
    EXPECT_GT(mid_x[2], rects[2].right() - 60);
}

TEST_F(UiRendererTest, ButtonsLookPressedAndDisabled) {
    sw::World w;
    auto& c = canvas(w);
    const sw::Color orange{0.9f, 0.5f, 0.1f, 1};
    auto& normal = image(c.object(), "Normal", {20, 20, 120, 60}, orange, "button");
    auto& pressed = image(c.object(), "Pressed", {160, 20, 120, 60}, orange, "button");
    auto& off = image(c.object(), "Off", {300, 20, 120, 60}, orange, "button");
    for (auto* img : {&normal, &pressed, &off}) sw::add_registered<sw::Button>(img->object());
    off.object().get_component<sw::Button>()->set_interactable(false);
    // The press goes through the event system, so the renderer reads the state that a real pointer
    // would leave behind.
    ASSERT_TRUE(sw::event_system().down(pressed.object()));
    ASSERT_TRUE(pressed.object().get_component<sw::Button>()->pressed());
    auto& ui = ready_renderer();
    Picture pic = render(w, ui);

    // The buttons are the same size and 140 pixels apart, so these three points are the same spot
    // on each, and their colours can be compared directly.
    Rgba n = pic.at(80, 40), p = pic.at(220, 40), d = pic.at(360, 40);
    EXPECT_LT(p.r, n.r - 30) << str(p) << " vs " << str(n);
    EXPECT_LT(p.g, n.g - 15);
    EXPECT_LE(p.b, n.b);
    // Disabled: greyed and half see-through, so the background shows.
    EXPECT_LT(d.r, n.r - 60) << str(d);
    // The distance between red and blue serves as a measure of colour: it is large for orange and
    // close to zero for a grey.
    EXPECT_LT(std::abs(d.r - d.b), std::abs(n.r - n.b) / 2) << "less colourful: " << str(d);
    // The lip along the bottom is darker than the face.
    EXPECT_LT(pic.at(80, 77).sum(), n.sum() - 60) << str(pic.at(80, 77));

    ASSERT_TRUE(sw::event_system().up(pressed.object()));
    pic = render(w, ui);
    EXPECT_TRUE(near(pic.at(220, 40), n, 1)) << "released looks normal again";
}

TEST_F(UiRendererTest, IconsAreTintedAndFitTheirRect) {
    sw::World w;
    auto& c = canvas(w);
    image(c.object(), "Coin", {20, 20, 64, 64}, {1, 1, 1, 1}, "coin");
    image(c.object(), "Check", {100, 20, 64, 64}, {0.2f, 0.9f, 0.3f, 1}, "check");
    auto& wide = image(c.object(), "Wide", {180, 20, 192, 64}, {1, 1, 1, 1}, "lock");
    // The rect is 192 x 64 and the icon is square, so it is drawn 64 x 64 in the middle, from x
    // 244 to 308. Column 276 is then on the lock and column 200 is bare background.
    wide.preserve_aspect = true;
    auto& ui = ready_renderer();
    Picture pic = render(w, ui);

    Rgba coin = pic.at(52, 30);  // on the gold face, above the star
    EXPECT_GT(coin.r, 200) << str(coin);
    EXPECT_LT(coin.b, 120) << "gold: " << str(coin);
    EXPECT_TRUE(near(pic.at(22, 22), kBackground, 2)) << "round coin: clear corner";
    // The same point that ShapesAreWhereTheyBelong expects to be opaque for this icon, here pixel
    // (126, 66).
    Rgba tick = pic.at(100 + 0.41f * 64, 20 + 0.72f * 64);
    EXPECT_GT(tick.g, 200) << str(tick);
    EXPECT_LT(tick.r, 80) << "tinted green: " << str(tick);
    // Kept square and centred: the lock body spans the middle 64 pixels only.
    EXPECT_FALSE(near(pic.at(276.0f, 20 + 0.8f * 64), kBackground, 8));
    EXPECT_TRUE(near(pic.at(200.0f, 20 + 0.8f * 64), kBackground, 2));
}

TEST_F(UiRendererTest, ListViewsClipTheirContent) {
    sw::World w;
    auto& c = canvas(w);
    auto& view = image(c.object(), "List", {20, 20, 200, 100}, {0.2f, 0.2f, 0.4f, 1});
    auto& content = box(view.object(), "Content", {0, 0, 600, 100});
    image(content, "Item0", {10, 10, 150, 80}, {0.9f, 0.9f, 0.2f, 1}, "rounded");
    // On screen this item spans x 190 to 340, while the view ends at 220. That puts the check at
    // 210 inside the view, and the one at 230 on the part that must be cut off.
    image(content, "Item1", {170, 10, 150, 80}, {0.2f, 0.9f, 0.9f, 1}, "rounded");
    text(content, "Label", {170, 10, 150, 80}, "Item one");
    auto* list = sw::add_registered<sw::ListView>(view.object());
    list->content.reset(&content);
    image(c.object(), "After", {300, 20, 100, 100}, {0.9f, 0.2f, 0.2f, 1});
    w.run_frame(1.0 / 60.0);
    auto& ui = ready_renderer();
    Picture pic = render(w, ui);

    EXPECT_TRUE(near(pic.at(210, 100), rgb(0.2f, 0.9f, 0.9f), 2)) << "inside the view";
    EXPECT_TRUE(near(pic.at(230, 100), kBackground, 2))
        << "item beyond the view is cut off: " << str(pic.at(230, 100));
    EXPECT_TRUE(near(pic.at(350, 70), rgb(0.9f, 0.2f, 0.2f), 2)) << "no clip after the list";
    EXPECT_EQ(ui.draw_calls(), 3) << "unclipped, clipped, unclipped";

    // The content is 600 wide in a view of 200, so it can travel 400 pixels, and half of that is
    // 200. The second item now spans x -10 to 140: it covers column 100, and would also cover
    // column 19 if the view did not clip it.
    list->set_horizontal_normalized_position(0.5f);  // 200 pixels to the left
    pic = render(w, ui);
    EXPECT_TRUE(near(pic.at(100, 100), rgb(0.2f, 0.9f, 0.9f), 2)) << "scrolled into view";
    EXPECT_TRUE(near(pic.at(19, 100), kBackground, 2)) << "cut at the left edge too";
}

TEST_F(UiRendererTest, BatchesKeepDrawOrder) {
    sw::World w;
    auto& c = canvas(w);
    for (int i = 0; i < 20; ++i)
        image(c.object(), "Image" + std::to_string(i), {10.0f + 20 * i, 10, 40, 40},
              {i % 2 ? 1.0f : 0.0f, 0.5f, i % 2 ? 0.0f : 1.0f, 1}, i % 3 ? "" : "panel");
    for (int i = 0; i < 5; ++i)
        text(c.object(), "Text" + std::to_string(i), {10.0f + 80 * i, 60, 80, 30},
             "T" + std::to_string(i));
    image(c.object(), "Icon", {10, 100, 40, 40}, {1, 1, 1, 1}, "gem");
    auto& ui = ready_renderer();
    Picture pic = render(w, ui);
    // One draw for each run of plain rects (their own cheap shader) and each
    // run of everything else: seven of each among the images, then the text
    // and the icon together.
    EXPECT_EQ(ui.draw_calls(), 15);
    // Images 0, 3 and so on up to 18 are panels, which makes seven runs of panels and seven of
    // plain rects between and after them; one more draw holds the text and the icon, 15 in all.
    // Each quad is two triangles, so 26 quads give 52.
    EXPECT_EQ(ui.triangles(), 20 * 2 + 5 * 2 + 2);
    // Each image covers the left half of the one before: the later one wins.
    for (int i = 1; i < 20; ++i) {
        // Image i starts at 10 + 20 * i and is 40 wide. Ten pixels in, image i - 1 still lies
        // underneath and image i + 1 has not begun, so the colour here must be that of image i.
        Rgba p = pic.at(10 + 20 * i + 10, 30);
        EXPECT_EQ(p.r > p.b, i % 2 == 1) << i << ": " << str(p);
    }
}

TEST_F(UiRendererTest, FramebufferLargerThanTheModelScalesUp) {
    sw::World w;
    auto& c = canvas(w, {kWidth / 2, kHeight / 2});
    // The model's screen is half the framebuffer in both directions, a scale of 2. The rect at
    // (10, 10) of 50 x 40 becomes x 20 to 120 and y 20 to 100, so (118, 98) is just inside it and
    // (121, 101) just outside.
    sw::screen().set_size(kWidth / 2, kHeight / 2);
    image(c.object(), "Flat", {10, 10, 50, 40}, {0.9f, 0.3f, 0.1f, 1});
    auto& ui = ready_renderer();
    Picture pic = render(w, ui);
    EXPECT_TRUE(near(pic.at(21, 21), rgb(0.9f, 0.3f, 0.1f), 2));
    EXPECT_TRUE(near(pic.at(118, 98), rgb(0.9f, 0.3f, 0.1f), 2));
    EXPECT_TRUE(near(pic.at(121, 101), kBackground, 2));
}

TEST_F(UiRendererTest, TextBeyondWhatTheAtlasHoldsStillDrawsEveryLine) {
    // One small page holds a few lines: later ones empty it mid-frame, after
    // what sampled it has been drawn.
    sw::UiRenderer small(sw::TextAtlas::Options{128, 1});
    ASSERT_TRUE(small.init());
    sw::World w;
    auto& c = canvas(w);
    std::vector<PixelRect> rects;
    for (int i = 0; i < 16; ++i) {
        rects.push_back({10.0f + 115 * (i % 4), 10.0f + 60 * (i / 4), 110, 40});
        // The texts all differ, because equal ones would share an entry and not fill the page.
        text(c.object(), "T" + std::to_string(i), rects.back(), "Line " + std::to_string(i * 7));
    }
    Picture pic = render(w, small);
    EXPECT_GT(small.draw_calls(), 1);
    for (std::size_t i = 0; i < rects.size(); ++i) {
        int ink = 0;
        for (int y = static_cast<int>(rects[i].y); y < rects[i].bottom(); ++y)
            for (int x = static_cast<int>(rects[i].x); x < rects[i].right(); ++x)
                ink += pic.at(x, y).sum() > kBackground.sum() + 300;
        EXPECT_GT(ink, 30) << "line " << i;
    }
}

TEST_F(UiRendererTest, ALineWiderThanATextPageDrawsAsItWouldFromOnePiece) {
    sw::UiRenderer small(sw::TextAtlas::Options{128, 8});
    ASSERT_TRUE(small.init());
    auto& big = ready_renderer();
    sw::World w;
    auto& c = canvas(w);
    // Scaled wider than tall, the text is stretched: filtering crosses every join.
    text(c.object(), "Wide", {10, 100, 460, 40}, "A line across many small text pages", 20,
         sw::TextAlign::left);
    auto& stretched =
        text(c.object(), "Stretched", {10, 200, 300, 40}, "Stretched across the joins", 20);
    stretched.object().transform().set_local_scale({1.3f, 1, 1});
    Picture one = render(w, big);
    Picture pieces = render(w, small);
    EXPECT_TRUE(small.cut_texts().empty());
    // worst is the largest difference in a channel between the two pictures. ink makes sure that
    // they show text at all, since two blank pictures would agree as well.
    int ink = 0, worst = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            ink += one.at(x, y).sum() > kBackground.sum() + 300;
            Rgba a = one.at(x, y), b = pieces.at(x, y);
            worst =
                std::max({worst, std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
        }
    EXPECT_GT(ink, 400);
    EXPECT_LE(worst, 2) << "a seam where the pieces meet";
}

TEST_F(UiRendererTest, TextsWrapInTheirRectAndThoseThatDoNotFitAreReported) {
    sw::World w;
    auto& c = canvas(w);
    const std::string sentence = "Lift the pallet onto the truck without touching a barrier";
    text(c.object(), "Wraps", {20, 20, 200, 100}, sentence, 16, sw::TextAlign::left);
    auto& cut = text(c.object(), "Cut", {250, 20, 100, 30}, sentence, 20);
    auto& hidden = text(c.object(), "Hidden", {250, 80, 100, 30}, sentence, 20);
    // This text is as much too long for its box as the one before, but a disabled widget must not
    // be reported.
    hidden.set_enabled(false);
    auto& ui = ready_renderer();
    Picture pic = render(w, ui);
    ASSERT_EQ(ui.cut_texts().size(), 1u);
    EXPECT_EQ(ui.cut_texts()[0].path, cut.object().path());
    EXPECT_EQ(ui.cut_texts()[0].text, sentence);

    // The wrapped text is several lines, all inside its rect.
    int top = kHeight, bottom = 0;
    // The scan stops at x 240, left of the text that is cut, which starts at 250.
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < 240; ++x) {
            if (pic.at(x, y).sum() < kBackground.sum() + 60) continue;
            EXPECT_TRUE(x >= 20 && x < 220 && y >= 20 && y < 120) << x << "," << y;
            top = std::min(top, y), bottom = std::max(bottom, y);
        }
    EXPECT_GT(bottom - top, 3 * 16) << "three lines or more";

    // Room enough: nothing reported for the next frame.
    cut.object().get_component<sw::RectTransform>()->size_delta = {200, 120};
    // cut_texts() tells about the latest draw, so drawing again replaces the earlier report.
    render(w, ui);
    EXPECT_TRUE(ui.cut_texts().empty());
}

// The shipped objective box holds every level's objective, and the policy
// box the whole policy, at a wide phone's, a 16:9 and the smallest screen.
TEST_F(UiRendererTest, EveryObjectiveAndThePolicyFitTheirBoxAtEveryScreenSize) {
    test_support::register_types_once();
    // A set, so that an objective found in several level files is laid out once for each screen
    // size.
    std::set<std::string> objectives;
    // Takes the text up to the next quote and leaves JSON escapes as they stand, so it suits
    // objectives that have no escaped characters in them.
    const std::regex objective("\"primaryObjective\"\\s*:\\s*\"([^\"]*)\"");
    for (const auto& f :
         std::filesystem::recursive_directory_iterator(SW_TEST_ASSETS "/prefabs/levels")) {
        std::ifstream in(f.path());
        std::stringstream ss;
        ss << in.rdbuf();
        // The match iterator points into this string while the loop runs, so it needs a named one;
        // a temporary from ss.str() would be gone after the first step.
        const std::string json = ss.str();
        for (std::sregex_iterator m(json.begin(), json.end(), objective), end; m != end; ++m)
            if (!(*m)[1].str().empty()) objectives.insert((*m)[1].str());
    }
    // A moved folder or a renamed key would leave nothing to lay out, and the loops below would
    // then pass without checking anything.
    ASSERT_GE(objectives.size(), 30u);

    sw::World w;
    sw::SceneSource source{SW_TEST_ASSETS, &w};
    for (const char* file : {"scenes/gameplay.json", "scenes/launch.json"}) {
        auto scene = sw::load_scene_file(file, source);
        ASSERT_FALSE(scene.error) << scene.error->message();
        for (auto& root : scene.roots) w.add_root(std::move(root));
    }
    auto* dialog = w.find_path("/UI/ObjectiveDialog");
    auto* policy = w.find_path("/UI/SafeArea/PolicyPanel");
    ASSERT_TRUE(dialog && policy);
    dialog->set_active(true);
    policy->set_active(true);
    auto* text = dialog->find_path("ObjectiveText")->get_component<sw::Text>();
    auto* typed = policy->find_path("TextArea/Typed")->get_component<sw::Text>();
    auto* source_text = policy->find_path("PolicySource")->get_component<sw::Text>();
    ASSERT_TRUE(text && typed && source_text);
    // Puts the whole policy into the visible text at once, so the box is tested with the most it
    // has to hold.
    typed->set_text(source_text->text());
    auto& ui = ready_renderer();
    for (auto [width, height] : {std::pair{2400, 1080}, {1280, 720}, {800, 480}}) {
        sw::screen().set_size(width, height);
        for (const std::string& o : objectives) {
            text->set_text(o);
            // These sizes can be larger than the window. That does no harm here, because the test
            // reads the list of cut texts and not the pixels. Whatever text is cut in the loaded
            // scenes fails the test, not just the two set above.
            ui.draw(w, width, height);
            for (const auto& cut : ui.cut_texts())
                ADD_FAILURE() << width << "x" << height << ": " << cut.path << " \"" << cut.text
                              << "\"";
        }
    }
}

TEST_F(UiRendererTest, BadValuesSkipTheirWidgetAndTheRestDraws) {
    sw::World w;
    auto& c = canvas(w);
    const float nan = std::nanf("");
    image(c.object(), "NaNColour", {10, 10, 50, 50}, {nan, nan, nan, nan}, "panel");
    // Channels outside 0 to 1 are clamped: 5 becomes 255, -1 becomes 0, 0.5 becomes about 128, and
    // an alpha of 3 counts as opaque.
    image(c.object(), "Bright", {70, 10, 50, 50}, {5, -1, 0.5f, 3});
    auto& huge = text(c.object(), "Huge", {130, 10, 100, 50}, "Big", 100000);
    (void)huge;
    text(c.object(), "Negative", {130, 70, 100, 50}, "Neg", -20);
    // Not valid UTF-8: the first two bytes cannot occur in it at all, the third lacks the byte
    // that should follow, and the string ends in the middle of a three-byte character.
    text(c.object(), "Broken", {10, 130, 200, 40}, "\xff\xfe\xc3 broken \xe2\x82", 20);
    auto& gone = image(c.object(), "Shrunk", {250, 10, 50, 50}, {1, 0, 0, 1}, "button");
    gone.object().transform().set_local_scale({0, 0, 1});
    auto& fill = image(c.object(), "NaNFill", {310, 10, 50, 50}, {1, 0, 0, 1});
    fill.fill_method = sw::FillMethod::radial360;
    fill.set_fill_amount(nan);
    // The last widget in draw order, so its colour shows that none of the bad ones before it ended
    // the pass.
    image(c.object(), "Last", {400, 250, 60, 60}, {0.2f, 0.9f, 0.3f, 1});
    auto& ui = ready_renderer();
    Picture pic = render(w, ui);
    EXPECT_TRUE(sw::gl::check("bad values"));
    EXPECT_TRUE(near(pic.at(95, 35), {255, 0, 128, 255}, 1))
        << "colour clamped: " << str(pic.at(95, 35));
    EXPECT_TRUE(near(pic.at(275, 35), kBackground, 0)) << "scaled to nothing";
    EXPECT_TRUE(near(pic.at(335, 35), kBackground, 0)) << "NaN fill shows nothing";
    EXPECT_TRUE(near(pic.at(430, 280), rgb(0.2f, 0.9f, 0.3f), 2)) << "the rest still draws";
}

TEST_F(UiRendererTest, NothingIsDrawnBeforeInit) {
    sw::World w;
    auto& c = canvas(w);
    image(c.object(), "Flat", {0, 0, kWidth, kHeight}, {1, 0, 0, 1});
    Picture pic = render(w, ui);
    EXPECT_EQ(ui.draw_calls(), 0);
    EXPECT_TRUE(near(pic.at(100, 100), kBackground, 0));
}

// A screen of everything, to look at: written to ui-test.png (and a large
// copy, ui-test-large.png) in the temp folder or SW_UI_SHOT_DIR.
TEST_F(UiRendererTest, Showcase) {
    sw::World w;
    auto& c = canvas(w, {1280, 720});
    c.set_match(0.5f);
    auto& root = c.object();
    image(root, "Sky", {0, 0, 1280, 720}, {0.42f, 0.62f, 0.80f, 1});
    image(root, "Ground", {0, 470, 1280, 250}, {0.45f, 0.38f, 0.26f, 1});

    auto& panel = image(root, "Panel", {40, 40, 520, 380}, {0.13f, 0.19f, 0.25f, 0.92f}, "panel");
    text(panel.object(), "Title", {0, 16, 520, 56}, "Sitework", 40);
    text(panel.object(), "Sub", {24, 76, 472, 30}, "Level 3 - dig the foundation", 20,
         sw::TextAlign::left);
    text(panel.object(), "Small", {24, 104, 472, 24}, "Small print at 14 units, still readable", 14,
         sw::TextAlign::left);
    auto& bar_back =
        image(panel.object(), "BarBack", {24, 140, 472, 26}, {0.05f, 0.07f, 0.1f, 1}, "pill");
    (void)bar_back;
    auto& bar = image(panel.object(), "Bar", {24, 140, 472, 26}, {0.3f, 0.8f, 0.35f, 1}, "pill");
    bar.fill_method = sw::FillMethod::horizontal;
    bar.set_fill_amount(0.62f);
    text(panel.object(), "BarText", {24, 140, 472, 26}, "62%", 18);

    const char* labels[] = {"Play", "Shop", "Locked"};
    const sw::Color colours[] = {
        {0.95f, 0.55f, 0.12f, 1}, {0.2f, 0.5f, 0.9f, 1}, {0.2f, 0.5f, 0.9f, 1}};
    for (int i = 0; i < 3; ++i) {
        auto& b =
            image(panel.object(), labels[i], {24.0f + 164 * i, 190, 148, 64}, colours[i], "button");
        auto* button = sw::add_registered<sw::Button>(b.object());
        if (i == 2) button->set_interactable(false);
        // The label is 58 units high on a button of 64, which centres the text three units higher,
        // away from the darker lip at the bottom.
        text(b.object(), "Label", {0, 0, 148, 58}, labels[i], 26);
    }
    auto& press_me = image(panel.object(), "Held", {24, 270, 148, 64}, colours[0], "button");
    sw::add_registered<sw::Button>(press_me.object());
    text(press_me.object(), "Label", {0, 0, 148, 58}, "Held", 26);
    text(panel.object(), "Overlong", {188, 280, 300, 40},
         "This label is far too long to fit in its box", 22, sw::TextAlign::left);
    text(panel.object(), "Lines", {188, 322, 300, 50}, "Two lines\nof text", 16,
         sw::TextAlign::right);

    // Icons in a row, on rounded tiles.
    int i = 0;
    for (const auto& name : sw::icons::names()) {
        // Six tiles to a row, 106 units apart: the eighth icon, with i at 7, lands at x 706, y
        // 146.
        PixelRect r{600.0f + (i % 6) * 106, 40.0f + (i / 6) * 106, 96, 96};
        auto& tile = image(root, "Tile" + name, r, {0.1f, 0.12f, 0.16f, 0.85f}, "rounded");
        sw::Color tint{1, 1, 1, 1};
        if (name == "check") tint = {0.4f, 0.95f, 0.4f, 1};
        if (name == "lock") tint = {0.95f, 0.85f, 0.5f, 1};
        image(tile.object(), name, {12, 12, 72, 72}, tint, name);
        ++i;
    }
    // Radial timers.
    for (int k = 0; k < 4; ++k) {
        PixelRect r{600.0f + 106 * k, 270, 90, 90};
        image(root, "DialBack" + std::to_string(k), r, {0, 0, 0, 0.35f}, "pill");
        auto& dial = image(root, "Dial" + std::to_string(k), r, {1, 0.8f, 0.2f, 1}, "pill");
        dial.fill_method = sw::FillMethod::radial360;
        dial.set_fill_origin(2);
        dial.fill_clockwise = k % 2 == 0;
        // The four dials show 0.2, 0.45, 0.7 and 0.95 of a turn, every other one running
        // counter-clockwise.
        dial.set_fill_amount(0.2f + 0.25f * k);
    }
    // Touch controls.
    image(root, "Left", {40, 560, 120, 120}, {1, 1, 1, 0.9f}, "arrow_left");
    image(root, "Right", {180, 560, 120, 120}, {1, 1, 1, 0.9f}, "arrow_right");
    image(root, "Brake", {900, 560, 160, 120}, {1, 1, 1, 1}, "pedal_brake");
    image(root, "Gas", {1090, 500, 120, 180}, {1, 1, 1, 1}, "pedal_gas");
    auto& coins = image(root, "Coins", {600, 400, 220, 56}, {0, 0, 0, 0.45f}, "pill");
    image(coins.object(), "Coin", {8, 8, 40, 40}, {1, 1, 1, 1}, "coin");
    text(coins.object(), "Count", {56, 0, 150, 56}, "12,480", 28, sw::TextAlign::left);

    // From 1280 x 720 units to 960 x 540 pixels is a scale of 0.75 both ways, so nothing is
    // distorted.
    sw::screen().set_size(kWindowWidth, kWindowHeight);
    ASSERT_TRUE(sw::event_system().down(press_me.object()));
    auto& ui = ready_renderer();
    Picture pic = render(w, ui, kWindowWidth, kWindowHeight);
    EXPECT_GT(ui.draw_calls(), 0);
    write_png(shot_path("ui-test.png"), pic);
    std::cout << "screenshot: " << shot_path("ui-test.png").string() << "\n";

    // The same screen at four times the pixels, through an offscreen target.
    const int big_w = 1920, big_h = 1080;
    sw::screen().set_size(big_w, big_h);
    // The window is too small for a picture of this size, so the UI is drawn into a renderbuffer
    // of its own.
    GLuint fbo = 0, colour = 0;
    glGenFramebuffers(1, &fbo);
    glGenRenderbuffers(1, &colour);
    glBindRenderbuffer(GL_RENDERBUFFER, colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, big_w, big_h);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    glViewport(0, 0, big_w, big_h);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    ui.draw(w, big_w, big_h);
    // Has to come before framebuffer 0 is bound again, since read() takes its pixels from the
    // bound one.
    Picture big = read(big_w, big_h);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo);
    glDeleteRenderbuffers(1, &colour);
    write_png(shot_path("ui-test-large.png"), big);
    EXPECT_TRUE(sw::gl::check("showcase"));
}

}  // namespace
