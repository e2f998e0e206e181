/*
 * Draws a world's UI with OpenGL by turning each item into coloured triangles, gathering them in
 * batches and sending those to the GPU together. draw() sets the GL state and walks the items;
 * images, text and particles become vertices that emit() adds to the current batch or to a new
 * one, and flush() uploads pending atlas pixels before it draws. The icon and text atlases call
 * flush() back before they reuse space, so queued vertices are drawn while their texels still
 * exist. init() must succeed first, with a GL context current; until then draw() draws nothing.
 */
#include "platform/backend/ui_renderer.hpp"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <exception>
#include <numbers>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <glm/vec2.hpp>

#include "platform/backend/gl_util.hpp"
#include "platform/backend/icons.hpp"
#include "platform/backend/text_atlas.hpp"
#include "platform/core/log.hpp"
#include "platform/core/world.hpp"
#include "platform/render/effects.hpp"
#include "platform/ui/ui.hpp"

namespace sw {

namespace {

using glm::vec2;

// Compared with the unscaled font size, so resizing the window does not switch a text between
// regular and bold.
constexpr int kBoldFrom = 24;  // canvas units of font size
constexpr float kPressedGain = 0.72f;
constexpr float kDisabledGrey = 0.6f;
constexpr float kDisabledAlpha = 0.5f;
// Bounds both the set of warnings already given and the list of cut texts, so neither grows
// without limit.
constexpr std::size_t kMaxWarnings = 256;

// The values travel as floats in Vertex::mode, and the fragment shader tells them apart at 0.5,
// 1.5 and 2.5. Renumbering them means changing those thresholds too.
enum Mode { kFlat = 0, kIcon = 1, kText = 2, kPanel = 3 };

// One corner of a triangle, laid out as plain floats that init() describes to GL group by group
// with offsetof. A group such as hx, hy, radius, border is read as one vec4, so its members must
// stay adjacent and in this order. Modes other than panel leave the shape and style fields at
// zero.
struct Vertex {
    float x, y;        // pixels, top-left origin
    float u, v;        // texture
    float r, g, b, a;  // straight alpha
    float lx, ly;      // from the panel's centre, pixels
    float hx, hy, radius, border;
    float lip, top, bottom, edge;
    float mode;
};

// The rectangle an item may draw in. GL counts y from the bottom, unlike the rest of the layout
// here. Equality decides in emit() whether two items can share a batch.
struct Scissor {
    bool on = false;
    int x = 0, y = 0, w = 0, h = 0;  // GL window coordinates
    friend bool operator==(const Scissor&, const Scissor&) = default;
};

// A run of vertices drawn by one glDrawArrays call: first and count index Impl::vertices, so both
// lists must be cleared together.
struct Batch {
    int first = 0, count = 0;
    int page = -1;  // text page sampled, -1 none yet
    Scissor scissor;
    bool flat = false;  // plain colour only: the plain program
};

// Maps pixels with a top-left origin to clip space, flipping y: on a 1280x720 target the point
// (320, 180) becomes (-0.5, 0.5). Both programs use it, so one vertex array serves them. The
// locations must match the attrib() calls in init(). The flat outputs are equal at all corners of
// a shape and need no interpolation.
const char* const kVertexShader = R"(
layout(location = 0) in vec2 a_pos;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
layout(location = 3) in vec2 a_local;
layout(location = 4) in vec4 a_shape;
layout(location = 5) in vec4 a_style;
layout(location = 6) in float a_mode;
uniform vec2 u_screen;
out vec2 v_uv;
out vec4 v_color;
out vec2 v_local;
flat out vec4 v_shape;
flat out vec4 v_style;
flat out float v_mode;
void main() {
    v_uv = a_uv;
    v_color = a_color;
    v_local = a_local;
    v_shape = a_shape;
    v_style = a_style;
    v_mode = a_mode;
    gl_Position = vec4(a_pos.x / u_screen.x * 2.0 - 1.0, 1.0 - a_pos.y / u_screen.y * 2.0, 0.0, 1.0);
}
)";

// Colours come in straight and leave premultiplied (blend: one,
// one-minus-source-alpha), which icons are stored in too.
const char* const kFragmentShader = R"(
in vec2 v_uv;
in vec4 v_color;
in vec2 v_local;
flat in vec4 v_shape;  // half width, half height, corner radius, border (pixels)
flat in vec4 v_style;  // lip (pixels), top gain, bottom gain, edge gain
flat in float v_mode;
uniform sampler2D u_icons;
uniform sampler2D u_text;
out vec4 frag;

float rounded_box(vec2 p, vec2 half_size, float r) {
    vec2 q = abs(p) - half_size + vec2(r);
    return min(max(q.x, q.y), 0.0) + length(max(q, vec2(0.0))) - r;
}

void main() {
    vec4 c = v_color;
    if (v_mode > 2.5) {
        vec2 hs = v_shape.xy;
        float r = v_shape.z;
        float lip = v_style.x;
        float d = rounded_box(v_local, hs, r);
        // The face is the shape less the lip along its bottom, inset by the border.
        float face_d = rounded_box(v_local + vec2(0.0, lip * 0.5), vec2(hs.x, hs.y - lip * 0.5), r);
        float face = clamp(0.5 - (face_d + v_shape.w), 0.0, 1.0);
        float t = clamp(v_local.y / hs.y * 0.5 + 0.5, 0.0, 1.0);
        vec3 rgb = mix(c.rgb * v_style.w, c.rgb * mix(v_style.y, v_style.z, t), face);
        float a = c.a * clamp(0.5 - d, 0.0, 1.0);
        frag = vec4(min(rgb, vec3(1.0)) * a, a);
    } else if (v_mode > 1.5) {
        float a = c.a * texture(u_text, v_uv).r;
        frag = vec4(c.rgb * a, a);
    } else if (v_mode > 0.5) {
        frag = texture(u_icons, v_uv) * vec4(c.rgb * c.a, c.a);
    } else {
        frag = vec4(c.rgb * c.a, c.a);
    }
}
)";

