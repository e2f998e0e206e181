/*
 * Turns lines of text into rectangles of coverage packed in square pages, and works out how text
 * fits a given width. A caller loads the fonts, asks for a fit, looks each fitted line up, and
 * later takes the queued pixels to copy into its own page textures. A lookup that misses renders
 * the line, places it on a shelf of some page and queues its pixels; a hit only marks the page as
 * used. When the pages are full, the one unused the longest is emptied, so an entry holds only
 * until its page is evicted. Font bytes are shared between atlases, while opened sizes and
 * remembered fits belong to one atlas.
 */
#include "platform/backend/text_atlas.hpp"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>

#include "platform/core/log.hpp"
#include "platform/services/data_folders.hpp"

namespace sw {

namespace {

// Fitting never shrinks text below this share of its size; past it, lines
// are cut instead.
constexpr float kMinShrink = 0.7f;
// Counts face and size pairs, not files. Opening one more closes the least recently used, so a
// pointer from font() should not be kept across later calls.
constexpr std::size_t kMaxOpenFonts = 12;
// At this count the whole fit cache is dropped at once; no use order is kept for it.
constexpr std::size_t kMaxFits = 1024;
const char* const kEllipsis = "\xE2\x80\xA6";

// Indexed by the value of FontFace: regular is 0, bold is 1.
const char* const kFontFiles[2] = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"};

// The order is the priority, as load_fonts() stops at the first folder that yields a face. A
// variable that is set but empty is skipped.
std::vector<std::string> font_dirs() {
    std::vector<std::string> dirs;
    if (const char* env = std::getenv("SW_FONT_DIR"); env && *env) dirs.emplace_back(env);
    // Debian's fonts-dejavu-core, then places other systems use.
    dirs.emplace_back("/usr/share/fonts/truetype/dejavu");
    dirs.emplace_back("/usr/local/share/fonts/truetype/dejavu");
    dirs.emplace_back("/usr/share/fonts/dejavu");
    dirs.emplace_back("/usr/share/fonts/TTF");
    // Phones have no such folders: the package carries the fonts in its assets.
    dirs.emplace_back("fonts");
    return dirs;
}

// Start of each UTF-8 code point, plus the end.
std::vector<std::size_t> code_point_starts(std::string_view s) {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < s.size(); ++i)
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) out.push_back(i);
    // With the end included, out[n] is the byte length of the first n code points. A two-byte
    // letter followed by "!" gives 0, 2, 3.
    out.push_back(s.size());
    return out;
}

// Lines at '\n'; other control characters become spaces or go.
std::vector<std::string> split_lines(std::string_view text) {
    // Starting with one line means empty text gives one empty line, and "a\n" gives two.
    std::vector<std::string> lines(1);
    for (char ch : text) {
        // Bytes of multi-byte UTF-8 are 0x80 and up; as a signed char they would be negative and
        // fail the 0x20 test below.
        unsigned char c = static_cast<unsigned char>(ch);
        if (ch == '\n')
            lines.emplace_back();
        else if (ch == '\t')
            lines.back() += ' ';
        else if (c >= 0x20 && c != 0x7F)
            lines.back() += ch;
    }
    return lines;
}

}  // namespace

// The bytes of one font file. An open TTF_Font reads from them in place, so they must outlive each
// font opened from them.
struct TextAtlas::FontFile {
    std::string path;
    std::string data;

    // The file as every atlas shares it: read when no atlas holds it.
    static std::shared_ptr<const FontFile> shared(const std::string& path) {
        // Weak pointers let the bytes go with the last atlas that holds them; the next request
        // then reads the file again.
        static std::map<std::string, std::weak_ptr<const FontFile>> cache;
        if (auto held = cache[path].lock()) return held;
        auto file = std::make_shared<FontFile>();
        file->path = path;
        auto bytes = read_asset(path);
        if (!bytes || bytes->empty()) {
            // The lookup above has already inserted an empty slot for this path, so folders
            // without the font would otherwise pile up in the map.
            cache.erase(path);
            return nullptr;
        }
        file->data = std::move(*bytes);
        cache[path] = file;
        return file;
    }
};

struct TextAtlas::OpenFont {
    FontFace face;
    int size;
    TTF_Font* font;
};

// Equal keys hash alike, and the defaulted comparison checks all three fields, so a collision
// costs only time.
std::size_t TextAtlas::KeyHash::operator()(const Key& k) const {
    std::size_t h = std::hash<std::string>()(k.text);
    return h ^ (static_cast<std::size_t>(k.size) * 0x9E3779B97F4A7C15ull) ^
           static_cast<std::size_t>(k.face);
}

