/*
 * Draws adverts, the banner strip and a short notice with OpenGL, and filters SDL events so that
 * an advert on screen gets the presses. ad_layout() turns the advert's view and a screen size into
 * rectangles; draw() calls it in framebuffer pixels and pointer() in UI pixels, so what is seen
 * and what is pressed agree. Impl collects shapes and text into one vertex list, cut into batches
 * by text page, which flush() sends to the GPU. The advert's own state lives in ads(): this code
 * reads it and reports closing and button presses back. Until init() has succeeded, draw() puts
 * nothing on screen.
 */
#include "platform/backend/ad_overlay.hpp"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <string>
#include <vector>

#include "platform/backend/gl_util.hpp"
#include "platform/backend/text_atlas.hpp"
#include "platform/core/log.hpp"
#include "platform/render/frame_fingerprint.hpp"
#include "platform/ui/event_system.hpp"

namespace sw {

namespace {

constexpr float kDesignWidth = 1280, kDesignHeight = 720;

struct Rgba {
    float r, g, b, a = 1;
};
constexpr Rgba kBackdrop{0.063f, 0.102f, 0.141f};
constexpr Rgba kCard{0.992f, 0.965f, 0.890f};
constexpr Rgba kYellow{0.949f, 0.718f, 0.020f};
constexpr Rgba kYellowDark{0.780f, 0.560f, 0.0f};
constexpr Rgba kInk{0.114f, 0.153f, 0.192f};
constexpr Rgba kSoftInk{0.20f, 0.25f, 0.30f};
constexpr Rgba kGrey{0.54f, 0.58f, 0.61f};
constexpr Rgba kSteel{0.23f, 0.25f, 0.27f};
constexpr Rgba kGlass{0.62f, 0.83f, 0.94f};
constexpr Rgba kSky{0.56f, 0.79f, 0.94f};
constexpr Rgba kDirt{0.79f, 0.64f, 0.42f};
constexpr Rgba kWhite{1, 1, 1};

// Sent to the fragment shader as a float in each vertex. The shader compares with 0.5 and 1.5,
// halfway between the values, so it needs no exact equality; a new mode needs a new threshold
// there.
enum Mode { kFlat = 0, kRounded = 1, kText = 2 };

// One corner as the shader receives it: position in pixels from the top left, atlas coordinates,
// colour not yet multiplied by alpha, offset from the shape's centre, then the shape's half size,
// corner radius and mode. init() describes this order to GL as runs of 2, 2, 4, 2 and 4 floats, so
// fields cannot be moved or added here alone.
struct Vertex {
    float x, y;
    float u, v;
    float r, g, b, a;
    float lx, ly;
    float hx, hy, radius, mode;
};

// Turns pixels with y pointing down into clip space with y pointing up. On a screen 1280 wide, x 0
// becomes -1 and x 1280 becomes 1; y 0 becomes 1, the top edge. The shape values are passed flat
// because all corners of a quad carry the same ones.
const char* const kVertexShader = R"(
layout(location = 0) in vec2 a_pos;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
layout(location = 3) in vec2 a_local;
layout(location = 4) in vec4 a_shape;
uniform vec2 u_screen;
out vec2 v_uv;
out vec4 v_color;
out vec2 v_local;
flat out vec4 v_shape;
void main() {
    v_uv = a_uv;
    v_color = a_color;
    v_local = a_local;
    v_shape = a_shape;
    gl_Position = vec4(a_pos.x / u_screen.x * 2.0 - 1.0, 1.0 - a_pos.y / u_screen.y * 2.0, 0.0, 1.0);
}
)";

const char* const kFragmentShader = R"(
in vec2 v_uv;
in vec4 v_color;
in vec2 v_local;
flat in vec4 v_shape;  // half width, half height, corner radius, mode
uniform sampler2D u_text;
out vec4 frag;
void main() {
    float a = v_color.a;
    if (v_shape.w > 1.5) {
        a *= texture(u_text, v_uv).r;
    } else if (v_shape.w > 0.5) {
        vec2 q = abs(v_local) - v_shape.xy + vec2(v_shape.z);
        float d = min(max(q.x, q.y), 0.0) + length(max(q, vec2(0.0))) - v_shape.z;
        a *= clamp(0.5 - d, 0.0, 1.0);
    }
    frag = vec4(v_color.rgb * a, a);
}
)";

PixelRect centered(float cx, float cy, float w, float h) {
    return {cx - w * 0.5f, cy - h * 0.5f, w, h};
}

enum class Drawing { roller, cement_truck, loader };

// The machines the house advert takes turns to show, by their store index.
struct AdMachine {
    int store_index;
    const char* name;
    const char* line;
    Drawing drawing;
};
constexpr AdMachine kAdMachines[] = {
    {3, "CEMENT TRUCK", "Keep the concrete turning on site", Drawing::cement_truck},
    {0, "ROAD ROLLER", "Roll fresh asphalt flat and smooth", Drawing::roller},
    {6, "WHEEL LOADER", "Scoop and move earth all day", Drawing::loader},
};