// Plain rects: a software renderer runs every branch of the full shader for
// every pixel, so they get one that does nothing else.
const char* const kFlatFragmentShader = R"(
in vec4 v_color;
out vec4 frag;
void main() {
    frag = vec4(v_color.rgb * v_color.a, v_color.a);
}
)";

float unit(float v) {
    return v >= 0.0f ? std::min(v, 1.0f) : 0.0f;  // NaN goes to 0
}

Color sanitized(const Color& c) {
    return {unit(c.r), unit(c.g), unit(c.b), unit(c.a)};
}

// Guards the rounding and vertex arithmetic: one NaN or infinite side makes the whole rect
// unusable.
bool finite(const PixelRect& r) {
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.w) && std::isfinite(r.h);
}

// Where a ray from the centre of the square [-1, 1]^2 at angle a (y down)
// leaves it.
vec2 square_edge(float a) {
    // Dividing by the larger component pushes the direction out to the square: at 45 degrees
    // (0.707, 0.707) becomes (1, 1). The divisor cannot be zero, since a sine and a cosine never
    // vanish together.
    vec2 d{std::cos(a), std::sin(a)};
    return d / std::max(std::abs(d.x), std::abs(d.y));
}

// Triangles covering the filled part of a rect, in its unit coordinates
// ((0,0) top-left, (1,1) bottom-right).
void fill_shape(const Image& img, std::vector<vec2>& out) {
    auto quad = [&](float x0, float x1) {
        out.insert(out.end(), {{x0, 0}, {x1, 0}, {x1, 1}, {x0, 0}, {x1, 1}, {x0, 1}});
    };
    // The early returns run from full to empty, and the negated test also catches NaN, so an
    // unusable amount gives no triangles.
    const float amount = img.fill_amount();
    if (img.fill_method == FillMethod::none || amount >= 1.0f) return quad(0, 1);
    if (!(amount > 0.0f)) return;
    if (img.fill_method == FillMethod::horizontal) {
        // Origin 1 fills from the right: an amount of 0.25 covers x from 0.75 to 1. Any other
        // origin fills from the left.
        if (img.fill_origin() == 1) return quad(1 - amount, 1);
        return quad(0, amount);
    }
    // Radial: a fan from the centre through the rect's edge, corner by corner.
    constexpr float pi = std::numbers::pi_v<float>;
    constexpr float quarter = pi / 2;
    // Indexed by fill_origin(), which must be 0 to 3 here. With y down, a quarter turn points at
    // the bottom edge.
    static constexpr float kStart[4] = {quarter, 0, -quarter, pi};  // bottom, right, top, left
    const float a0 = kStart[img.fill_origin()];
    const float dir = img.fill_clockwise ? 1.0f : -1.0f;  // y down: growing angles turn clockwise
    const float a1 = a0 + dir * amount * 2 * pi;
    std::vector<vec2> rim{square_edge(a0)};
    // Corners sit at pi/4 + k * pi/2.
    float k =
        dir > 0 ? std::floor((a0 - pi / 4) / quarter) + 1 : std::ceil((a0 - pi / 4) / quarter) - 1;
    // k is the first corner strictly past the start in the turning direction. A clockwise quarter
    // from the bottom runs from pi/2 to pi: k starts at 1, the corner at 3pi/4 is added, and the
    // next at 5pi/4 ends the loop. The rim is then bottom middle, bottom-left corner, left middle,
    // which makes two triangles. Without the corners the fan would cut straight across them.
    for (;; k += dir) {
        float corner = pi / 4 + k * quarter;
        if (dir > 0 ? corner >= a1 : corner <= a1) break;
        rim.push_back(square_edge(corner));
    }
    rim.push_back(square_edge(a1));
    auto to_unit = [](vec2 p) { return p * 0.5f + vec2(0.5f); };
    for (std::size_t i = 0; i + 1 < rim.size(); ++i)
        out.insert(out.end(), {vec2(0.5f), to_unit(rim[i]), to_unit(rim[i + 1])});
}

}  // namespace

