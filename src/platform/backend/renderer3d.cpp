/*
 * Draws the 3D scene with OpenGL: instanced meshes, a gradient sky, and blended quads for shadows,
 * lines and particles. init builds the programs, meshes and textures once; render then takes the
 * frame's draw list and runs draw_camera for each camera in it. For a camera, prepare_instances
 * culls, sorts and uploads instances into groups, which draw_meshes reads twice, opaque then
 * transparent, with the sky between and the effects last. The world pointer, draw list, groups and
 * camera index are members shared by these steps, so they work only inside render and in that
 * order.
 */
#include "platform/backend/renderer3d.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include <glm/geometric.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "platform/backend/gl_util.hpp"
#include "platform/core/log.hpp"
#include "platform/core/world.hpp"
#include "platform/render/effects.hpp"
#include "platform/ui/rect_transform.hpp"

namespace sw {

namespace {

// Per instance: model matrix (4 columns), colour, then texture scale and padding.
constexpr int kInstanceFloats = 24;
// 24 floats make 96 bytes, or six vec4 attributes. The shader inputs at locations 3 to 8, the
// pointers set in draw_meshes and the floats appended in prepare_instances must all keep this
// layout.
constexpr GLsizei kInstanceStride = kInstanceFloats * sizeof(float);

// ---- Shaders ----------------------------------------------------------------

const char* const kMeshVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 3) in vec4 i_model0;
layout(location = 4) in vec4 i_model1;
layout(location = 5) in vec4 i_model2;
layout(location = 6) in vec4 i_model3;
layout(location = 7) in vec4 i_color;
layout(location = 8) in vec4 i_params;  // x: texture repeats per world unit, y: emission
uniform mat4 u_view_projection;
out vec3 v_world;
out vec3 v_normal;
#ifdef TEXTURED
out vec3 v_texture_position;
out vec3 v_object_normal;
#endif
out vec4 v_color;
out float v_emission;
void main() {
    mat4 model = mat4(i_model0, i_model1, i_model2, i_model3);
    vec4 world = model * vec4(a_position, 1.0);
    vec3 scale2 = vec3(dot(i_model0.xyz, i_model0.xyz), dot(i_model1.xyz, i_model1.xyz),
                       dot(i_model2.xyz, i_model2.xyz));
    // Inverse transpose of rotation * scale without inverting a matrix:
    // divide by the squared scale of each axis.
    v_normal = mat3(model) * (a_normal / max(scale2, vec3(1e-8)));
#ifdef TEXTURED
    // Textures follow the object's axes in world units, so a long road and
    // a short one show the same grain.
    v_texture_position = a_position * sqrt(scale2) * i_params.x;
    v_object_normal = a_normal;
#endif
    v_world = world.xyz;
    v_color = i_color;
    v_emission = i_params.y;
    gl_Position = u_view_projection * world;
}
)";

// The shoulder starts at 0.8 and approaches 1.0: a lit value of 1.8 leaves 1.0 over, which becomes
// 1 / 6, giving about 0.97. Emission is mixed in after it, so a fully emissive surface shows its
// plain albedo whatever the light, though fog still covers it.
const char* const kMeshFragment = R"(
in vec3 v_world;
in vec3 v_normal;
#ifdef TEXTURED
in vec3 v_texture_position;
in vec3 v_object_normal;
uniform sampler2D u_texture;
#endif
in vec4 v_color;
in float v_emission;
uniform vec3 u_eye;
uniform vec3 u_to_light;
uniform vec3 u_light;
uniform float u_light_ambient;
uniform vec3 u_ambient_sky;
uniform vec3 u_ambient_ground;
uniform vec3 u_fog_color;
uniform vec3 u_fog;  // start, 1 / (end - start), on
out vec4 frag;
void main() {
    vec3 n = normalize(v_normal);
    float diffuse = max(dot(n, u_to_light), 0.0);
    vec3 ambient = mix(u_ambient_ground, u_ambient_sky, n.y * 0.5 + 0.5);
    vec3 albedo = v_color.rgb;
#ifdef TEXTURED
    // Project along the object axis the surface faces most.
    vec3 a = abs(v_object_normal);
    vec2 uv = a.y >= a.x && a.y >= a.z ? v_texture_position.xz
            : a.x >= a.z ? v_texture_position.zy : v_texture_position.xy;
    albedo *= texture(u_texture, uv).rgb;
#endif
    vec3 lit = albedo * (ambient + u_light * (diffuse + u_light_ambient));
    // A soft shoulder instead of clipping bright sunlit faces to white.
    vec3 over = max(lit - 0.8, 0.0);
    lit = min(lit, 0.8) + over / (1.0 + over * 5.0);
    lit = mix(lit, albedo, v_emission);
    float fog = u_fog.z * clamp((distance(v_world, u_eye) - u_fog.x) * u_fog.y, 0.0, 1.0);
    frag = vec4(mix(lit, u_fog_color, fog), v_color.a);
}
)";

// One triangle over the whole viewport; each pixel's view direction picks
// its place in the gradient, so the horizon stays level as the camera turns.
const char* const kSkyVertex = R"(
uniform mat4 u_inverse_view_projection;  // rotation only
out vec3 v_direction;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    v_direction = (u_inverse_view_projection * vec4(p, 1.0, 1.0)).xyz;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