std::size_t TextAtlas::FitKeyHash::operator()(const FitKey& k) const {
    return KeyHash()(k.key) ^ (static_cast<std::size_t>(k.max_width) << 20);
}

TextAtlas::TextAtlas() : TextAtlas(Options{}) {}

// The lower bounds matter to place(): with no page allowed it would go on to evict page 0 of an
// empty list.
TextAtlas::TextAtlas(Options options) : options_(options) {
    options_.page_size = std::max(options_.page_size, 16);
    options_.max_pages = std::max(options_.max_pages, 1);
}

// Fonts close before the library quits, and before files_ is destroyed after this body, because
// they still refer to its bytes.
TextAtlas::~TextAtlas() {
    for (auto& f : open_) TTF_CloseFont(f.font);
    open_.clear();
    if (ttf_started_) TTF_Quit();
}

bool TextAtlas::load_fonts() {
    return load_fonts(font_dirs());
}

bool TextAtlas::load_fonts(const std::vector<std::string>& dirs) {
    // Started once per atlas however often fonts are loaded, which matches the single TTF_Quit in
    // the destructor.
    if (!ttf_started_) {
        if (TTF_Init() != 0) {
            log::error(std::string("ui: the font library does not start (") + TTF_GetError() +
                       "); text is not drawn");
            return false;
        }
        ttf_started_ = true;
    }
    for (int face = 0; face < 2; ++face) {
        // A face found by an earlier call is kept; a repeated call searches only for the missing
        // one.
        if (files_[face]) continue;
        for (const auto& dir : dirs)
            if ((files_[face] = FontFile::shared(dir + "/" + kFontFiles[face]))) break;
    }
    if (!files_[0] && !files_[1]) {
        std::string where;
        for (const auto& d : dirs) where += (where.empty() ? "" : ", ") + d;
        log::error(std::string("ui: fonts ") + kFontFiles[0] + " and " + kFontFiles[1] +
                   " not found (looked in " + where + "); text is not drawn");
        return false;
    }
    // At least one face exists here, so the other slot is set whenever this one is empty.
    for (int face = 0; face < 2; ++face) {
        if (files_[face]) continue;
        log::warning(std::string("ui: font ") + kFontFiles[face] + " not found; using " +
                     files_[1 - face]->path + " instead");
    }
    return true;
}

bool TextAtlas::has_fonts() const {
    return files_[0] || files_[1];
}

std::string TextAtlas::font_path(FontFace face) const {
    const auto& own = files_[static_cast<int>(face)];
    const auto& other = files_[1 - static_cast<int>(face)];
    return own ? own->path : other ? other->path : std::string();
}

const void* TextAtlas::font_data(FontFace face) const {
    const auto& own = files_[static_cast<int>(face)];
    const auto& other = files_[1 - static_cast<int>(face)];
    return own ? own->data.data() : other ? other->data.data() : nullptr;
}

// Finds or opens a face at a size and moves it to the front of open_. A missing face is opened
// from the other file but listed under the face asked for, so later lookups match. Null when there
// is no file or it does not open.
void* TextAtlas::font(FontFace face, int pixel_size) {
    for (auto it = open_.begin(); it != open_.end(); ++it) {
        if (it->face != face || it->size != pixel_size) continue;
        open_.splice(open_.begin(), open_, it);
        return it->font;
    }
    const FontFile* file = files_[static_cast<int>(face)].get();
    if (!file) file = files_[1 - static_cast<int>(face)].get();
    if (!file) return nullptr;
    // The stream reads file->data without copying it. The 1 passed below hands the stream to
    // SDL_ttf, which also closes it when opening fails.
    SDL_RWops* rw = SDL_RWFromConstMem(file->data.data(), static_cast<int>(file->data.size()));
    TTF_Font* f = rw ? TTF_OpenFontRW(rw, 1, pixel_size) : nullptr;
    if (!f) {
        log::error("ui: " + file->path + " does not open at " + std::to_string(pixel_size) +
                   " px: " + TTF_GetError());
        return nullptr;
    }
    TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
    open_.push_front({face, pixel_size, f});
    // The new font is already at the front, so the one closed here is never the one returned.
    if (open_.size() > kMaxOpenFonts) {
        TTF_CloseFont(open_.back().font);
        open_.pop_back();
    }
    return f;
}

// A failure measures as 0, which fit() takes as fitting. The copy gives SDL_ttf the terminating
// zero that a string_view may lack.
int TextAtlas::measure(FontFace face, int pixel_size, std::string_view text) {
    auto* f = static_cast<TTF_Font*>(font(face, pixel_size));
    if (!f || text.empty()) return 0;
    int w = 0, h = 0;
    if (TTF_SizeUTF8(f, std::string(text).c_str(), &w, &h) != 0) return 0;
    return w;
}