// Picks the machine from the count of interstitials shown, going round the table. A count of 0 or
// 1 gives the cement truck, 2 the roller, 3 the loader and 4 the cement truck again. Without the
// max, a count of 0 would index the table at -1.
const AdMachine& machine_shown() {
    const int n = static_cast<int>(std::size(kAdMachines));
    const int turn = std::max(ads().interstitials_shown() - 1, 0) % n;
    return kAdMachines[turn];
}

}  // namespace

// Uses the same choice as the drawing, so a press on the button names the machine on the card.
int advert_machine() {
    return machine_shown().store_index;
}

// Works from its arguments alone, in whatever pixels they are given. Rectangles that do not apply
// keep their defaults: an interstitial has no bar, a rewarded advert no button.
AdLayout ad_layout(const AdView& view, bool banner, float width, float height,
                   const PixelRect& safe_area, bool notice) {
    AdLayout l;
    // The smaller ratio lets the whole 1280 x 720 design fit. At 2400 x 1080 the ratios are 1.875
    // and 1.5, so s is 1.5 and the 80-unit close button is 120 pixels wide. The floor of 0.1 keeps
    // the scale above zero for a tiny or empty window.
    const float s = std::max(0.1f, std::min(width / kDesignWidth, height / kDesignHeight));
    l.scale = s;
    PixelRect safe = safe_area.empty() ? PixelRect{0, 0, width, height} : safe_area;
    if (banner) l.banner = banner_strip(width, height, safe);
    if (notice)
        l.notice =
            centered(safe.center().x, safe.y + safe.h * 0.8f, std::min(620 * s, safe.w), 84 * s);
    // Banner and notice do not depend on the kind of advert, so they are laid out before this
    // return.
    if (view.kind == AdKind::none) return l;
    l.backdrop = {0, 0, width, height};
    const float cx = width * 0.5f, cy = height * 0.5f;
    // Placed from the safe area and not from the card, 20 units in from its right and top edges,
    // so a notch or rounded screen corner does not cover it.
    l.close = {safe.right() - 100 * s, safe.y + 20 * s, 80 * s, 80 * s};
    if (view.kind == AdKind::interstitial) {
        // In units from the card's top, the art spans 241 to 431 and the button 456 to 536 of 560.
        // The heading, name and line of text drawn by interstitial() use the space above the art.
        l.card = centered(cx, cy, 800 * s, 560 * s);
        l.art = centered(cx, l.card.y + 336 * s, 380 * s, 190 * s);
        l.button = centered(cx, l.card.bottom() - 64 * s, 460 * s, 80 * s);
    } else {
        // Moved up by 40 to make room below. On a 720-high screen the card spans 95 to 545, the
        // bar 573 to 593, and the countdown text that rewarded() draws 607 to 655.
        l.card = centered(cx, cy - 40 * s, 800 * s, 450 * s);
        l.art = l.card;
        l.bar = {l.card.x, l.card.bottom() + 28 * s, l.card.w, 20 * s};
    }
    return l;
}

// Owns the GL objects and the geometry waiting to be drawn. The drawing methods just append to
// `vertices` and `batches`; flush() is the one place that issues draw calls.
struct AdOverlay::Impl {
    bool ready = false;
    GLuint program = 0, vao = 0, vbo = 0;
    GLint u_screen = -1, u_text = -1;
    std::vector<GLuint> pages;
    TextAtlas text{TextAtlas::Options{1024, 2}};
    bool fonts = false;

    // A run of vertices drawn with one call. Page -1 means that it holds no text so far and can
    // still take text from whichever page comes first.
    struct Batch {
        int first = 0, count = 0, page = -1;
    };
    std::vector<Vertex> vertices;
    std::vector<Batch> batches;
    int width = 1, height = 1;
    int calls = 0;

    // GL calls need a current context, so the deletes are skipped when there is none.
    ~Impl() {
        if (!SDL_GL_GetCurrentContext()) return;
        if (!pages.empty()) glDeleteTextures(static_cast<GLsizei>(pages.size()), pages.data());
        if (vbo) glDeleteBuffers(1, &vbo);
        if (vao) glDeleteVertexArrays(1, &vao);
        if (program) glDeleteProgram(program);
    }

    // Appends triangles in painting order and starts a new batch just when the text page has to
    // change. Plain shapes never sample the texture, so they join whatever batch is open. Shape,
    // text on page 0, shape, text on page 1 makes two batches: the first three together, then the
    // last.
    void emit(const Vertex* v, std::size_t n, int page) {
        bool fresh = batches.empty() ||
                     (page >= 0 && batches.back().page >= 0 && batches.back().page != page);
        if (fresh) batches.push_back({static_cast<int>(vertices.size()), 0, -1});
        if (page >= 0) batches.back().page = page;
        vertices.insert(vertices.end(), v, v + n);
        batches.back().count += static_cast<int>(n);
    }