// The height y is that of a unit direction, so the top colour is reached at 0.7, about 44 degrees
// up, and the bottom colour already at 0.25 below the horizon. At y = 0 both branches give the
// horizon colour, so there is no seam.
const char* const kSkyFragment = R"(
in vec3 v_direction;
uniform vec3 u_top;
uniform vec3 u_horizon;
uniform vec3 u_bottom;
out vec4 frag;
void main() {
    float y = normalize(v_direction).y;
    vec3 c = y > 0.0 ? mix(u_horizon, u_top, pow(smoothstep(0.0, 0.7, y), 0.7))
                     : mix(u_horizon, u_bottom, smoothstep(0.0, 0.25, -y));
    // A little noise against banding in the long gradient.
    float n = fract(sin(dot(gl_FragCoord.xy, vec2(12.9898, 78.233))) * 43758.5453);
    frag = vec4(c + (n - 0.5) / 255.0, 1.0);
}
)";

// Positions arrive in world space, as build_effects has already turned the quads, so there is no
// model matrix. The third component of a_uv_round is the flag for a round shape, packed behind the
// two texture coordinates.
const char* const kEffectVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_uv_round;
layout(location = 2) in vec4 a_color;
uniform mat4 u_view_projection;
out vec3 v_world;
out vec3 v_uv_round;
out vec4 v_color;
void main() {
    v_world = a_position;
    v_uv_round = a_uv_round;
    v_color = a_color;
    gl_Position = u_view_projection * vec4(a_position, 1.0);
}
)";

// Fragments with alpha under 0.004, about one step of 255, are dropped since blending them would
// change nothing visible. Fog changes the colour only and leaves alpha alone, so a faint effect
// stays faint in the distance.
const char* const kEffectFragment = R"(
in vec3 v_world;
in vec3 v_uv_round;
in vec4 v_color;
uniform vec3 u_eye;
uniform vec3 u_fog_color;
uniform vec3 u_fog;
out vec4 frag;
void main() {
    float alpha = v_color.a;
    if (v_uv_round.z > 0.5) alpha *= smoothstep(1.0, 0.6, length(v_uv_round.xy * 2.0 - 1.0));
    if (alpha < 0.004) discard;
    float fog = u_fog.z * clamp((distance(v_world, u_eye) - u_fog.x) * u_fog.y, 0.0, 1.0);
    frag = vec4(mix(v_color.rgb, u_fog_color, fog), alpha);
}
)";

// ---- Textures ---------------------------------------------------------------

constexpr int kTextureSize = 128;

// Unsigned arithmetic wraps by definition, so the same inputs give the same value on each run and
// platform, and the textures always come out alike.
std::uint32_t hash(std::uint32_t x, std::uint32_t y, std::uint32_t seed) {
    std::uint32_t h = x * 374761393u + y * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

// Uses the low 16 bits, so the result runs from 0 to 1 with both ends included.
float random01(int x, int y, std::uint32_t seed) {
    return static_cast<float>(
               hash(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), seed) & 0xffff) /
           65535.0f;
}

// Smooth value noise on a grid of `cells` across the texture; wraps round
// so the texture tiles.
float value_noise(int x, int y, int cells, std::uint32_t seed) {
    // Texel to grid position: with 32 cells, x = 5 gives 1.25, so the texel lies a quarter of the
    // way from grid point 1 to 2.
    float fx = static_cast<float>(x) * cells / kTextureSize;
    float fy = static_cast<float>(y) * cells / kTextureSize;
    int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
    float tx = fx - x0, ty = fy - y0;
    // Eases the blend so its slope is zero at grid points and the cells show no creases: 0.25
    // becomes 0.0625 * 2.5, about 0.16.
    tx = tx * tx * (3 - 2 * tx);
    ty = ty * ty * (3 - 2 * ty);
    // The modulo does the wrapping: with 8 cells, x = 127 falls in cell 7 and its right neighbour,
    // 8, becomes 0, the same value the left edge starts from.
    auto at = [&](int gx, int gy) { return random01(gx % cells, gy % cells, seed); };
    float a = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * tx;
    float b = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * tx;
    return a + (b - a) * ty;
}

// Channels nominally run from 0 to 1; make_texture clamps them before turning them into bytes.
struct Rgb {
    float r, g, b;
};

// Colour of one texel for level 0. Each pattern has to repeat within kTextureSize, or a seam shows
// where the texture tiles. Distinct seeds keep the noise layers independent of each other.
Rgb texel(MeshTexture kind, int x, int y) {
    switch (kind) {
        case MeshTexture::none:
            return {1, 1, 1};
        case MeshTexture::checker: {
            // Squares of 16 texels give 8 across the texture, an even number, so light meets dark
            // at the tile edge too.
            bool light = ((x / 16) + (y / 16)) % 2 == 0;
            float v = light ? 1.0f : 0.62f;
            return {v, v, v};
        }
        case MeshTexture::stripes: {
            float v = (y / 16) % 2 == 0 ? 1.0f : 0.55f;
            return {v, v, v};
        }
        case MeshTexture::hazard: {
            // Diagonal bands 32 texels wide along either axis. The pattern repeats every 64, which
            // divides 128, so the diagonals continue across tiles.
            bool yellow = ((x + y) / 32) % 2 == 0;
            return yellow ? Rgb{0.98f, 0.76f, 0.05f} : Rgb{0.10f, 0.10f, 0.10f};
        }
        case MeshTexture::asphalt: {
            float n = 0.6f * value_noise(x, y, 32, 1) + 0.4f * random01(x, y, 2);
            // With n between 0 and 1 the base grey lies between 0.26 and 0.36; the grit below
            // lifts about 1.5 percent of the texels by 0.18.
            float v = 0.26f + 0.10f * n;
            if (random01(x, y, 3) > 0.985f) v += 0.18f;  // light grit
            return {v, v, v * 1.02f};
        }
        case MeshTexture::grass: {
            float n = 0.5f * value_noise(x, y, 8, 4) + 0.3f * value_noise(x, y, 32, 5) +
                      0.2f * random01(x, y, 6);
            return {0.30f + 0.10f * n, 0.44f + 0.14f * n, 0.20f + 0.05f * n};
        }
        case MeshTexture::concrete: {
            float n = 0.5f * value_noise(x, y, 4, 7) + 0.3f * value_noise(x, y, 16, 8) +
                      0.2f * random01(x, y, 9);
            float v = 0.72f + 0.16f * n;
            // Joints fall at 0 and 64, so one texture holds two slabs each way and the tile edge
            // is itself a joint.
            if (x % 64 == 0 || y % 64 == 0) v *= 0.8f;  // slab joints
            return {v, v * 0.99f, v * 0.96f};
        }
    }
    // Reached only by a value that matches no case; white leaves the instance colour unchanged
    // when multiplied.
    return {1, 1, 1};
}