int TextAtlas::line_height(FontFace face, int pixel_size) {
    auto* f = static_cast<TTF_Font*>(font(face, pixel_size));
    return f ? TTF_FontHeight(f) : pixel_size;
}

int TextAtlas::line_skip(FontFace face, int pixel_size) {
    auto* f = static_cast<TTF_Font*>(font(face, pixel_size));
    return f ? TTF_FontLineSkip(f) : pixel_size;
}

TextAtlas::Fitted TextAtlas::fit(FontFace face, int pixel_size, std::string_view text,
                                 int max_width) {
    // A line wider than a page could never be placed.
    max_width = std::min(max_width, options_.page_size - 2);
    // Built after the clamp, so on a 1024 pixel page all widths above 1022 share one remembered
    // fit. It holds the requested size, not the fitted one.
    FitKey key{{face, pixel_size, std::string(text)}, max_width};
    if (auto it = fits_.find(key); it != fits_.end()) return it->second;

    Fitted out;
    out.pixel_size = std::max(pixel_size, 1);
    for (auto& line : split_lines(text)) out.lines.push_back({std::move(line), 0});
    // Returned without being remembered, so the same text is fitted properly once fonts are
    // loaded.
    if (!has_fonts()) return out;

    auto widest = [&](int size) {
        int w = 0;
        for (auto& line : out.lines) w = std::max(w, measure(face, size, line.text));
        return w;
    };
    int w = widest(out.pixel_size);
    if (w > max_width && max_width > 0) {
        // Rounded up so the size does not drop below the share: 15 px gives 10.5, so 11 is the
        // smallest.
        const int smallest = std::max(1, static_cast<int>(std::ceil(out.pixel_size * kMinShrink)));
        // The first guess takes width as proportional to size: 20 px text 400 wide in a space of
        // 300 starts at 15.
        int size = std::max(smallest,
                            static_cast<int>(out.pixel_size * (static_cast<float>(max_width) / w)));
        // Hinting makes width not quite proportional to size.
        for (int tries = 0; tries < 4 && size > smallest && widest(size) > max_width; ++tries)
            --size;
        out.pixel_size = size;
    }
    for (auto& line : out.lines) {
        line.width = measure(face, out.pixel_size, line.text);
        if (line.width <= max_width) continue;
        // The longest start of the line that fits with an ellipsis after it.
        auto starts = code_point_starts(line.text);
        // A binary search over how many code points to keep, from none to all. With 8 of them it
        // tries 4 first, then 6 if that fits or 1 if it does not.
        std::size_t lo = 0, hi = starts.size() - 1;  // code points kept
        std::string best;
        int best_width = 0;
        while (lo <= hi && max_width > 0) {
            std::size_t mid = (lo + hi) / 2;
            std::string head = line.text.substr(0, starts[mid]);
            while (!head.empty() && head.back() == ' ') head.pop_back();
            std::string candidate = head + kEllipsis;
            int cw = measure(face, out.pixel_size, candidate);
            if (cw <= max_width) {
                best = std::move(candidate);
                best_width = cw;
                lo = mid + 1;
            } else {
                // Not even the bare ellipsis fits. Going on would wrap the unsigned hi around to a
                // huge value.
                if (mid == 0) break;
                hi = mid - 1;
            }
        }
        // If nothing fitted, the line becomes empty with width 0 but stays in the list, so the
        // line count is unchanged.
        line.text = std::move(best);
        line.width = best_width;
    }
    if (fits_.size() >= kMaxFits) fits_.clear();
    fits_.emplace(std::move(key), out);
    return out;
}