// Holds the GL objects, both atlases and the geometry queued for the next flush. The atlas
// callbacks set in init() capture this, so an Impl must stay at one address once initialized.
struct UiRenderer::Impl {
    explicit Impl(TextAtlas::Options options) : text(options) {}

    bool ready = false;
    GLuint program = 0, flat_program = 0, vao = 0, vbo = 0, icon_texture = 0, empty_texture = 0;
    GLint u_screen = -1, u_flat_screen = -1;
    std::vector<GLuint> pages;  // text page textures
    icons::IconAtlas icons;
    TextAtlas text;
    bool fonts = false;

    std::vector<Vertex> vertices;
    std::vector<Batch> batches;
    std::vector<vec2> shape;  // of one image, reused
    std::vector<Vertex> scratch;
    // Set by draw_item() and copied by emit() into each batch, so it must be right before anything
    // of the item is emitted.
    Scissor scissor;  // of the item being drawn
    int fb_width = 0, fb_height = 0;
    vec2 to_fb{1.0f};  // model pixels -> framebuffer pixels
    int draw_calls = 0, triangles = 0;
    std::unordered_set<std::string> warned;
    // Texts that did not fit their box, refilled by each draw.
    std::vector<CutText> cut;  // of the last draw

    ~Impl() { release(); }

    void release() {
        // Without a current context the names are gone with it anyway.
        if (SDL_GL_GetCurrentContext()) {
            if (program) glDeleteProgram(program);
            if (flat_program) glDeleteProgram(flat_program);
            if (vbo) glDeleteBuffers(1, &vbo);
            if (vao) glDeleteVertexArrays(1, &vao);
            if (icon_texture) glDeleteTextures(1, &icon_texture);
            if (empty_texture) glDeleteTextures(1, &empty_texture);
            if (!pages.empty()) glDeleteTextures(static_cast<GLsizei>(pages.size()), pages.data());
        }
        // Zeroed names make a second release() delete nothing, so the destructor can follow a
        // failed init() that already released.
        program = flat_program = vbo = vao = icon_texture = empty_texture = 0;
        pages.clear();
        ready = false;
    }

    // The key identifies the problem and the message describes it, so a fault that recurs every
    // frame is logged once. Once the set is full, new problems go unlogged.
    void warn_once(const std::string& key, const std::string& message) {
        if (warned.size() >= kMaxWarnings || !warned.insert(key).second) return;
        log::warning(message);
    }