// Paints level 0 with texel, then uploads each level and averages it down to the next. Leaves the
// new texture bound; the caller owns the returned name and must delete it.
GLuint make_texture(MeshTexture kind) {
    // No texture still gets a real one, a single white texel, so textures_ has a valid entry for
    // each kind.
    int size = kind == MeshTexture::none ? 1 : kTextureSize;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(size) * size * 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            Rgb c = texel(kind, x, y);
            std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * size + x) * 4];
            // Adding 0.5 before the cast rounds to the nearest byte instead of down; 0.62 gives
            // 158.6 and is stored as 158.
            p[0] = static_cast<std::uint8_t>(std::clamp(c.r, 0.0f, 1.0f) * 255.0f + 0.5f);
            p[1] = static_cast<std::uint8_t>(std::clamp(c.g, 0.0f, 1.0f) * 255.0f + 0.5f);
            p[2] = static_cast<std::uint8_t>(std::clamp(c.b, 0.0f, 1.0f) * 255.0f + 0.5f);
            p[3] = 255;
        }
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    // Mipmaps by halving here: glGenerateMipmap costs a shader build on a
    // software renderer, a tenth of a second of start-up.
    for (int level = 0;; ++level) {
        glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     pixels.data());
        // The chain has to reach 1 x 1, because the mipmap filter set below treats a texture with
        // missing levels as incomplete. From 128 that makes 8 levels, 0 to 7.
        if (size == 1) break;
        int half = size / 2;
        std::vector<std::uint8_t> next(static_cast<std::size_t>(half) * half * 4);
        for (int y = 0; y < half; ++y)
            for (int x = 0; x < half; ++x)
                for (int c = 0; c < 4; ++c) {
                    auto at = [&](int xx, int yy) {
                        return pixels[(static_cast<std::size_t>(yy) * size + xx) * 4 + c];
                    };
                    int sum = at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) + at(2 * x, 2 * y + 1) +
                              at(2 * x + 1, 2 * y + 1);
                    // Adding 2 rounds the average of the four texels: a sum of 6 gives 2, where
                    // plain division would give 1. Without it each level would grow slightly
                    // darker.
                    next[(static_cast<std::size_t>(y) * half + x) * 4 + c] =
                        static_cast<std::uint8_t>((sum + 2) / 4);
                }
        // The smaller image becomes the source of the next round. size must change along with it,
        // since it is the row length used to index pixels.
        pixels.swap(next);
        size = half;
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Texture positions grow with the object's size and go well past 1, so both directions must
    // repeat.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    return t;
}

// Drops alpha, for uniforms that take three components.
glm::vec3 rgb(const Color& c) {
    return {c.r, c.g, c.b};
}

// Writes into a buffer bound to `target`, growing it when needed. No
// orphaning: on a software renderer a fresh store each frame is a fresh
// heap allocation (and its page faults) each frame.
void upload(GLenum target, std::size_t& capacity, const void* data, std::size_t bytes) {
    // Doubling keeps reallocations rare: a capacity of 1000 bytes asked for 1200 grows to 2000.
    // Growing discards the old contents, which is fine because the whole payload is written next.
    // capacity must be the one that belongs to the buffer now bound.
    if (bytes > capacity) {
        capacity = std::max(bytes, capacity * 2);
        glBufferData(target, static_cast<GLsizeiptr>(capacity), nullptr, GL_DYNAMIC_DRAW);
    }
    // With nothing to send, the call is skipped, as an empty vector may hand over a null pointer.
    if (bytes) glBufferSubData(target, 0, static_cast<GLsizeiptr>(bytes), data);
}

}  // namespace

// Gives the current camera its own buffer, creating it on first use, so a later camera does not
// overwrite data that earlier draws of the frame may still be reading. The reference points into
// the vector and holds only until that vector grows.
Renderer3D::StreamBuffer& Renderer3D::stream(std::vector<StreamBuffer>& buffers) {
    while (buffers.size() <= camera_index_) {
        buffers.emplace_back();
        glGenBuffers(1, &buffers.back().id);
    }
    return buffers[camera_index_];
}