    // Corners must go round the shape, so that p[0] and p[2] are opposite: their midpoint is taken
    // as the centre, and the two triangles share that diagonal.
    void quad(const float (&p)[4][2], const float (&uv)[4][2], Rgba c, float mode, float hx = 0,
              float hy = 0, float radius = 0, int page = -1) {
        float cx = (p[0][0] + p[2][0]) * 0.5f, cy = (p[0][1] + p[2][1]) * 0.5f;
        Vertex v[4];
        for (int i = 0; i < 4; ++i)
            v[i] = {p[i][0], p[i][1],      uv[i][0],     uv[i][1], c.r, c.g,    c.b,
                    c.a,     p[i][0] - cx, p[i][1] - cy, hx,       hy,  radius, mode};
        const Vertex tri[6] = {v[0], v[1], v[2], v[0], v[2], v[3]};
        emit(tri, 6, page);
    }

    // A rounded rect, anti-aliased at its edge (one pixel of margin drawn).
    void rect(const PixelRect& r, Rgba c, float radius = 0) {
        if (r.empty()) return;
        // Half the shorter side is the largest radius that fits. A 74-unit-high button face asked
        // for 40 gets 37, which makes its ends half circles.
        radius = std::clamp(radius, 0.0f, std::min(r.w, r.h) * 0.5f);
        const float m = 1;
        const float p[4][2] = {{r.x - m, r.y - m},
                               {r.right() + m, r.y - m},
                               {r.right() + m, r.bottom() + m},
                               {r.x - m, r.bottom() + m}};
        const float uv[4][2] = {};
        // The quad is a pixel larger on each side, but the half size passed on is the true one, so
        // the shader's fade just outside the edge has pixels to land on.
        quad(p, uv, c, kRounded, r.w * 0.5f, r.h * 0.5f, radius);
    }
    void circle(float x, float y, float radius, Rgba c) {
        rect({x - radius, y - radius, radius * 2, radius * 2}, c, radius);
    }
    // Any four corners, clockwise; flat.
    void poly(const float (&p)[4][2], Rgba c) {
        const float uv[4][2] = {};
        quad(p, uv, c, kFlat);
    }

    // One line per '\n', centred in `box` (or from its left edge).
    void label(std::string_view s, float px, const PixelRect& box, Rgba c, bool bold = true,
               bool left = false) {
        // The negated test refuses NaN along with sizes below 4 pixels. Without fonts, labels are
        // left out and the shapes still draw.
        if (!fonts || box.empty() || !(px >= 4)) return;
        const FontFace face = bold ? FontFace::bold : FontFace::regular;
        const int size = static_cast<int>(std::lround(px));
        // The fit brings back its own pixel size along with the lines, so the steps below use
        // fit.pixel_size and not the size asked for.
        TextAtlas::Fitted fit = text.fit(face, size, s, static_cast<int>(box.w));
        const float skip = static_cast<float>(text.line_skip(face, fit.pixel_size));
        // Centres the block of lines as a whole. Two lines of 30 pixels in a box centred at y 100
        // start at 70 and 100 and end at 130.
        float y = box.center().y - skip * static_cast<float>(fit.lines.size()) * 0.5f;
        for (const auto& line : fit.lines) {
            // A lookup may evict an atlas page, and the before_evict hook then flushes what is
            // pending. Each line's quad is therefore added before the next lookup, while its atlas
            // position still holds. A line that gets no entry is left blank but keeps its height.
            auto e = text.find_or_add(face, fit.pixel_size, line.text);
            if (e) {
                float w = static_cast<float>(e->width), h = static_cast<float>(e->height);
                // Whole-pixel positions keep atlas texels lined up with screen pixels; in between,
                // the glyphs would blur.
                float x = std::floor(left ? box.x : box.center().x - w * 0.5f);
                float top = std::floor(y + (skip - h) * 0.5f);
                const float ps = static_cast<float>(text.page_size());
                float u0 = static_cast<float>(e->x) / ps, v0 = static_cast<float>(e->y) / ps;
                float u1 = u0 + w / ps, v1 = v0 + h / ps;
                const float p[4][2] = {{x, top}, {x + w, top}, {x + w, top + h}, {x, top + h}};
                const float uv[4][2] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
                quad(p, uv, c, kText, 0, 0, 0, e->page);
            }
            y += skip;
        }
    }