    bool init();
    void draw(const World& world, int width, int height);
    void draw_item(const UiItem& item);
    void draw_image(const SceneObject& o, const Image& img, PixelRect r, vec2 scale, Color c);
    void draw_text(const SceneObject& o, const Text& t, PixelRect r, vec2 scale);
    void draw_particles(const SceneObject& o, const ParticleSystem& ps, PixelRect r, vec2 scale);
    void emit(const Vertex* v, std::size_t n, int page, bool flat = false);
    void flush();
};

bool UiRenderer::Impl::init() {
    // Repeated calls cost nothing after a success, and the GL objects are not made twice.
    if (ready) return true;
    if (!SDL_GL_GetCurrentContext()) {
        log::error("ui: no GL context is current; the UI is not drawn");
        return false;
    }
    const int version = gl::version();
    // Versions are major times ten plus minor, so 33 means 3.3; the message below splits them the
    // same way.
    if (version < (gl::desktop() ? 33 : 30)) {
        log::error(std::string("ui: needs OpenGL ES 3.0 or OpenGL 3.3, the context has ") +
                   (gl::desktop() ? "OpenGL " : "OpenGL ES ") + std::to_string(version / 10) + "." +
                   std::to_string(version % 10) + "; the UI is not drawn");
        return false;
    }
    program = gl::make_program("ui", kVertexShader, kFragmentShader);
    flat_program = gl::make_program("ui flat", kVertexShader, kFlatFragmentShader);
    if (!program || !flat_program) {
        log::error("ui: shaders do not build; the UI is not drawn");
        return false;
    }
    glUseProgram(program);
    u_screen = glGetUniformLocation(program, "u_screen");
    // Icons are sampled from texture unit 0 and text from unit 1. A program keeps its uniforms, so
    // these are set once, and both textures can stay bound while a batch mixes icons and text.
    glUniform1i(glGetUniformLocation(program, "u_icons"), 0);
    glUniform1i(glGetUniformLocation(program, "u_text"), 1);
    u_flat_screen = glGetUniformLocation(flat_program, "u_screen");
    glUseProgram(0);

    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &vbo);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    // The vertex array records these pointers together with the buffer bound now, so flush() can
    // refill that buffer without describing the layout again.
    auto attrib = [](GLuint index, int size, std::size_t offset) {
        glEnableVertexAttribArray(index);
        glVertexAttribPointer(index, size, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                              reinterpret_cast<const void*>(offset));
    };
    attrib(0, 2, offsetof(Vertex, x));
    attrib(1, 2, offsetof(Vertex, u));
    attrib(2, 4, offsetof(Vertex, r));
    attrib(3, 2, offsetof(Vertex, lx));
    attrib(4, 4, offsetof(Vertex, hx));
    attrib(5, 4, offsetof(Vertex, lip));
    attrib(6, 1, offsetof(Vertex, mode));
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);

    glGenTextures(1, &icon_texture);
    glBindTexture(GL_TEXTURE_2D, icon_texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, icons.page_size(), icons.page_size(), 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Queued vertices hold coordinates into the icon page, so they must be drawn before it is
    // cleared; otherwise they would show whatever icons come next.
    icons.before_clear = [this] { flush(); };

    // Bound where no text page exists yet, so sampling stays defined.
    const std::uint8_t zero = 0;
    glGenTextures(1, &empty_texture);
    glBindTexture(GL_TEXTURE_2D, empty_texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, 1, 1, 0, GL_RED, GL_UNSIGNED_BYTE, &zero);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glBindTexture(GL_TEXTURE_2D, 0);

    if (!gl::check("ui init")) {
        log::error("ui: GL objects could not be made; the UI is not drawn");
        release();
        return false;
    }
    // Missing fonts only switch text off: init() still succeeds, and images and particles are
    // drawn.
    fonts = text.load_fonts();
    // A page about to be reused must first draw what still samples it.
    text.before_evict = [this](int) { flush(); };
    ready = true;
    return true;
}