// The GL context that made these objects must still be current here. The delete calls ignore the
// name 0, so that is what an unused slot has to hold.
Renderer3D::~Renderer3D() {
    for (auto& levels : meshes_)
        for (Mesh& m : levels) {
            glDeleteVertexArrays(1, &m.vao);
            glDeleteBuffers(1, &m.vertices);
            glDeleteBuffers(1, &m.indices);
        }
    glDeleteTextures(static_cast<GLsizei>(textures_.size()), textures_.data());
    for (auto* buffers : {&instance_buffers_, &effect_buffers_})
        for (StreamBuffer& b : *buffers) glDeleteBuffers(1, &b.id);
    glDeleteVertexArrays(1, &effect_vao_);
    glDeleteVertexArrays(1, &sky_vao_);
    for (GLuint p : mesh_programs_) glDeleteProgram(p);
    glDeleteProgram(sky_program_);
    glDeleteProgram(effect_program_);
}

// Needs a current GL context. If a program fails to build it returns before making any mesh and
// without setting ready_, which render checks before drawing anything.
bool Renderer3D::init() {
    // Untextured meshes (most of them) skip the texture's varyings and fetch.
    mesh_programs_[0] = gl::make_program("mesh", kMeshVertex, kMeshFragment);
    // The define goes in front of both stages, because the varyings it adds must exist on both
    // sides for the program to link.
    const std::string textured = "#define TEXTURED 1\n";
    mesh_programs_[1] =
        gl::make_program("textured mesh", textured + kMeshVertex, textured + kMeshFragment);
    sky_program_ = gl::make_program("sky", kSkyVertex, kSkyFragment);
    effect_program_ = gl::make_program("effects", kEffectVertex, kEffectFragment);
    if (!mesh_programs_[0] || !mesh_programs_[1] || !sky_program_ || !effect_program_) return false;

    GLuint instances = stream(instance_buffers_).id;
    for (std::size_t s = 0; s < kMeshShapes; ++s) {
        for (int detail = 0; detail < kMeshDetails; ++detail) {
            auto shape = static_cast<MeshShape>(s);
            // Shapes without detail levels fill slot 0 only. prepare_instances applies the same
            // test and picks level 0 for them, so the empty slots are never drawn.
            if (detail > 0 && !has_detail_levels(shape)) break;
            MeshData data = make_mesh(shape, detail);
            Mesh& m = meshes_[s][static_cast<std::size_t>(detail)];
            glGenVertexArrays(1, &m.vao);
            glBindVertexArray(m.vao);
            glGenBuffers(1, &m.vertices);
            glBindBuffer(GL_ARRAY_BUFFER, m.vertices);
            glBufferData(GL_ARRAY_BUFFER,
                         static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)),
                         data.vertices.data(), GL_STATIC_DRAW);
            // Each pointer call records the buffer bound at that moment in the vertex array, so
            // binding the instance buffer further down does not disturb these two attributes.
            glEnableVertexAttribArray(0);
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                                  reinterpret_cast<void*>(offsetof(MeshVertex, position)));
            glEnableVertexAttribArray(1);
            glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                                  reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
            glGenBuffers(1, &m.indices);
            // The index buffer binding is part of the vertex array, so it must be made while m.vao
            // is bound; draw_meshes then binds the vertex array alone.
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.indices);
            // Indices are 16 bits wide, matching the GL_UNSIGNED_SHORT of the draw call, so a mesh
            // can address at most 65536 vertices.
            glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                         static_cast<GLsizeiptr>(data.indices.size() * sizeof(std::uint16_t)),
                         data.indices.data(), GL_STATIC_DRAW);
            m.index_count = static_cast<GLsizei>(data.indices.size());
            glBindBuffer(GL_ARRAY_BUFFER, instances);
            // A divisor of 1 advances these attributes once per instance instead of once per
            // vertex. Their pointers are left to draw_meshes, since buffer and offset change with
            // camera and group.
            for (GLuint a = 3; a <= 8; ++a) {
                glEnableVertexAttribArray(a);
                glVertexAttribDivisor(a, 1);
            }
        }
    }
    glBindVertexArray(0);

    // The enum value is the index, here and when draw_meshes looks a texture up.
    for (std::size_t t = 0; t < kMeshTextures; ++t)
        textures_[t] = make_texture(static_cast<MeshTexture>(t));
    glBindTexture(GL_TEXTURE_2D, 0);

    // Stays without attributes: the sky shader works from gl_VertexID alone, but a core profile
    // still wants a vertex array bound to draw.
    glGenVertexArrays(1, &sky_vao_);

    glGenVertexArrays(1, &effect_vao_);
    glBindVertexArray(effect_vao_);
    // Only enabled here; draw_effects sets the pointers because each camera has its own effect
    // buffer.
    for (GLuint a = 0; a < 3; ++a) glEnableVertexAttribArray(a);
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);

    ready_ = gl::check("renderer3d init");
    return ready_;
}