    // Draws what has been built so far.
    void flush() {
        // Has to come before drawing, since new glyphs may have been added to the atlas since the
        // last flush, and `pages` supplies the textures bound below.
        gl::upload_text_pages(text, pages, GL_TEXTURE0);
        if (vertices.empty()) {
            batches.clear();
            return;
        }
        glUseProgram(program);
        glUniform2f(u_screen, static_cast<float>(width), static_cast<float>(height));
        glUniform1i(u_text, 0);
        glBindVertexArray(vao);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)),
                     vertices.data(), GL_STREAM_DRAW);
        glActiveTexture(GL_TEXTURE0);
        for (const Batch& b : batches) {
            if (b.count == 0) continue;
            // A batch without text leaves the bound texture alone, as its fragments do not read
            // it.
            if (b.page >= 0 && b.page < static_cast<int>(pages.size()))
                glBindTexture(GL_TEXTURE_2D, pages[b.page]);
            glDrawArrays(GL_TRIANGLES, b.first, b.count);
            ++calls;
        }
        // Emptied so that flush() can run several times within a frame, as happens when the atlas
        // evicts a page. `calls` keeps adding up until draw() resets it.
        vertices.clear();
        batches.clear();
    }

    // A dump truck in `r`, driven `drive` (0..1) of the way across it.
    void truck(const PixelRect& r, float drive = -1) {
        // A negative `drive` centres the truck. Otherwise it touches the left end of `r` at 0 and
        // the right end at 1. In the rewarded advert `r` is 496 x 170 units and the truck 306
        // wide, so it travels 190.
        float w = r.h * 1.8f, h = r.h;
        float x0 = drive < 0 ? r.center().x - w * 0.5f : r.x + (r.w - w) * drive;
        float y0 = r.y;
        // X and Y turn fractions of the truck's box into pixels, so the shapes below hold at any
        // size.
        auto X = [&](float u) { return x0 + u * w; };
        auto Y = [&](float v) { return y0 + v * h; };
        const float bed[4][2] = {
            {X(0.04f), Y(0.20f)}, {X(0.62f), Y(0.26f)}, {X(0.58f), Y(0.64f)}, {X(0.12f), Y(0.64f)}};
        poly(bed, kYellowDark);
        const float face[4][2] = {
            {X(0.08f), Y(0.25f)}, {X(0.58f), Y(0.30f)}, {X(0.55f), Y(0.60f)}, {X(0.14f), Y(0.60f)}};
        poly(face, kYellow);
        rect({X(0.06f), Y(0.62f), w * 0.88f, h * 0.12f}, kSteel, h * 0.03f);
        rect({X(0.64f), Y(0.28f), w * 0.28f, h * 0.38f}, kYellow, h * 0.06f);
        rect({X(0.70f), Y(0.34f), w * 0.16f, h * 0.14f}, kGlass, h * 0.03f);
        for (float u : {0.22f, 0.44f, 0.80f}) {
            circle(X(u), Y(0.80f), h * 0.13f, kSteel);
            circle(X(u), Y(0.80f), h * 0.055f, kGrey);
        }
    }

    // The machines of the house advert, each filling `r` (about 2:1).
    void machine(Drawing d, const PixelRect& r) {
        // Width is held to 1.9 times the height so that the drawing keeps its proportions. The
        // interstitial passes 380 x 182 units, which gives a machine about 346 wide, centred.
        float h = r.h, w = std::min(r.w, h * 1.9f);
        float x0 = r.center().x - w * 0.5f, y0 = r.y;
        auto X = [&](float u) { return x0 + u * w; };
        auto Y = [&](float v) { return y0 + v * h; };
        auto wheel = [&](float u, float v, float radius) {
            circle(X(u), Y(v), h * radius, kSteel);
            circle(X(u), Y(v), h * radius * 0.42f, kGrey);
        };
        // Depth testing is off, so the order of calls decides what covers what: the loader's body
        // hides the upper end of its arm, and wheels go on last.
        switch (d) {
            case Drawing::cement_truck: {
                rect({X(0.04f), Y(0.62f), w * 0.90f, h * 0.12f}, kSteel, h * 0.03f);
                // The drum, tilted up at its back, with its spiral bands.
                const float drum[4][2] = {{X(0.04f), Y(0.30f)},
                                          {X(0.56f), Y(0.16f)},
                                          {X(0.60f), Y(0.58f)},
                                          {X(0.08f), Y(0.62f)}};
                poly(drum, kGrey);
                for (float u : {0.16f, 0.30f, 0.44f}) {
                    // The drum's top edge rises 0.14 over 0.52 of the width, about 0.27 per unit,
                    // and the bands follow that slope. At u 0.30 the edge is at 0.23 and the band
                    // starts at 0.20, standing out by 0.03 like its neighbours.
                    const float band[4][2] = {{X(u), Y(0.27f - (u - 0.04f) * 0.27f)},
                                              {X(u + 0.05f), Y(0.26f - (u - 0.04f) * 0.27f)},
                                              {X(u + 0.02f), Y(0.61f)},
                                              {X(u - 0.03f), Y(0.61f)}};
                    poly(band, kYellowDark);
                }
                rect({X(0.00f), Y(0.44f), w * 0.08f, h * 0.06f}, kSteel, h * 0.02f);
                rect({X(0.64f), Y(0.24f), w * 0.28f, h * 0.42f}, kYellow, h * 0.06f);
                rect({X(0.70f), Y(0.30f), w * 0.16f, h * 0.15f}, kGlass, h * 0.03f);
                for (float u : {0.18f, 0.38f, 0.80f}) wheel(u, 0.80f, 0.13f);
                break;
            }
            case Drawing::roller: {
                // Front drum under a yoke, body and cab over the rear wheel.
                rect({X(0.08f), Y(0.30f), w * 0.30f, h * 0.10f}, kYellowDark, h * 0.03f);
                circle(X(0.22f), Y(0.64f), h * 0.30f, kSteel);
                circle(X(0.22f), Y(0.64f), h * 0.22f, kGrey);
                circle(X(0.22f), Y(0.64f), h * 0.06f, kSteel);
                rect({X(0.34f), Y(0.40f), w * 0.56f, h * 0.32f}, kYellow, h * 0.06f);
                rect({X(0.52f), Y(0.04f), w * 0.30f, h * 0.05f}, kSteel, h * 0.02f);
                rect({X(0.54f), Y(0.08f), w * 0.04f, h * 0.34f}, kSteel);
                rect({X(0.76f), Y(0.08f), w * 0.04f, h * 0.34f}, kSteel);
                rect({X(0.58f), Y(0.14f), w * 0.18f, h * 0.24f}, kGlass, h * 0.03f);
                wheel(0.76f, 0.76f, 0.22f);
                break;
            }
            case Drawing::loader: {
                // Arm from the body down to the bucket on the ground.
                const float arm[4][2] = {{X(0.40f), Y(0.36f)},
                                         {X(0.46f), Y(0.44f)},
                                         {X(0.18f), Y(0.66f)},
                                         {X(0.14f), Y(0.58f)}};
                poly(arm, kYellowDark);
                const float bucket[4][2] = {{X(0.00f), Y(0.50f)},
                                            {X(0.20f), Y(0.54f)},
                                            {X(0.18f), Y(0.86f)},
                                            {X(0.02f), Y(0.84f)}};
                poly(bucket, kSteel);
                rect({X(0.34f), Y(0.40f), w * 0.60f, h * 0.32f}, kYellow, h * 0.06f);
                rect({X(0.46f), Y(0.04f), w * 0.26f, h * 0.40f}, kYellow, h * 0.05f);
                rect({X(0.50f), Y(0.10f), w * 0.18f, h * 0.22f}, kGlass, h * 0.03f);
                wheel(0.46f, 0.78f, 0.20f);
                wheel(0.82f, 0.78f, 0.20f);
                break;
            }
        }
    }

    void interstitial(const AdView& v, const AdLayout& l) {
        const float s = l.scale;
        const AdMachine& m = machine_shown();
        rect(l.backdrop, kBackdrop);
        rect(l.card, kCard, 36 * s);
        PixelRect band{l.card.x, l.card.y, l.card.w, 120 * s};
        rect(band, kYellow, 36 * s);
        // Squares off the lower half of the yellow band, which is rounded on all corners by the
        // line before. The 36-unit radius lies well inside these 60 units, so just the top corners
        // stay round, matching the card.
        rect({band.x, band.y + 60 * s, band.w, 60 * s}, kYellow);
        label("SITEWORK", 64 * s, band, kInk);
        PixelRect tag{l.card.x + 24 * s, band.bottom() + 16 * s, 56 * s, 30 * s};
        rect(tag, kGrey, 8 * s);
        label("AD", 18 * s, tag, kWhite);
        label(m.name, 42 * s,
              {l.card.x + 96 * s, band.bottom() + 8 * s, l.card.w - 192 * s, 54 * s}, kInk);
        label(m.line, 26 * s,
              {l.card.x + 40 * s, band.bottom() + 62 * s, l.card.w - 80 * s, 36 * s}, kSoftInk,
              false);
        rect({l.art.x - 50 * s, l.art.bottom() - 12 * s, l.art.w + 100 * s, 14 * s}, kDirt, 7 * s);
        machine(m.drawing, {l.art.x, l.art.y, l.art.w, l.art.h - 8 * s});
        // The button works once the advert can be closed; greyed until then.
        const bool on = v.can_close;
        rect(l.button, on ? kYellowDark : kGrey, 40 * s);
        // The face is 6 units shorter than the shape under it, which leaves a darker rim along the
        // bottom.
        rect({l.button.x, l.button.y, l.button.w, l.button.h - 6 * s},
             on ? kYellow : Rgba{0.78f, 0.79f, 0.80f}, 40 * s);
        label("SEE IT IN THE STORE", 28 * s, l.button, on ? kInk : kSoftInk);
        close_button(v, l);
    }

    void notice(const AdLayout& l, const std::string& text) {
        const float s = l.scale;
        rect({l.notice.x, l.notice.y + 4 * s, l.notice.w, l.notice.h}, {0, 0, 0, 0.35f},
             l.notice.h * 0.5f);
        rect(l.notice, {0.114f, 0.153f, 0.192f, 0.96f}, l.notice.h * 0.5f);
        label(text, 30 * s, {l.notice.x + 32 * s, l.notice.y, l.notice.w - 64 * s, l.notice.h},
              kWhite);
    }

    void rewarded(const AdView& v, const AdLayout& l) {
        const float s = l.scale;
        rect(l.backdrop, kBackdrop);
        rect(l.card, kSky, 24 * s);
        PixelRect ground{l.card.x, l.card.y + l.card.h * 0.72f, l.card.w, l.card.h * 0.28f};
        rect(ground, kDirt, 24 * s);
        // Covers the ground's rounded top corners: their radius is 24 and this strip is 30 high.
        // The bottom corners stay round to match the card.
        rect({ground.x, ground.y, ground.w, 30 * s}, kDirt);
        circle(l.card.right() - 110 * s, l.card.y + 90 * s, 46 * s, {1.0f, 0.93f, 0.55f});
        const float pile[4][2] = {{l.card.right() - 250 * s, ground.y},
                                  {l.card.right() - 170 * s, ground.y - 80 * s},
                                  {l.card.right() - 120 * s, ground.y - 80 * s},
                                  {l.card.right() - 40 * s, ground.y}};
        poly(pile, {0.62f, 0.47f, 0.28f});
        truck({l.card.x + 30 * s, ground.y - 150 * s, l.card.w * 0.62f, 170 * s}, v.progress());
        label("Watch to the end to earn your reward", 26 * s,
              {l.card.x, l.card.y - 64 * s, l.card.w, 50 * s}, kWhite, false);
        rect(l.bar, {1, 1, 1, 0.22f}, l.bar.h * 0.5f);
        PixelRect fill = l.bar;
        // Never narrower than the bar is high, so the fill starts as a full disc. On a bar of 800
        // x 20 units, 1% would be 8 wide and is raised to 20; 5% is 40 and stays.
        fill.w = std::max(l.bar.h, l.bar.w * v.progress());
        rect(fill, kYellow, l.bar.h * 0.5f);
        int left = v.seconds_left();
        std::string line = left > 0 ? "Reward in " + std::to_string(left) + " s" : "Reward earned";
        label(line, 30 * s, {l.bar.x, l.bar.bottom() + 14 * s, l.bar.w, 48 * s}, kWhite);
        close_button(v, l);
    }

    // Drawn by both kinds of advert: a cross once it can be closed, the seconds left until then.
    // The second disc is inset by 5 units, which leaves the first showing as a ring.
    void close_button(const AdView& v, const AdLayout& l) {
        const float s = l.scale;
        bool on = v.can_close;
        rect(l.close, on ? kWhite : kGrey, l.close.w * 0.5f);
        rect({l.close.x + 5 * s, l.close.y + 5 * s, l.close.w - 10 * s, l.close.h - 10 * s},
             on ? kInk : Rgba{0.35f, 0.38f, 0.41f}, l.close.w * 0.5f);
        if (on) {
            // A cross of two bars.
            const float c = l.close.center().x, m = l.close.center().y;
            const float a = 15 * s, t = 3.5f * s;
            // A bar along the diagonal: the ends lie `a` from the centre on both axes, and each is
            // widened by `t` across the diagonal. With t at 3.5 units the bar is about 9.9 thick.
            // d2 is its mirror image.
            const float d1[4][2] = {{c - a - t, m - a + t},
                                    {c - a + t, m - a - t},
                                    {c + a + t, m + a - t},
                                    {c + a - t, m + a + t}};
            const float d2[4][2] = {{c + a - t, m - a - t},
                                    {c + a + t, m - a + t},
                                    {c - a + t, m + a + t},
                                    {c - a - t, m + a - t}};
            poly(d1, kWhite);
            poly(d2, kWhite);
        } else {
            label(std::to_string(v.seconds_left()), 34 * s, l.close, kWhite);
        }
    }

    void banner(const AdLayout& l) {
        const float s = l.scale;
        rect(l.banner, kYellow);
        rect({l.banner.x, l.banner.bottom() - 4 * s, l.banner.w, 4 * s}, kYellowDark);
        PixelRect tag{l.banner.x + 16 * s, l.banner.y + 17 * s, 48 * s, 26 * s};
        rect(tag, kInk, 6 * s);
        label("AD", 16 * s, tag, kYellow);
        label("SITEWORK  ·  Build it your way, play free", 26 * s,
              {tag.right() + 16 * s, l.banner.y, l.banner.w - tag.w - 48 * s, l.banner.h - 4 * s},
              kInk, true, true);
    }
};