// Appends triangles to the last batch when they can share a draw call, which keeps the order in
// which items were visited. A page of -1 means no text is sampled, so icons and panels join a text
// batch of any page, and a batch without a page takes on the first one it is given. Two different
// pages, a change of scissor or a switch between plain and full program starts a new batch.
void UiRenderer::Impl::emit(const Vertex* v, std::size_t n, int page, bool flat) {
    bool fresh = batches.empty() || !(batches.back().scissor == scissor) ||
                 batches.back().flat != flat ||
                 (page >= 0 && batches.back().page >= 0 && batches.back().page != page);
    if (fresh) batches.push_back({static_cast<int>(vertices.size()), 0, -1, scissor, flat});
    Batch& b = batches.back();
    if (page >= 0) b.page = page;
    vertices.insert(vertices.end(), v, v + n);
    b.count += static_cast<int>(n);
}

// Runs at the end of draw() and also in the middle of it, whenever an atlas is about to reuse
// space. It relies on the vertex array, blending and screen uniforms that draw() has set. Uploads
// come first because the queued vertices may sample pixels placed since the last flush.
void UiRenderer::Impl::flush() {
    gl::upload_text_pages(text, pages, GL_TEXTURE1);
    if (auto uploads = icons.take_uploads(); !uploads.empty()) {
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, icon_texture);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        for (const auto& up : uploads)
            glTexSubImage2D(GL_TEXTURE_2D, 0, up.x, up.y, up.size, up.size, GL_RGBA,
                            GL_UNSIGNED_BYTE, up.rgba.data());
    }
    if (vertices.empty()) {
        batches.clear();
        return;
    }
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)),
                 vertices.data(), GL_STREAM_DRAW);
    // The icon upload leaves unit 0 active, and the page binds in the loop must reach the text
    // unit.
    glActiveTexture(GL_TEXTURE1);
    for (const Batch& b : batches) {
        if (b.count == 0) continue;
        glUseProgram(b.flat ? flat_program : program);
        if (b.scissor.on) {
            glEnable(GL_SCISSOR_TEST);
            glScissor(b.scissor.x, b.scissor.y, b.scissor.w, b.scissor.h);
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
        // A batch without a page keeps whatever is bound, as nothing in it reads the text texture.
        if (b.page >= 0 && b.page < static_cast<int>(pages.size()))
            glBindTexture(GL_TEXTURE_2D, pages[b.page]);
        glDrawArrays(GL_TRIANGLES, b.first, b.count);
        ++draw_calls;
        triangles += b.count / 3;
    }
    vertices.clear();
    batches.clear();
}

void UiRenderer::Impl::draw(const World& world, int width, int height) {
    // Reset before the early return, so a draw that does nothing reports zero calls and no cut
    // texts instead of the previous frame's.
    draw_calls = triangles = 0;
    cut.clear();
    if (!ready || width <= 0 || height <= 0) return;
    fb_width = width;
    fb_height = height;
    to_fb = {static_cast<float>(width) / static_cast<float>(screen().width()),
             static_cast<float>(height) / static_cast<float>(screen().height())};

    // These five switches are put back at the end. The viewport, blend function, program and
    // texture bindings keep the UI's values, so later drawing must set its own.
    const GLboolean depth = glIsEnabled(GL_DEPTH_TEST), cull = glIsEnabled(GL_CULL_FACE),
                    blend = glIsEnabled(GL_BLEND), scissor_on = glIsEnabled(GL_SCISSOR_TEST),
                    stencil = glIsEnabled(GL_STENCIL_TEST);
    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(flat_program);
    glUniform2f(u_flat_screen, static_cast<float>(width), static_cast<float>(height));
    glUseProgram(program);
    glUniform2f(u_screen, static_cast<float>(width), static_cast<float>(height));
    glBindVertexArray(vao);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, icon_texture);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, pages.empty() ? empty_texture : pages[0]);

    visit_ui(world, [this](const UiItem& item) {
        // Triangles the item emitted before the throw stay queued and are still drawn. The
        // object's path is part of the key, so each failing widget is reported once.
        try {
            draw_item(item);
        } catch (const std::exception& e) {
            // One widget that cannot be drawn must not take the rest with it.
            std::string where = item.object ? item.object->path() : std::string("?");
            warn_once("throw " + where, "ui: " + where + " is not drawn: " + e.what());
        }
    });
    flush();

    auto restore = [](GLenum what, GLboolean on) { on ? glEnable(what) : glDisable(what); };
    restore(GL_DEPTH_TEST, depth);
    restore(GL_CULL_FACE, cull);
    restore(GL_BLEND, blend);
    restore(GL_SCISSOR_TEST, scissor_on);
    restore(GL_STENCIL_TEST, stencil);
    glBindVertexArray(0);
    glActiveTexture(GL_TEXTURE0);
    gl::check("ui draw");
}