// Draws one frame into the bound framebuffer. The counters are reset first, so after an early
// return they read zero rather than the last frame's values.
void Renderer3D::render(const World& world, RenderList& list, int width, int height) {
    draw_calls_ = 0;
    triangles_ = 0;
    instances_ = 0;
    // Sizes are raised to at least 1 for the viewport, as a minimised window may report 0 or less.
    if (!ready_ || width <= 0 || height <= 0) {
        glViewport(0, 0, std::max(width, 1), std::max(height, 1));
        glClearColor(0.1f, 0.1f, 0.1f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        return;
    }
    // Borrowed for this call only and cleared at the end; draw_sky, the fog and the lights read it
    // on the way.
    world_ = &world;
    // Takes the list without copying it. The caller gets the previous frame's list back in
    // exchange, old contents included.
    std::swap(list_, list);
    // Collected once per frame, as blob shadows do not depend on the camera; build_effects reuses
    // them for each one.
    shadow_cache_.collect(world, shadows_);

    // Covers the whole target, so areas outside all camera rectangles come out black.
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (list_.cameras.empty()) {
        // Nothing looks at the scene (a menu, say): the sky at eye level.
        glViewport(0, 0, width, height);
        glm::mat4 projection = glm::perspectiveLH_NO(
            glm::radians(60.0f), static_cast<float>(width) / height, 0.3f, 1000.0f);
        // The identity view looks straight ahead with no tilt, which puts the horizon at mid
        // height.
        draw_sky(glm::mat4(1.0f), projection, false);
    }
    // The index is a member because stream uses it to choose the buffers. Cameras draw in list
    // order, so a later one lands on top of an earlier one.
    for (camera_index_ = 0; camera_index_ < list_.cameras.size(); ++camera_index_)
        draw_camera(*list_.cameras[camera_index_], width, height);

    // Puts back the state the passes changed for whatever draws next. The next frame relies on it
    // too: glClear obeys the scissor and the depth mask, so either one left over would spoil the
    // first clear.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glFrontFace(GL_CCW);
    glViewport(0, 0, width, height);
    glUseProgram(0);
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    world_ = nullptr;
}

// Draws the scene for one camera into its part of the target. The order is fixed: opaque meshes
// fill the depth buffer, the sky takes the pixels left over, then blended things go on top.
void Renderer3D::draw_camera(const Camera& camera, int width, int height) {
    PixelRect r = camera.pixel_rect(width, height);
    // GL counts rows from the bottom.
    GLint x = static_cast<GLint>(std::lround(r.x));
    // Edges are rounded, not sizes, so neighbouring cameras meet without a gap: halves of a 101
    // pixel width meet at 50.5, which rounds to 51, giving widths 51 and 50.
    GLint w = static_cast<GLint>(std::lround(r.right())) - x;
    GLint top = static_cast<GLint>(std::lround(r.y));
    GLint h = static_cast<GLint>(std::lround(r.bottom())) - top;
    if (w <= 0 || h <= 0) return;
    glViewport(x, height - top - h, w, h);
    // The viewport does not limit glClear, the scissor does; without it this camera's clear would
    // wipe the others.
    glEnable(GL_SCISSOR_TEST);
    glScissor(x, height - top - h, w, h);

    glm::mat4 view = camera.view();
    glm::mat4 projection = camera.projection(static_cast<float>(w) / static_cast<float>(h));
    glm::vec3 eye = camera.transform().position();

    // The depth clear below has no effect while depth writes are off.
    glDepthMask(GL_TRUE);
    switch (camera.clear) {
        case CameraClear::sky:  // drawn after the opaque meshes
            glClear(GL_DEPTH_BUFFER_BIT);
            break;
        case CameraClear::color: {
            const Color& c = camera.clear_color;
            glClearColor(c.r, c.g, c.b, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            break;
        }
        case CameraClear::depth:
            glClear(GL_DEPTH_BUFFER_BIT);
            break;
        // Depth from earlier cameras stays as well, so their meshes can still hide this camera's.
        case CameraClear::nothing:
            break;
    }

    glm::mat4 view_projection = projection * view;
    // World height covered by one pixel at distance 1. With a 60 degree field of view
    // projection[1][1] is 1.732, so at 1080 rows this is about 0.00107; multiplied by distance it
    // gives the size of a pixel there.
    float pixel_size = 2.0f / (projection[1][1] * static_cast<float>(h));
    // Must come before both draw_meshes calls, which read the groups and the buffer it fills.
    prepare_instances(view_projection, eye, pixel_size);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glDisable(GL_BLEND);
    draw_meshes(view_projection, eye, false);
    // Drawn before the transparent meshes, so that they blend over the sky instead of over the
    // cleared colour.
    if (camera.clear == CameraClear::sky) {
        draw_sky(view, projection, true);
        // draw_sky turns culling off, and the transparent meshes need it again.
        glEnable(GL_CULL_FACE);
    }

    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Blended surfaces are still hidden by opaque ones but write no depth, so one does not cut out
    // another drawn after it.
    glDepthMask(GL_FALSE);
    draw_meshes(view_projection, eye, true);
    glDisable(GL_CULL_FACE);
    // Effects come last and unculled, since their quads may face either way.
    build_effects(*world_, view, pixel_size);
    draw_effects(view_projection, eye);
    glDepthMask(GL_TRUE);
    glDisable(GL_SCISSOR_TEST);
}

// Fills the viewport with the sky gradient. It resets the depth mask and depth function, but
// leaves culling and blending off and the depth test as chosen here, so the caller must set those
// again.
void Renderer3D::draw_sky(const glm::mat4& view, const glm::mat4& projection, bool behind) {
    const SkyMaterial& sky = active_sky(*world_);
    // Dropping the translation keeps the sky infinitely far away: it turns with the camera but
    // does not shift as the camera moves.
    glm::mat4 rotation_only = glm::mat4(glm::mat3(view));
    // Behind the meshes: at the far plane, only where nothing was drawn, so
    // hidden sky pixels cost nothing.
    if (behind) {
        glEnable(GL_DEPTH_TEST);
        // The triangle sits at depth 1.0, equal to the cleared value, so GL_LESS would reject all
        // of it.
        glDepthFunc(GL_LEQUAL);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glUseProgram(sky_program_);
    glUniformMatrix4fv(glGetUniformLocation(sky_program_, "u_inverse_view_projection"), 1, GL_FALSE,
                       glm::value_ptr(glm::inverse(projection * rotation_only)));
    glUniform3fv(glGetUniformLocation(sky_program_, "u_top"), 1, glm::value_ptr(rgb(sky.top)));
    glUniform3fv(glGetUniformLocation(sky_program_, "u_horizon"), 1,
                 glm::value_ptr(rgb(sky.horizon)));
    glUniform3fv(glGetUniformLocation(sky_program_, "u_bottom"), 1,
                 glm::value_ptr(rgb(sky.bottom)));
    glBindVertexArray(sky_vao_);
    // No vertex data is read. Vertices 0, 1 and 2 land at (-1, -1), (3, -1) and (-1, 3), and the
    // part of that triangle inside the clip range is the whole viewport.
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++draw_calls_;
    triangles_ += 1;
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
}

// The given program must be the current one, as glUniform writes to whichever is in use. With no
// usable fog the zero vector is sent, whose third component switches fog off in the shader.
void Renderer3D::set_fog_uniforms(GLuint program, const glm::vec3& eye) {
    const Environment* env = list_.environment;
    glm::vec3 fog{0.0f, 0.0f, 0.0f};
    glm::vec3 color{0.0f};
    // Rejects an empty or reversed range, which would divide by zero or turn the fog inside out,
    // and values that are not finite.
    if (env && env->fog && std::isfinite(env->fog_start) && std::isfinite(env->fog_end) &&
        env->fog_end > env->fog_start) {
        // A start of 50 and an end of 250 send 50, 0.005 and 1; a point 150 away then gets (150 -
        // 50) * 0.005, half fog.
        fog = {env->fog_start, 1.0f / (env->fog_end - env->fog_start), 1.0f};
        // Fading to the horizon colour lets distant meshes melt into the sky behind them.
        color = env->fog_from_sky ? rgb(active_sky(*world_).horizon) : rgb(env->fog_color);
    }
    glUniform3fv(glGetUniformLocation(program, "u_eye"), 1, glm::value_ptr(eye));
    glUniform3fv(glGetUniformLocation(program, "u_fog"), 1, glm::value_ptr(fog));
    glUniform3fv(glGetUniformLocation(program, "u_fog_color"), 1, glm::value_ptr(color));
}

// Draws either the opaque or the transparent groups of the current camera, one instanced call per
// group. Blending and depth writes are the caller's to set.
void Renderer3D::draw_meshes(const glm::mat4& view_projection, const glm::vec3& eye,
                             bool transparent) {
    SceneLight light = scene_light(list_, active_sky(*world_));
    // Uniforms belong to a program, so both variants need the full set, whichever of them the
    // groups end up using.
    for (GLuint program : mesh_programs_) {
        glUseProgram(program);
        glUniformMatrix4fv(glGetUniformLocation(program, "u_view_projection"), 1, GL_FALSE,
                           glm::value_ptr(view_projection));
        set_fog_uniforms(program, eye);
        glUniform3fv(glGetUniformLocation(program, "u_to_light"), 1,
                     glm::value_ptr(light.to_light));
        glUniform3fv(glGetUniformLocation(program, "u_light"), 1, glm::value_ptr(light.sun));
        glUniform1f(glGetUniformLocation(program, "u_light_ambient"), light.sun_ambient);
        glUniform3fv(glGetUniformLocation(program, "u_ambient_sky"), 1,
                     glm::value_ptr(light.ambient_sky));
        glUniform3fv(glGetUniformLocation(program, "u_ambient_ground"), 1,
                     glm::value_ptr(light.ambient_ground));
    }
    // Relies on the loop having ended with mesh_programs_[1] in use.
    glUniform1i(glGetUniformLocation(mesh_programs_[1], "u_texture"), 0);
    glActiveTexture(GL_TEXTURE0);

    // 0 matches no real program, so the first group drawn always selects its own.
    GLuint current = 0;
    // Planes (grounds, roads) after everything else, and the other opaque
    // groups nearest first, so the depth test rejects what is hidden (the
    // ground under a pile of blocks, the back of a wall) before it is shaded.
    for (int pass = 0; pass < 2; ++pass)
        for (std::size_t i = 0; i < groups_.size(); ++i) {
            // Opaque groups go through the nearest-first order, transparent ones keep the order of
            // the batches.
            const DrawGroup& g = groups_[transparent ? i : opaque_order_[i]];
            const MeshBatch& batch = list_.batches[g.batch];
            if (batch.transparent != transparent ||
                (batch.shape == MeshShape::plane) != (pass == 1))
                continue;
            bool textured = batch.texture != MeshTexture::none;
            // The bool is the index: 0 is the plain program, 1 the textured one.
            if (mesh_programs_[textured] != current) {
                current = mesh_programs_[textured];
                glUseProgram(current);
            }
            const Mesh& mesh =
                meshes_[static_cast<std::size_t>(batch.shape)][static_cast<std::size_t>(g.detail)];
            glBindVertexArray(mesh.vao);
            glBindBuffer(GL_ARRAY_BUFFER, instance_buffers_[camera_index_].id);
            // first counts instances, so the 10th instance onward, first = 10, begins at byte 960.
            // Moving the pointers to the group's start lets all groups of a camera share one
            // buffer.
            std::size_t base = g.first * kInstanceStride;
            for (GLuint a = 0; a < 6; ++a)
                glVertexAttribPointer(3 + a, 4, GL_FLOAT, GL_FALSE, kInstanceStride,
                                      reinterpret_cast<void*>(base + a * 4 * sizeof(float)));
            if (textured)
                glBindTexture(GL_TEXTURE_2D, textures_[static_cast<std::size_t>(batch.texture)]);
            // Engine space is left-handed: outward-wound triangles show clockwise,
            // and a mirroring scale turns them round again.
            glFrontFace(batch.mirrored ? GL_CCW : GL_CW);
            auto n = static_cast<GLsizei>(g.count);
            // The null pointer means offset 0 in the index buffer held by the vertex array.
            glDrawElementsInstanced(GL_TRIANGLES, mesh.index_count, GL_UNSIGNED_SHORT, nullptr, n);
            ++draw_calls_;
            triangles_ += static_cast<long long>(mesh.index_count / 3) * n;
            instances_ += n;
        }
}

// Builds the camera's groups: each batch is culled against the view, split by detail level and
// sorted, then appended to one float array that is uploaded at the end. A group is a run of
// consecutive instances in that array.
void Renderer3D::prepare_instances(const glm::mat4& view_projection, const glm::vec3& eye,
                                   float pixel_size) {
    // The view's six planes (Gribb and Hartmann), normalized for distances.
    std::array<glm::vec4, 6> planes;
    glm::vec4 rows[4];
    for (int i = 0; i < 4; ++i)
        rows[i] = {view_projection[0][i], view_projection[1][i], view_projection[2][i],
                   view_projection[3][i]};
    // In clip space a visible point has -w <= x <= w, and likewise for y and z. Adding or
    // subtracting a row from the last one turns each limit into a plane whose value is positive
    // inside.
    for (int i = 0; i < 3; ++i) {
        planes[i * 2] = rows[3] + rows[i];
        planes[i * 2 + 1] = rows[3] - rows[i];
    }
    // Unit normals make the plane value a true distance that can be compared with the radius; the
    // lower limit avoids dividing by zero.
    for (glm::vec4& p : planes) p /= std::max(glm::length(glm::vec3(p)), 1e-20f);

    instance_data_.clear();
    groups_.clear();
    // Instances written so far, over all batches, which is where the next group starts.
    std::size_t count = 0;
    for (std::size_t b = 0; b < list_.batches.size(); ++b) {
        const MeshBatch& batch = list_.batches[b];
        if (batch.instances.empty()) continue;
        bool detailed = has_detail_levels(batch.shape);
        float tall = batch.shape == MeshShape::capsule ? 4.0f : 1.0f;  // 2 units high
        for (auto& v : by_detail_) v.clear();
        for (auto& v : distances_) v.clear();
        for (const MeshInstance& inst : batch.instances) {
            const glm::mat4& m = inst.model;
            glm::vec3 centre(m[3]);
            // Half the diagonal of the scaled bounding box, so the sphere holds the mesh at any
            // rotation. At unit scale that is 0.87, or 1.22 for a capsule, whose height counts
            // double.
            float radius = 0.5f * std::sqrt(glm::dot(glm::vec3(m[0]), glm::vec3(m[0])) +
                                            tall * glm::dot(glm::vec3(m[1]), glm::vec3(m[1])) +
                                            glm::dot(glm::vec3(m[2]), glm::vec3(m[2])));
            bool outside = false;
            // Dropped only when the whole sphere lies behind one plane. Some spheres near a corner
            // of the view pass although unseen, which costs a little drawing but never loses a
            // visible mesh.
            for (const glm::vec4& p : planes)
                outside |= glm::dot(glm::vec3(p), centre) + p.w < -radius;
            if (outside) continue;
            int detail = 0;
            const float distance = glm::distance(centre, eye);
            if (detailed) {
                // Radius on screen in pixels picks the level.
                float pixels = radius / (std::max(distance, 1e-3f) * pixel_size);
                detail = pixels > 48.0f ? 0 : pixels > 14.0f ? 1 : 2;
            }
            // Pointers into the batch, used before it is left. The two arrays run in parallel:
            // entry i of one belongs to entry i of the other.
            by_detail_[static_cast<std::size_t>(detail)].push_back(&inst);
            distances_[static_cast<std::size_t>(detail)].push_back(distance);
        }
        for (int detail = 0; detail < kMeshDetails; ++detail) {
            auto& list = by_detail_[static_cast<std::size_t>(detail)];
            const auto& distance = distances_[static_cast<std::size_t>(detail)];
            if (list.empty()) continue;
            // Opaque instances nearest first; transparent ones keep the scene's order.
            sorted_.resize(list.size());
            // Sorts indices rather than the lists, which keeps instances and distances paired.
            for (std::size_t i = 0; i < list.size(); ++i) sorted_[i] = i;
            if (!batch.transparent)
                std::sort(sorted_.begin(), sorted_.end(),
                          [&](std::size_t x, std::size_t y) { return distance[x] < distance[y]; });
            // The front entry is the nearest instance only for opaque batches; for transparent
            // ones it is just the first, and the order built from it is not used for them.
            groups_.push_back({b, detail, count, list.size(), distance[sorted_.front()]});
            for (std::size_t i : sorted_) {
                const MeshInstance* inst = list[i];
                const float* m = glm::value_ptr(inst->model);
                // 16 matrix floats and 8 more make up kInstanceFloats; their order must match the
                // shader's inputs.
                instance_data_.insert(instance_data_.end(), m, m + 16);
                instance_data_.insert(instance_data_.end(),
                                      {inst->color.r, inst->color.g, inst->color.b, inst->color.a,
                                       inst->texture_scale, inst->emission, 0.0f, 0.0f});
            }
            count += list.size();
        }
    }
    // Holds transparent groups too, which draw_meshes skips; the sort is stable, so groups at
    // equal distance keep batch order.
    opaque_order_.resize(groups_.size());
    for (std::size_t i = 0; i < groups_.size(); ++i) opaque_order_[i] = i;
    std::stable_sort(opaque_order_.begin(), opaque_order_.end(), [&](std::size_t x, std::size_t y) {
        return groups_[x].nearest < groups_[y].nearest;
    });
    StreamBuffer& buffer = stream(instance_buffers_);
    glBindBuffer(GL_ARRAY_BUFFER, buffer.id);
    upload(GL_ARRAY_BUFFER, buffer.capacity, instance_data_.data(),
           instance_data_.size() * sizeof(float));
}

// Rebuilds the effect quads in world space for one camera, since lines and particles are turned
// towards it. They are blended in the order added: shadows, lines, particles, with no sorting by
// depth.
void Renderer3D::build_effects(const World& world, const glm::mat4& view, float pixel_size) {
    effect_vertices_.clear();
    // The rows of the view's rotation are the camera's axes in world space, because a rotation's
    // inverse is its transpose.
    glm::vec3 right{view[0][0], view[1][0], view[2][0]};
    glm::vec3 up{view[0][1], view[1][1], view[2][1]};
    glm::vec3 eye = glm::vec3(glm::inverse(view)[3]);

    // Corners go round the quad in order, and it is split into triangles a, b, c and a, c, d. A
    // round value of 1 makes the shader fade it to a disc, 0 keeps the full rectangle.
    auto quad = [&](glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, float round,
                    const Color& col) {
        auto v = [&](glm::vec3 p, float u, float w) {
            effect_vertices_.push_back(
                {{p.x, p.y, p.z}, {u, w}, round, {col.r, col.g, col.b, col.a}});
        };
        v(a, 0, 0);
        v(b, 1, 0);
        v(c, 1, 1);
        v(a, 0, 0);
        v(c, 1, 1);
        v(d, 0, 1);
    };

    for (const BlobShadow& s : shadows_) {
        // Lifted off the ground it lies on, so the depth test keeps it.
        glm::vec3 c = s.centre + s.normal * 0.03f;
        glm::vec3 x = s.half_across, z = s.half_along;
        quad(c - x - z, c + x - z, c + x + z, c - x + z, 1.0f, Color{0.0f, 0.0f, 0.0f, s.alpha});
    }
    visit_line_renderers(world, [&](const LineRenderer& line) {
        float width = line.drawn_width();
        glm::vec3 a = line.start_point(), b = line.end_point();
        // Written as a negation so that a NaN width is skipped too. The return ends this line
        // only, not the visit.
        if (!(width > 0) || a == b) return;
        // A ribbon turned about its own axis to face the camera.
        glm::vec3 along = b - a;
        glm::vec3 side = glm::cross(along, eye - (a + b) * 0.5f);
        float length = glm::length(side);
        // Seen end on, the cross product vanishes and has no direction to give, so the camera's
        // right axis stands in.
        side = length > 1e-6f ? side / length : right;
        // Never thinner than a pixel and a bit, or a far cable breaks up.
        auto half = [&](glm::vec3 p) {
            // At distance 100 with a pixel size of 0.00107 the least width is about 0.13, so a
            // cable 0.05 wide is widened. Each end is measured separately, so a long line can be
            // wider at its far end.
            return 0.5f * std::max(width, 1.25f * pixel_size * glm::length(p - eye));
        };
        quad(a - side * half(a), a + side * half(a), b + side * half(b), b - side * half(b), 0.0f,
             line.color);
    });
    visit_particle_systems(world, [&](const ParticleSystem& system) {
        if (canvas_of(system.object())) return;  // the UI renderer draws those
        for (const ParticleSystem::Particle& p : system.particles()) {
            float half = p.size * 0.5f;
            // Skips particles of zero, negative or NaN size.
            if (!(half > 0)) continue;
            glm::vec3 r = right * half, u = up * half;
            quad(p.position - r - u, p.position + r - u, p.position + r + u, p.position - r + u,
                 1.0f, p.color);
        }
    });
}

// Uploads what build_effects left in effect_vertices_ and draws it in a single call; with nothing
// to show it changes no GL state.
void Renderer3D::draw_effects(const glm::mat4& view_projection, const glm::vec3& eye) {
    if (effect_vertices_.empty()) return;
    glUseProgram(effect_program_);
    glUniformMatrix4fv(glGetUniformLocation(effect_program_, "u_view_projection"), 1, GL_FALSE,
                       glm::value_ptr(view_projection));
    // Must follow glUseProgram above, since the fog uniforms go to the program in use.
    set_fog_uniforms(effect_program_, eye);
    glBindVertexArray(effect_vao_);
    StreamBuffer& buffer = stream(effect_buffers_);
    glBindBuffer(GL_ARRAY_BUFFER, buffer.id);
    upload(GL_ARRAY_BUFFER, buffer.capacity, effect_vertices_.data(),
           effect_vertices_.size() * sizeof(EffectVertex));
    // Set on each call, because the pointers remember the buffer bound now and that differs from
    // camera to camera.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(EffectVertex),
                          reinterpret_cast<void*>(offsetof(EffectVertex, position)));
    // Reads three floats from uv onward, so the round flag must directly follow uv in
    // EffectVertex.
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(EffectVertex),
                          reinterpret_cast<void*>(offsetof(EffectVertex, uv)));
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(EffectVertex),
                          reinterpret_cast<void*>(offsetof(EffectVertex, color)));
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(effect_vertices_.size()));
    ++draw_calls_;
    triangles_ += static_cast<long long>(effect_vertices_.size() / 3);
}

}  // namespace sw
