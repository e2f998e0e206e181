/*
 * Draws the built-in icons from formulas at the asked size and packs them into an atlas page. A
 * recipe lays signed-distance shapes over each other in a Painter, and make turns its float canvas
 * into bytes. IconAtlas::find_or_add rounds the wanted size to a cell, reuses a cached icon or
 * makes and places a new one, and queues its pixels for take_uploads. When the page is full all
 * its entries are dropped, so UV rects handed out earlier no longer hold. panel_style stands apart
 * as a fixed table of looks by sprite name.
 */
#include "platform/backend/icons.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <initializer_list>

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace sw::icons {

// Outside the bitmap reads as clear, so neighbours can be sampled at the edges without a range
// check.
float Bitmap::alpha(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0.0f;
    return rgba[(static_cast<std::size_t>(y) * width + x) * 4 + 3] / 255.0f;
}

namespace {

using glm::vec2;
using glm::vec3;

// Shapes are signed distances in icon units: (0,0) top-left, (1,1)
// bottom-right, negative inside.
using Shape = std::function<float(vec2)>;

float circle(vec2 p, vec2 c, float r) {
    return glm::length(p - c) - r;
}

float round_box(vec2 p, vec2 c, vec2 half, float r) {
    // The box is shrunk by r and the result grown by r again, which rounds the corners and keeps
    // the outer size. At the centre of a box with half size (0.28, 0.22) and r 0.06, q is (-0.22,
    // -0.16), so the result is -0.16 - 0.06 = -0.22, the distance to the nearest side.
    vec2 q = glm::abs(p - c) - half + vec2(r);
    return std::min(std::max(q.x, q.y), 0.0f) + glm::length(glm::max(q, vec2(0.0f))) - r;
}

float segment(vec2 p, vec2 a, vec2 b, float width) {
    vec2 pa = p - a, ba = b - a;
    // Where the nearest point lies between a (0) and b (1); the clamp gives the round ends. a and
    // b must differ, or this divides by zero.
    float h = std::clamp(glm::dot(pa, ba) / glm::dot(ba, ba), 0.0f, 1.0f);
    return glm::length(pa - ba * h) - width * 0.5f;
}

// Any simple polygon, either winding.
float polygon(vec2 p, std::initializer_list<vec2> points) {
    const vec2* v = points.begin();
    const std::size_t n = points.size();
    // Squared distance to the nearest edge, so one square root at the end is enough. s flips at
    // each edge that a sideways ray from p crosses; an odd number of flips leaves it negative,
    // which means inside.
    float d = glm::dot(p - v[0], p - v[0]);
    float s = 1.0f;
    for (std::size_t i = 0, j = n - 1; i < n; j = i, ++i) {
        vec2 e = v[j] - v[i], w = p - v[i];
        vec2 b = w - e * std::clamp(glm::dot(w, e) / glm::dot(e, e), 0.0f, 1.0f);
        d = std::min(d, glm::dot(b, b));
        // One end is tested with >= and the other with <, so a corner exactly level with p is not
        // counted twice.
        bool c1 = p.y >= v[i].y, c2 = p.y<v[j].y, c3 = e.x * w.y> e.y * w.x;
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
    }
    return s * std::sqrt(d);
}

// A ring arc around c centred on direction `dir` (radians, y down),
// spanning +-half_angle, with round caps.
float arc(vec2 p, vec2 c, float r, float dir, float half_angle, float width) {
    vec2 o = p - c;
    float cs = std::cos(dir), sn = std::sin(dir);
    vec2 q{cs * o.x + sn * o.y, -sn * o.x + cs * o.y};  // dir turned onto +x
    // The arc is symmetric about its direction, so folding one half onto the other leaves a single
    // end to measure.
    q = {std::abs(q.y), q.x};                           // axis along the formula's y
    vec2 sc{std::sin(half_angle), std::cos(half_angle)};
    // Past the end's angle the end point itself is nearest, which makes the round cap; within it
    // the ring is. A half_angle of 0.85 covers 1.7 radians, about 97 degrees.
    float d = sc.y * q.x > sc.x * q.y ? glm::length(q - sc * r) : std::abs(glm::length(q) - r);
    return d - width * 0.5f;
}

// A five-pointed star with a point upwards; inner radius is r * inner.
float star5(vec2 p, vec2 c, float r, float inner) {
    // The cosine and negative sine of 36 degrees. Mirroring about these two axes and x = 0 folds
    // the star's ten half-arms onto one, so only one edge has to be measured.
    const vec2 k1{0.809016994f, -0.587785252f};
    const vec2 k2{-k1.x, k1.y};
    vec2 q = p - c;
    q.y = -q.y;  // the formula's y runs up
    q.x = std::abs(q.x);
    q -= 2.0f * std::max(glm::dot(k1, q), 0.0f) * k1;
    q -= 2.0f * std::max(glm::dot(k2, q), 0.0f) * k2;
    q.x = std::abs(q.x);
    // Moves the tip to the origin. ba is the edge from tip to notch for a star of radius 1, which
    // is why h below runs up to r and not 1.
    q.y -= r;
    vec2 ba = inner * vec2(-k1.y, k1.x) - vec2(0, 1);
    float h = std::clamp(glm::dot(q, ba) / glm::dot(ba, ba), 0.0f, r);
    float side = q.y * ba.x - q.x * ba.y;
    return glm::length(q - ba * h) * (side < 0 ? -1.0f : 1.0f);
}

// Paints shapes over each other into a premultiplied float canvas.
class Painter {
  public:
    // The canvas starts at zero, fully clear.
    explicit Painter(int size) : size_(size), px_(static_cast<std::size_t>(size) * size * 4) {}

    // Colour may vary over the icon (gradients); alpha scales the shape.
    // Shapes are distance bounds, so a tile whose centre is far enough
    // outside (or inside) is skipped (or filled) without a look at each pixel.
    void fill(const Shape& shape, const std::function<vec3(vec2)>& colour, float alpha = 1.0f) {
        const float inv = 1.0f / static_cast<float>(size_);
        // For tiles of 8 this is about 6.16 pixels: 5.66 from centre to corner and 0.5 of edge
        // blend. It relies on a shape never overstating its distance; one that did would lose
        // whole tiles.
        const float reach = kTile * 0.7072f + 0.5f;  // half a tile's diagonal and a blend
        for (int ty = 0; ty < size_; ty += kTile) {
            for (int tx = 0; tx < size_; tx += kTile) {
                const int x1 = std::min(tx + kTile, size_), y1 = std::min(ty + kTile, size_);
                // The centre of the tile as cut by the canvas edge: at size 12 the second tile
                // runs from 8 to 12 and is tested at 10. Multiplying by size_ turns icon units
                // into pixels.
                float d = shape(vec2(tx + x1, ty + y1) * (0.5f * inv)) * size_;
                if (d > reach) continue;
                const bool inside = d < -reach;
                for (int y = ty; y < y1; ++y) {
                    for (int x = tx; x < x1; ++x) {
                        vec2 p{(x + 0.5f) * inv, (y + 0.5f) * inv};
                        // Distance in pixels: half a pixel each side blends.
                        float cover =
                            inside ? 1.0f : std::clamp(0.5f - shape(p) * size_, 0.0f, 1.0f);
                        cover *= alpha;
                        if (cover <= 0.0f) continue;
                        vec3 c = colour(p);
                        float* px = &px_[(static_cast<std::size_t>(y) * size_ + x) * 4];
                        // Colour goes in already multiplied by its cover, and what lies beneath
                        // keeps the rest. White at half cover on a clear pixel gives 0.5 in all
                        // four channels.
                        px[0] = c.r * cover + px[0] * (1 - cover);
                        px[1] = c.g * cover + px[1] * (1 - cover);
                        px[2] = c.b * cover + px[2] * (1 - cover);
                        px[3] = cover + px[3] * (1 - cover);
                    }
                }
            }
        }
    }
    void fill(const Shape& shape, vec3 colour, float alpha = 1.0f) {
        fill(
            shape, [colour](vec2) { return colour; }, alpha);
    }

    // The bytes stay premultiplied, as on the canvas.
    Bitmap bitmap() const {
        Bitmap b{size_, size_, std::vector<std::uint8_t>(px_.size())};
        for (std::size_t i = 0; i < px_.size(); ++i)
            b.rgba[i] =
                static_cast<std::uint8_t>(std::lround(std::clamp(px_[i], 0.0f, 1.0f) * 255));
        return b;
    }

  private:
    static constexpr int kTile = 8;
    int size_;
    std::vector<float> px_;
};

const vec3 kWhite{1.0f};
const vec3 kDetail{0.42f};  // grey detail on white icons, tinted with them

vec3 vertical(vec2 p, vec3 top, vec3 bottom) {
    return top + (bottom - top) * std::clamp(p.y, 0.0f, 1.0f);
}

void coin(Painter& g) {
    // The layers go from the rim inwards, each over the last. The shine's radius of 0.395 is
    // midway between the face's 0.35 and the rim's 0.44, so it stays on the rim.
    const vec2 c{0.5f, 0.5f};
    g.fill([&](vec2 p) { return circle(p, c, 0.44f); }, vec3(0.78f, 0.50f, 0.06f));
    g.fill([&](vec2 p) { return circle(p, c, 0.35f); },
           [](vec2 p) {
               return vertical(p, {1.0f, 0.86f, 0.30f}, {0.96f, 0.66f, 0.10f});
           });
    g.fill(
        [&](vec2 p) {
            return star5(p, {0.5f, 0.52f}, 0.21f, 0.45f);
        },
        vec3(0.84f, 0.55f, 0.06f));
    // A shine on the rim's upper left.
    g.fill([&](vec2 p) { return arc(p, c, 0.395f, -2.36f, 0.45f, 0.035f); },
           vec3(1.0f, 0.93f, 0.62f), 0.8f);
}

void gem(Painter& g) {
    const vec2 l{0.14f, 0.38f}, tl{0.31f, 0.17f}, tr{0.69f, 0.17f}, r{0.86f, 0.38f};
    const vec2 il{0.39f, 0.38f}, ir{0.61f, 0.38f}, b{0.5f, 0.87f};
    // The whole outline goes down first. Facets meet along blended edges that do not quite add up
    // to full cover, and this colour shows through the seams instead of the background.
    g.fill([&](vec2 p) { return polygon(p, {l, tl, tr, r, b}); }, vec3(0.16f, 0.46f, 0.90f));
    g.fill([&](vec2 p) { return polygon(p, {tl, tr, ir, il}); }, vec3(0.62f, 0.88f, 1.0f));
    g.fill([&](vec2 p) { return polygon(p, {l, tl, il}); }, vec3(0.40f, 0.74f, 1.0f));
    g.fill([&](vec2 p) { return polygon(p, {tr, r, ir}); }, vec3(0.22f, 0.56f, 0.96f));
    g.fill([&](vec2 p) { return polygon(p, {l, il, b}); }, vec3(0.28f, 0.64f, 1.0f));
    g.fill([&](vec2 p) { return polygon(p, {il, ir, b}); }, vec3(0.18f, 0.50f, 0.94f));
    g.fill([&](vec2 p) { return polygon(p, {ir, r, b}); }, vec3(0.10f, 0.33f, 0.76f));
}

// The shackle is painted before the body, which starts at y 0.44 and so hides the leg ends at
// 0.52.
void lock(Painter& g) {
    const float w = 0.09f;
    g.fill(
        [&](vec2 p) {
            float legs = std::min(segment(p, {0.33f, 0.52f}, {0.33f, 0.31f}, w),
                                  segment(p, {0.67f, 0.52f}, {0.67f, 0.31f}, w));
            // The upper half of a ring joins the legs; below its centre the
            // nearest part of it is an end.
            const vec2 c{0.5f, 0.31f};
            // Must equal the legs' offset from the centre (0.5 - 0.17 = 0.33, 0.5 + 0.17 = 0.67),
            // or ring and legs no longer join.
            const float r = 0.17f;
            float ring = p.y <= c.y ? std::abs(glm::length(p - c) - r)
                                    : std::min(glm::length(p - c - vec2(r, 0)),
                                               glm::length(p - c + vec2(r, 0)));
            return std::min(legs, ring - w * 0.5f);
        },
        vec3(0.86f));
    g.fill(
        [](vec2 p) {
            return round_box(p, {0.5f, 0.66f}, {0.28f, 0.22f}, 0.06f);
        },
        [](vec2 p) { return vertical(p, vec3(1.0f), vec3(0.88f)); });
    g.fill(
        [](vec2 p) {
            return std::min(
                circle(p, {0.5f, 0.62f}, 0.055f),
                polygon(p, {{0.475f, 0.63f}, {0.525f, 0.63f}, {0.55f, 0.76f}, {0.45f, 0.76f}}));
        },
        kDetail);
}

void check(Painter& g) {
    g.fill(
        [](vec2 p) {
            // Both strokes share m, so their round ends form a smooth corner.
            const vec2 a{0.20f, 0.53f}, m{0.41f, 0.73f}, b{0.81f, 0.29f};
            return std::min(segment(p, a, m, 0.14f), segment(p, m, b, 0.14f));
        },
        kWhite);
}

// A gold rating star; the grid tints a dark copy of it for stars not won.
void star(Painter& g) {
    // A star reaches r above its centre but only about 0.81 r below. With r 0.47, a centre at 0.54
    // spans about 0.07 to 0.92, nearly even margins.
    const vec2 c{0.5f, 0.54f};
    g.fill([&](vec2 p) { return star5(p, c, 0.47f, 0.5f); }, vec3(0.80f, 0.48f, 0.04f));
    g.fill([&](vec2 p) { return star5(p, c, 0.38f, 0.5f); },
           [](vec2 p) {
               return vertical(p, {1.0f, 0.90f, 0.36f}, {0.98f, 0.64f, 0.08f});
           });
    // A shine on the upper left arm.
    g.fill(
        [&](vec2 p) {
            return segment(p, {0.36f, 0.42f}, {0.46f, 0.28f}, 0.05f);
        },
        vec3(1.0f, 0.97f, 0.78f), 0.8f);
}

void speaker(Painter& g) {
    g.fill(
        [](vec2 p) {
            // Subtracting from the distance grows the outline by that much and rounds its corners.
            return polygon(p, {{0.14f, 0.39f},
                               {0.29f, 0.39f},
                               {0.47f, 0.22f},
                               {0.47f, 0.78f},
                               {0.29f, 0.61f},
                               {0.14f, 0.61f}}) -
                   0.02f;
        },
        kWhite);
}

void sound_on(Painter& g) {
    speaker(g);
    g.fill(
        [](vec2 p) {
            // Both waves are centred on the cone's right edge and face right (direction 0).
            const vec2 c{0.47f, 0.5f};
            return std::min(arc(p, c, 0.15f, 0.0f, 0.85f, 0.065f),
                            arc(p, c, 0.29f, 0.0f, 0.85f, 0.065f));
        },
        kWhite);
}

void sound_off(Painter& g) {
    speaker(g);
    g.fill(
        [](vec2 p) {
            return std::min(segment(p, {0.61f, 0.38f}, {0.85f, 0.62f}, 0.075f),
                            segment(p, {0.61f, 0.62f}, {0.85f, 0.38f}, 0.075f));
        },
        kWhite);
}

// An arrow pointing right, read through `turn` so one shape makes all four.
void arrow(Painter& g, vec2 (*turn)(vec2)) {
    g.fill(
        [turn](vec2 p) {
            // turn maps a point of the icon back onto the right-pointing arrow, not the other way.
            // For arrow_up, (0.5, 0.15) becomes (0.85, 0.5), the tip. It must keep lengths, as
            // these turns and mirrors do, for the distance to stay true.
            vec2 q = turn(p);
            return polygon(q, {{0.15f, 0.39f},
                               {0.50f, 0.39f},
                               {0.50f, 0.17f},
                               {0.85f, 0.50f},
                               {0.50f, 0.83f},
                               {0.50f, 0.61f},
                               {0.15f, 0.61f}}) -
                   0.025f;
        },
        kWhite);
}

// A pedal plate with ribs across it.
void pedal(Painter& g, vec2 half, int ribs, float rib_half_width) {
    const vec2 c{0.5f, 0.5f};
    g.fill([&](vec2 p) { return round_box(p, c, half, 0.08f); }, vec3(0.72f));
    g.fill([&](vec2 p) { return round_box(p, c, half - vec2(0.035f), 0.05f); },
           [](vec2 p) { return vertical(p, vec3(1.0f), vec3(0.86f)); });
    // Ribs share the height left after 0.08 at each end, so ribs must be at least 1. The gas pedal
    // has (0.86 - 0.16) / 6, about 0.117 a rib, with the first centred near y 0.208.
    const float pitch = (half.y * 2 - 0.16f) / static_cast<float>(ribs);
    g.fill(
        [&](vec2 p) {
            float d = 1.0f;
            for (int i = 0; i < ribs; ++i) {
                float y = c.y - half.y + 0.08f + pitch * (i + 0.5f);
                d = std::min(d, round_box(p, {0.5f, y}, {rib_half_width, pitch * 0.2f}, 0.02f));
            }
            return d;
        },
        kDetail);
}

struct Recipe {
    const char* name;
    void (*paint)(Painter&);
};

// Keep the count equal to the entries: a larger one compiles but leaves null names, which names
// and make would then read.
const std::array<Recipe, 13> kRecipes{{
    {"coin", coin},
    {"gem", gem},
    {"lock", lock},
    {"check", check},
    {"star", star},
    {"sound_on", sound_on},
    {"sound_off", sound_off},
    {"arrow_left", [](Painter& g) { arrow(g, [](vec2 p) { return vec2(1 - p.x, p.y); }); }},
    {"arrow_right", [](Painter& g) { arrow(g, [](vec2 p) { return p; }); }},
    {"arrow_up", [](Painter& g) { arrow(g, [](vec2 p) { return vec2(1 - p.y, p.x); }); }},
    {"arrow_down", [](Painter& g) { arrow(g, [](vec2 p) { return vec2(p.y, p.x); }); }},
    {"pedal_gas",
     [](Painter& g) {
         pedal(g, {0.2f, 0.43f}, 6, 0.12f);
     }},
    {"pedal_brake",
     [](Painter& g) {
         pedal(g, {0.38f, 0.27f}, 4, 0.29f);
     }},
}};

}  // namespace

const std::vector<std::string>& names() {
    // Built on the first call, in table order; the reference stays good until the program ends.
    static const std::vector<std::string> list = [] {
        std::vector<std::string> out;
        for (auto& r : kRecipes) out.emplace_back(r.name);
        return out;
    }();
    return list;
}

// Paints afresh on each call; the caching is in IconAtlas. A size under 4 and an unknown name both
// give nullopt.
std::optional<Bitmap> make(std::string_view name, int size) {
    if (size < 4) return std::nullopt;
    for (auto& r : kRecipes) {
        if (name != r.name) continue;
        Painter g(size);
        r.paint(g);
        return g.bitmap();
    }
    return std::nullopt;
}

// At 32 the largest cell is still (16 - 2) / 8 * 8 = 8; a page of 16 would have room for none.
IconAtlas::IconAtlas(int page_size) : page_size_(std::max(page_size, 32)) {}

// Rounds up to a multiple of 8 so that near sizes share a cell: 20 becomes 24. On a page of 256
// the largest is (128 - 2) / 8 * 8 = 120, and a bigger request gets that.
int IconAtlas::cell_size(float pixels) const {
    if (!(pixels > 0.0f)) return 0;  // NaN too
    // Two cells and their borders fit across the page.
    const float largest = static_cast<float>((page_size_ / 2 - 2) / 8 * 8);
    return static_cast<int>(std::ceil(std::min(pixels, largest) / 8.0f)) * 8;
}

// Packs squares on shelves that each hold a single height. x and y receive the icon's corner
// inside its border, and are left alone when there is no room.
bool IconAtlas::place(int size, int& x, int& y) {
    const int w = size + 2;  // a clear pixel all round
    for (auto& shelf : shelves_) {
        if (shelf.height != w || shelf.x + w > page_size_) continue;
        x = shelf.x + 1;
        y = shelf.y + 1;
        shelf.x += w;
        return true;
    }
    if (next_y_ + w > page_size_) return false;
    // A new shelf starts with its first cell already taken, hence w as the used width too.
    shelves_.push_back({next_y_, w, w});
    x = 1;
    y = next_y_ + 1;
    next_y_ += w;
    return true;
}

std::optional<UvRect> IconAtlas::find_or_add(std::string_view name, float pixels) {
    const int cell = cell_size(pixels);
    if (cell == 0) return std::nullopt;
    // The key holds the cell and not the asked size, so 20 and 23 pixels both find the same "@24"
    // entry.
    std::string key = std::string(name) + "@" + std::to_string(cell);
    if (auto it = entries_.find(key); it != entries_.end()) return it->second;
    // Made before a place is sought, so an unknown name can never clear the page.
    auto icon = make(name, cell);
    if (!icon) return std::nullopt;
    int x = 0, y = 0;
    if (!place(cell, x, y)) {
        // Runs while the old entries and the uploads still queued are in place, the last moment at
        // which earlier UV rects hold.
        if (before_clear) before_clear();
        shelves_.clear();
        next_y_ = 0;
        entries_.clear();
        // These pixels belong to cells that have just been dropped.
        uploads_.clear();
        ++clears_;
        place(cell, x, y);  // a cell is at most half the page: it fits an empty one
    }
    // Half a texel in, so filtering never reads the neighbour.
    const float inv = 1.0f / static_cast<float>(page_size_);
    UvRect uv{(x + 0.5f) * inv, (y + 0.5f) * inv, (x + cell - 0.5f) * inv, (y + cell - 0.5f) * inv};
    // The clear border goes up too: the page may hold an older icon there.
    Upload up{x - 1, y - 1, cell + 2, {}};
    // Zeroed, so the border is clear. The loop then shifts the icon one pixel right and down: for
    // a cell of 24 the upload is 26 wide and row 0 lands at byte (26 + 1) * 4 = 108.
    up.rgba.assign(static_cast<std::size_t>(up.size) * up.size * 4, 0);
    for (int row = 0; row < cell; ++row)
        std::copy_n(&icon->rgba[static_cast<std::size_t>(row) * cell * 4], cell * 4,
                    &up.rgba[(static_cast<std::size_t>(row + 1) * up.size + 1) * 4]);
    uploads_.push_back(std::move(up));
    entries_.emplace(std::move(key), uv);
    return uv;
}

// Empties the queue, so each upload is handed out once, in the order it was made.
std::vector<IconAtlas::Upload> IconAtlas::take_uploads() {
    std::vector<Upload> out;
    out.swap(uploads_);
    return out;
}

// The result points at static data: never delete it, and expect null for an unknown sprite.
const PanelStyle* panel_style(std::string_view sprite) {
    // radius, pill, border, lip, top gain, bottom gain, edge gain
    static const PanelStyle kPanel{12, false, 2, 0, 1.06f, 0.94f, 0.72f};
    static const PanelStyle kButton{12, false, 2, 5, 1.12f, 0.92f, 0.66f};
    static const PanelStyle kRounded{12, false, 0, 0, 1, 1, 1};
    static const PanelStyle kPill{0, true, 2, 0, 1.08f, 0.94f, 0.72f};
    if (sprite == "panel") return &kPanel;
    if (sprite == "button") return &kButton;
    if (sprite == "rounded") return &kRounded;
    if (sprite == "pill") return &kPill;
    return nullptr;
}

}  // namespace sw::icons