// Scales one item from model pixels to the framebuffer, sets its clip, then draws image, text and
// particles in that order, so a label lies on top of its own background.
void UiRenderer::Impl::draw_item(const UiItem& item) {
    if (!item.object) return;
    const SceneObject& o = *item.object;
    PixelRect r{item.rect.x * to_fb.x, item.rect.y * to_fb.y, item.rect.w * to_fb.x,
                item.rect.h * to_fb.y};
    if (!finite(r) || r.empty()) return;
    vec2 scale = item.scale * to_fb;
    // Written as a negation so that NaN is rejected along with zero and negative scales;
    // draw_text() divides by scale.y.
    if (!(scale.x > 0 && scale.y > 0 && std::isfinite(scale.x) && std::isfinite(scale.y))) return;

    scissor = {};
    if (item.clip) {
        const PixelRect& c = *item.clip;
        int x0 = std::max(0, static_cast<int>(std::lround(c.x * to_fb.x)));
        int y0 = std::max(0, static_cast<int>(std::lround(c.y * to_fb.y)));
        int x1 = std::min(fb_width, static_cast<int>(std::lround(c.right() * to_fb.x)));
        int y1 = std::min(fb_height, static_cast<int>(std::lround(c.bottom() * to_fb.y)));
        if (!finite(c) || x1 <= x0 || y1 <= y0) return;  // clipped away
        // Turned to GL's bottom-up y: in a framebuffer 720 high, a clip from y 100 to 300 becomes
        // a scissor at y 420 with height 200.
        scissor = {true, x0, fb_height - y1, x1 - x0, y1 - y0};
    }

    if (auto* img = o.get_component<Image>(); img && img->enabled()) {
        Color c = sanitized(img->color);
        if (auto* b = o.get_component<Button>(); b && b->enabled()) {
            if (!b->interactable) {
                // Weighted brightness, towards which each channel moves by 60 percent: pure red
                // has a grey of 0.3 and becomes (0.58, 0.18, 0.18), at half its alpha. Being
                // disabled takes precedence over being pressed.
                float grey = 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
                c.r += (grey - c.r) * kDisabledGrey;
                c.g += (grey - c.g) * kDisabledGrey;
                c.b += (grey - c.b) * kDisabledGrey;
                c.a *= kDisabledAlpha;
            } else if (b->pressed()) {
                c.r *= kPressedGain;
                c.g *= kPressedGain;
                c.b *= kPressedGain;
            }
        }
        draw_image(o, *img, r, scale, c);
    }
    if (auto* t = o.get_component<Text>(); t && t->enabled()) draw_text(o, *t, r, scale);
    if (auto* ps = o.get_component<ParticleSystem>(); ps && ps->enabled())
        draw_particles(o, *ps, r, scale);
}

// A particle system under a canvas draws in the canvas: its particles'
// offsets from the emitter are canvas units (y up) from the middle of its
// rect, each a round dot or, when the emitter has an Image (enabled or not),
// that image's sprite tinted by the particle's colour.
void UiRenderer::Impl::draw_particles(const SceneObject& o, const ParticleSystem& ps, PixelRect r,
                                      vec2 scale) {
    // Shared by all systems that have no sprite of their own, so no Image is built per draw.
    static Image dot;
    dot.sprite = "pill";
    const Image* own = o.get_component<Image>();
    const Image& look = own && !own->sprite.empty() ? *own : dot;
    const glm::vec3 origin = o.transform().position();
    const vec2 centre = r.center();
    // The smaller scale sizes both sides, so dots stay round when the canvas is stretched, while
    // their positions follow each axis's own scale.
    const float k = std::min(scale.x, scale.y);
    for (const ParticleSystem::Particle& p : ps.particles()) {
        const float half = p.size * 0.5f * k;
        if (!(half > 0.0f) || !std::isfinite(half)) continue;
        const glm::vec3 d = p.position - origin;
        const vec2 at{centre.x + d.x * scale.x, centre.y - d.y * scale.y};
        if (!std::isfinite(at.x) || !std::isfinite(at.y)) continue;
        // The look brings its sprite and fill settings, but its own colour is not used: the
        // particle's colour takes its place.
        draw_image(o, look, {at.x - half, at.y - half, 2 * half, 2 * half}, scale,
                   sanitized(p.color));
    }
}