AdOverlay::AdOverlay() : impl_(std::make_unique<Impl>()) {}
AdOverlay::~AdOverlay() {
    // Undoes the set_visible(true) from init(); an overlay that never became ready leaves the flag
    // as it was.
    if (impl_->ready) ads().set_visible(false);
}

// Needs a current GL context. On failure `ready` stays false and ads() is not told that there is
// an overlay; objects already made are left for the destructor of Impl.
bool AdOverlay::init() {
    Impl& i = *impl_;
    i.program = gl::make_program("ads", kVertexShader, kFragmentShader);
    if (!i.program) {
        log::error("ads: the advert overlay did not start; adverts stay scripted");
        return false;
    }
    i.u_screen = glGetUniformLocation(i.program, "u_screen");
    i.u_text = glGetUniformLocation(i.program, "u_text");
    glGenVertexArrays(1, &i.vao);
    glGenBuffers(1, &i.vbo);
    // The vertex array remembers the buffer bound when each attribute is described, so both have
    // to be bound before the attr calls.
    glBindVertexArray(i.vao);
    glBindBuffer(GL_ARRAY_BUFFER, i.vbo);
    const GLsizei stride = sizeof(Vertex);
    auto attr = [&](GLuint loc, int n, std::size_t offset) {
        glEnableVertexAttribArray(loc);
        glVertexAttribPointer(loc, n, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(offset));
    };
    attr(0, 2, offsetof(Vertex, x));
    attr(1, 2, offsetof(Vertex, u));
    attr(2, 4, offsetof(Vertex, r));
    attr(3, 2, offsetof(Vertex, lx));
    // Reads hx, hy, radius and mode as a single vec4, the a_shape of the shader.
    attr(4, 4, offsetof(Vertex, hx));
    glBindVertexArray(0);
    if (!gl::check("ads init")) {
        log::error("ads: the advert overlay's GL objects could not be made; adverts stay scripted");
        return false;
    }
    i.fonts = i.text.load_fonts();
    // Quads already built point at glyphs on the page about to go, so they are drawn first. The
    // captured Impl owns the atlas, so the reference lasts as long as the hook can be called.
    i.text.before_evict = [&i](int) { i.flush(); };
    i.ready = true;
    // Comes last, once everything needed for drawing exists.
    ads().set_visible(true);
    return true;
}