std::optional<TextAtlas::Entry> TextAtlas::find_or_add(FontFace face, int pixel_size,
                                                       std::string_view text) {
    if (text.empty() || pixel_size < 1) return std::nullopt;
    Key key{face, pixel_size, std::string(text)};
    if (auto it = entries_.find(key); it != entries_.end()) {
        // The clock grows with each use, and place() evicts the page with the lowest stamp.
        pages_[it->second.page].last_used = ++clock_;
        return it->second;
    }
    auto* f = static_cast<TTF_Font*>(font(face, pixel_size));
    if (!f) return std::nullopt;
    // Drawn in white, as only the alpha is kept; the colour is applied when the line is drawn.
    SDL_Surface* s = TTF_RenderUTF8_Blended(f, key.text.c_str(), SDL_Color{255, 255, 255, 255});
    if (!s) return std::nullopt;
    std::optional<Entry> entry;
    // Placing comes before the upload is queued: it may evict a page, which drops that page's
    // waiting uploads.
    if (s->w > 0 && s->h > 0) entry = place(s->w, s->h);
    if (entry) {
        // The upload includes the clear border: an entry of 30x12 at (1, 1) uploads 32x14 at (0,
        // 0). Its zeros also overwrite whatever an evicted line left there.
        Upload up{entry->page, entry->x - 1, entry->y - 1, s->w + 2, s->h + 2, {}};
        up.pixels.assign(static_cast<std::size_t>(up.width) * up.height, 0);
        if (SDL_MUSTLOCK(s)) SDL_LockSurface(s);
        const SDL_PixelFormat* fmt = s->format;
        for (int y = 0; y < s->h; ++y) {
            const auto* row = static_cast<const std::uint8_t*>(s->pixels) + y * s->pitch;
            for (int x = 0; x < s->w; ++x) {
                Uint32 px = 0;
                // Copying the bytes avoids reading a 32-bit value from an address that may not be
                // aligned for it.
                std::copy_n(row + x * fmt->BytesPerPixel, std::min<int>(fmt->BytesPerPixel, 4),
                            reinterpret_cast<std::uint8_t*>(&px));
                up.pixels[static_cast<std::size_t>(y + 1) * up.width + x + 1] =
                    static_cast<std::uint8_t>((px & fmt->Amask) >> fmt->Ashift);
            }
        }
        if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
        uploads_.push_back(std::move(up));
        // The page lists its keys so that evict() can find its entries. This one is a copy because
        // the key is moved into entries_ below.
        pages_[entry->page].keys.push_back(key);
        pages_[entry->page].last_used = ++clock_;
        entries_.emplace(std::move(key), *entry);
        ++rasterized_;
    } else if (s->w > 0 && s->h > 0 && !warned_large_) {
        warned_large_ = true;
        log::warning("ui: text of " + std::to_string(s->w) + "x" + std::to_string(s->h) +
                     " px does not fit a text page; not drawn");
    }
    SDL_FreeSurface(s);
    return entry;
}

std::vector<TextAtlas::Upload> TextAtlas::take_uploads() {
    std::vector<Upload> out;
    out.swap(uploads_);
    return out;
}

// Puts a cell, border included, on the first shelf that suits it, or opens a new shelf below the
// others. A cell 22 high accepts shelves from 22 to 35. The entry written to out leaves the border
// off.
bool TextAtlas::place_in(int index, int width, int height, Entry& out) {
    Page& page = pages_[index];
    const int size = options_.page_size;
    for (auto& shelf : page.shelves) {
        // Shelves keep to one text size; a shorter line may use a slightly
        // taller shelf.
        if (shelf.height < height || shelf.height > height + height / 2 + 2) continue;
        if (shelf.x + width > size) continue;
        out = {index, shelf.x + 1, shelf.y + 1, width - 2, height - 2};
        shelf.x += width;
        return true;
    }
    if (page.next_y + height > size) return false;
    page.shelves.push_back({page.next_y, height, width});
    out = {index, 1, page.next_y + 1, width - 2, height - 2};
    page.next_y += height;
    return true;
}

// Tries the existing pages, then a new one, and evicts only when no more pages are allowed. The
// size check comes first, so no page is emptied for a line that could not fit even then.
std::optional<TextAtlas::Entry> TextAtlas::place(int width, int height) {
    const int w = width + 2, h = height + 2;  // a clear pixel all round
    if (w > options_.page_size || h > options_.page_size) return std::nullopt;
    Entry e;
    for (int i = 0; i < page_count(); ++i)
        if (place_in(i, w, h, e)) return e;
    if (page_count() < options_.max_pages) {
        pages_.emplace_back();
        if (place_in(page_count() - 1, w, h, e)) return e;
        return std::nullopt;
    }
    int oldest = 0;
    for (int i = 1; i < page_count(); ++i)
        if (pages_[i].last_used < pages_[oldest].last_used) oldest = i;
    evict(oldest);
    if (place_in(oldest, w, h, e)) return e;
    return std::nullopt;
}

void TextAtlas::evict(int index) {
    // The callback runs while the page's entries and uploads are still intact, so the owner can
    // draw what depends on them.
    if (before_evict) before_evict(index);
    Page& page = pages_[index];
    for (const auto& key : page.keys) entries_.erase(key);
    page = Page{};
    // Pixels still waiting for this page belong to lines just forgotten and could overwrite the
    // new ones.
    std::erase_if(uploads_, [index](const Upload& u) { return u.page == index; });
    ++evictions_;
}

}  // namespace sw