void UiRenderer::Impl::draw_image(const SceneObject& o, const Image& img, PixelRect r, vec2 scale,
                                  Color c) {
    // Done before the sprite lookup, so an invisible image takes no atlas space and gives no
    // warning.
    if (!(c.a > 0.0f)) return;
    Vertex base{};
    base.r = c.r, base.g = c.g, base.b = c.b, base.a = c.a;
    base.mode = kFlat;
    icons::UvRect uv;
    if (!img.sprite.empty()) {
        if (const icons::PanelStyle* st = icons::panel_style(img.sprite)) {
            const float u = std::min(scale.x, scale.y);
            const float half_min = std::min(r.w, r.h) * 0.5f;
            base.mode = kPanel;
            base.hx = r.w * 0.5f;
            base.hy = r.h * 0.5f;
            // The radius never exceeds half the shorter side, beyond which the corners would
            // overlap: a pill of 200x60 gets 30. The lip is held to a quarter of the height, so
            // that a small panel keeps some face.
            base.radius = st->pill ? half_min : std::min(st->radius * u, half_min);
            base.border = st->border * u;
            base.lip = std::min(st->lip * u, r.h * 0.25f);
            base.top = st->top_gain;
            base.bottom = st->bottom_gain;
            base.edge = st->edge_gain;
        } else if (auto at = icons.find_or_add(
                       img.sprite, img.preserve_aspect ? std::min(r.w, r.h) : std::max(r.w, r.h))) {
            // The icon is requested at the size it will cover. In a 100x40 rect, keeping the
            // aspect asks for 40 and centres a 40-pixel square 30 pixels in; otherwise it asks for
            // 100 and squeezes that to fit.
            base.mode = kIcon;
            uv = *at;
            if (img.preserve_aspect) {  // icons are square
                float side = std::min(r.w, r.h);
                r = {r.x + (r.w - side) * 0.5f, r.y + (r.h - side) * 0.5f, side, side};
            }
        } else {
            warn_once("sprite " + img.sprite, "ui: unknown sprite '" + img.sprite + "' on " +
                                                  o.path() + "; drawn as a plain rect");
        }
    }
    shape.clear();
    fill_shape(img, shape);
    if (shape.empty()) return;
    scratch.clear();
    const vec2 centre = r.center();
    for (vec2 p : shape) {
        Vertex v = base;
        v.x = r.x + p.x * r.w;
        v.y = r.y + p.y * r.h;
        v.u = uv.u0 + p.x * (uv.u1 - uv.u0);
        v.v = uv.v0 + p.y * (uv.v1 - uv.v0);
        // Measured from the centre of the whole rect even when only part is filled, so a
        // half-filled panel is cut off straight and keeps its corners where the full one has them.
        v.lx = v.x - centre.x;
        v.ly = v.y - centre.y;
        scratch.push_back(v);
    }
    emit(scratch.data(), scratch.size(), -1, base.mode == static_cast<float>(kFlat));
}