void AdOverlay::draw(int width, int height) {
    draw_calls_ = 0;
    Impl& i = *impl_;
    AdView v = ads().view();
    // Resets the UI's event state once, when an advert is first seen. pointer() makes the same
    // check on the same flag, so whichever runs first does it and the other does not repeat it.
    if (v.kind != AdKind::none && !was_up_) event_system().reset();
    was_up_ = v.kind != AdKind::none;
    const std::string note = ads().notice();
    if (!i.ready || (v.kind == AdKind::none && !ads().banner_visible() && note.empty())) return;
    // At least 1, because the vertex shader divides by the screen size.
    i.width = std::max(width, 1);
    i.height = std::max(height, 1);
    i.calls = 0;
    // Layout in framebuffer pixels: the UI's pixels scaled to them.
    const float kx = screen().width() > 0 ? static_cast<float>(width) / screen().width() : 1;
    const float ky = screen().height() > 0 ? static_cast<float>(height) / screen().height() : 1;
    PixelRect safe = screen().safe_area();
    // With a UI of 1280 x 720 on a framebuffer of 2560 x 1440 both factors are 2, and a safe-area
    // inset of 40 becomes 80.
    safe = {safe.x * kx, safe.y * ky, safe.w * kx, safe.h * ky};
    AdLayout l = ad_layout(v, ads().banner_visible(), static_cast<float>(width),
                           static_cast<float>(height), safe, !note.empty());

    // Remembers the four switches changed below so that they can be put back after drawing.
    const bool depth = glIsEnabled(GL_DEPTH_TEST), cull = glIsEnabled(GL_CULL_FACE),
               scissor = glIsEnabled(GL_SCISSOR_TEST), blend = glIsEnabled(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_BLEND);
    // Source factor GL_ONE, because the shader has already multiplied the colour by its alpha.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

    // The banner gives way to a full-screen advert, while a notice is drawn last and so lies on
    // top of either.
    if (!l.banner.empty() && v.kind == AdKind::none) i.banner(l);
    if (v.kind == AdKind::interstitial) i.interstitial(v, l);
    if (v.kind == AdKind::rewarded) i.rewarded(v, l);
    if (!l.notice.empty()) i.notice(l, note);
    // Has to run before the switches are restored: the calls above just collected geometry.
    i.flush();
    gl::check("ads draw");

    if (depth) glEnable(GL_DEPTH_TEST);
    if (cull) glEnable(GL_CULL_FACE);
    if (scissor) glEnable(GL_SCISSOR_TEST);
    if (!blend) glDisable(GL_BLEND);
    draw_calls_ = i.calls;
}