void UiRenderer::Impl::draw_text(const SceneObject& o, const Text& t, PixelRect r, vec2 scale) {
    if (!fonts || t.text().empty()) return;
    const Color c = sanitized(t.color);
    if (!(c.a > 0.0f)) return;
    // Lines taller than a good share of a page cannot be packed well.
    const int largest = text.page_size() * 2 / 5;
    // The size follows the vertical scale and is capped by page size: pages of 1024 allow at most
    // 409 pixels.
    const int px = std::min(largest, static_cast<int>(std::lround(t.font_size * scale.y)));
    if (px < 1) return;
    const FontFace face = t.font_size >= kBoldFrom ? FontFace::bold : FontFace::regular;
    const int floor = text_layout::shrink_floor(px, t.min_font_scale);
    // Canvas scales that differ in x and y stretch the text sideways.
    const float stretch = scale.x / scale.y;
    // Glyphs are laid out unstretched, so the box width is divided by the stretch: 300 pixels at a
    // stretch of 1.5 give 200 to fill. The added 0.01 keeps float error such as 199.995 from
    // losing a whole pixel.
    const auto fitted =
        text.lay_out(face, px, floor, t.text(), static_cast<int>(std::floor(r.w / stretch + 0.01f)),
                     static_cast<int>(std::floor(r.h + 0.01f)), t.wrap);
    if (fitted.cut && cut.size() < kMaxWarnings) cut.push_back({o.path(), t.text()});
    const int n = static_cast<int>(fitted.lines.size());
    const int height = text.line_height(face, fitted.pixel_size);
    const int skip = text.line_skip(face, fitted.pixel_size);
    // The first n - 1 lines advance by the skip and the last adds its full height: three lines
    // with skip 20 and height 24 take 64 pixels, which are then centred in the rect.
    const float block = static_cast<float>(skip * (n - 1) + height);
    // Whole pixels, so each texel lands on one pixel.
    const float top = std::round(r.y + (r.h - block) * 0.5f);
    const float inv = 1.0f / static_cast<float>(text.page_size());
    Vertex base{};
    base.r = c.r, base.g = c.g, base.b = c.b, base.a = c.a;
    base.mode = kText;
    auto at = [&](float x, float y, float u, float v) {
        Vertex q = base;
        q.x = x, q.y = y, q.u = u, q.v = v;
        return q;
    };
    for (int i = 0; i < n; ++i) {
        const auto& line = fitted.lines[i];
        // An empty line draws nothing but keeps its row, because y is computed from i.
        if (line.text.empty()) continue;
        // This may evict a page and so flush what is queued. All pieces are fetched before any is
        // emitted, so the coordinates used below belong to pages as they stand now.
        const auto pieces = text.find_or_add_line(face, fitted.pixel_size, line.text);
        if (pieces.empty()) continue;
        int texels = 0;
        for (const auto& e : pieces) texels += e.width;
        const float w = static_cast<float>(texels) * stretch;
        float x = r.x;
        if (t.alignment == TextAlign::center) x = r.x + (r.w - w) * 0.5f;
        if (t.alignment == TextAlign::right) x = r.right() - w;
        // Only the start of the line is rounded. Each piece then begins exactly where the one
        // before ended, so no gap opens between them when stretched.
        x = std::round(x);
        const float y = top + static_cast<float>(i * skip);
        for (const auto& e : pieces) {
            const float x1 = x + static_cast<float>(e.width) * stretch;
            const float y1 = y + static_cast<float>(e.height);
            const float u0 = e.x * inv, v0 = e.y * inv;
            const float u1 = (e.x + e.width) * inv, v1 = (e.y + e.height) * inv;
            const Vertex quad[6] = {at(x, y, u0, v0), at(x1, y, u1, v0),  at(x1, y1, u1, v1),
                                    at(x, y, u0, v0), at(x1, y1, u1, v1), at(x, y1, u0, v1)};
            emit(quad, 6, e.page);
            x = x1;
        }
    }
}

UiRenderer::UiRenderer() : UiRenderer(TextAtlas::Options{}) {}
UiRenderer::UiRenderer(TextAtlas::Options text) : impl_(std::make_unique<Impl>(text)) {}
// Defaulted here, where Impl is complete, because destroying it needs its full definition. A GL
// context should be current at that time, or the GL objects are not deleted explicitly.
UiRenderer::~UiRenderer() = default;

bool UiRenderer::init() {
    return impl_->init();
}

void UiRenderer::draw(const World& world, int width, int height) {
    impl_->draw(world, width, height);
}

// Counts for the latest draw, including flushes forced partway through it by a full atlas.
int UiRenderer::draw_calls() const {
    return impl_->draw_calls;
}

int UiRenderer::triangles() const {
    return impl_->triangles;
}

// The reference is to the renderer's own list, which the next draw clears; copy it to keep it
// longer.
const std::vector<CutText>& UiRenderer::cut_texts() const {
    return impl_->cut;
}

}  // namespace sw