// Sums up the state that the picture depends on, so that two frames can be compared without
// drawing them. Whatever newly affects the drawing has to be added here too, or its change would
// not alter the value.
std::uint64_t AdOverlay::fingerprint() const {
    const AdView v = ads().view();
    Fingerprint f;
    f.add(impl_->ready);
    f.add(v.kind);
    f.add(ads().banner_visible());
    f.add(std::string_view(ads().notice()));
    // An advert up counts down and animates: every frame differs.
    if (v.kind != AdKind::none) {
        f.add(v.elapsed);
        f.add(v.duration);
        f.add(v.can_close);
    }
    const PixelRect safe = screen().safe_area();
    f.add(safe.x);
    f.add(safe.y);
    f.add(safe.w);
    f.add(safe.h);
    f.add(screen().width());
    f.add(screen().height());
    return f.value();
}

// Takes UI pixels and a phase: 0 down, 1 move, 2 up. Returns true when the event is used up here
// and should not reach the game.
bool AdOverlay::pointer(int id, float x, float y, int phase) {
    AdView v = ads().view();
    if (v.kind != AdKind::none && !was_up_) event_system().reset();
    was_up_ = v.kind != AdKind::none;
    AdLayout l = ad_layout(v, ads().banner_visible(), static_cast<float>(screen().width()),
                           static_cast<float>(screen().height()), screen().safe_area());
    // With no advert up, a press still remembered is dropped, and the one thing taken is a down on
    // the banner; moves and ups go through.
    if (v.kind == AdKind::none) {
        pressing_ = -1;
        return phase == 0 && l.banner.contains({x, y});
    }
    const bool on_close = l.close.contains({x, y});
    const bool on_button = l.button.contains({x, y});
    if (phase == 0) {
        // A press counts just when it begins on a control while the advert can be closed. Pressing
        // during the countdown and letting go after it does nothing.
        if ((on_close || on_button) && v.can_close) {
            pressing_ = id;
            pressing_button_ = on_button;
        }
        return true;
    }
    if (phase == 1) return true;
    // Acts on release, and just when the same finger is still on the control where it went down;
    // sliding off before letting go cancels. If a second finger presses a control meanwhile, it
    // replaces the first.
    if (id == pressing_) {
        if (pressing_button_ && on_button)
            ads().press_advert_button(advert_machine());
        else if (!pressing_button_ && on_close)
            ads().close_advert();
        pressing_ = -1;
    }
    // Ups go on, so the input layer lets go of fingers held before the advert.
    return false;
}

// Sorts SDL events into pointer() calls and returns true for those the rest of the program should
// not see.
bool AdOverlay::handle_event(const SDL_Event& e) {
    // Scales window coordinates to UI pixels: in a window 640 wide with a UI of 1280, x 100
    // becomes 200. If the window is not found, the values stay as they are.
    auto to_ui = [](Uint32 window_id, float x, float y) {
        int ww = 0, wh = 0;
        if (SDL_Window* w = SDL_GetWindowFromID(window_id)) SDL_GetWindowSize(w, &ww, &wh);
        if (ww > 0 && wh > 0) {
            x *= static_cast<float>(screen().width()) / static_cast<float>(ww);
            y *= static_cast<float>(screen().height()) / static_cast<float>(wh);
        }
        return std::pair{x, y};
    };
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            // SDL can also send a touch as a mouse event. The finger event is the one handled, so
            // this copy is swallowed while an advert is up and passed on otherwise.
            if (e.button.which == SDL_TOUCH_MOUSEID) return ads().advert_up();
            auto [x, y] = to_ui(e.button.windowID, static_cast<float>(e.button.x),
                                static_cast<float>(e.button.y));
            // Other buttons cannot press the advert: their downs are swallowed while it is up, and
            // their ups go on, as in pointer().
            if (e.button.button != SDL_BUTTON_LEFT)
                return ads().advert_up() && e.type == SDL_MOUSEBUTTONDOWN;
            return pointer(EventSystem::kMouse, x, y, e.type == SDL_MOUSEBUTTONDOWN ? 0 : 2);
        }
        case SDL_MOUSEMOTION: {
            if (e.motion.which == SDL_TOUCH_MOUSEID) return ads().advert_up();
            auto [x, y] = to_ui(e.motion.windowID, static_cast<float>(e.motion.x),
                                static_cast<float>(e.motion.y));
            return pointer(EventSystem::kMouse, x, y, 1);
        }
        case SDL_MOUSEWHEEL:
            return ads().advert_up();
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // The reverse case, a touch event that SDL made from the mouse.
            if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) return ads().advert_up();
            // Keeps the low 16 bits and adds 1, so finger ids run from 1 to 65536. They cannot
            // equal -1, which in `pressing_` means no press.
            const int id = 1 + static_cast<int>(e.tfinger.fingerId & 0xffff);
            const int phase = e.type == SDL_FINGERDOWN ? 0 : e.type == SDL_FINGERMOTION ? 1 : 2;
            // SDL gives finger positions as fractions of the window, so the window's size is not
            // needed: 0.5 on a UI 1280 wide is 640.
            return pointer(id, e.tfinger.x * static_cast<float>(screen().width()),
                           e.tfinger.y * static_cast<float>(screen().height()), phase);
        }
        case SDL_KEYDOWN:
            // Escape and the Android back key ask to close the advert. A held key's repeats are
            // swallowed without asking again, and other keys go on to the game.
            if (!ads().advert_up()) return false;
            if (e.key.keysym.sym != SDLK_ESCAPE && e.key.keysym.sym != SDLK_AC_BACK) return false;
            if (!e.key.repeat) ads().close_advert();
            return true;
        default:
            return false;
    }
}

}  // namespace sw
