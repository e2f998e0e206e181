/*
 * Turns the active objects of a world into batched mesh instances, depth-sorted cameras, one light
 * and one environment, and holds the camera maths between world and screen. collect_render_list()
 * walks the hierarchy once, carrying each parent's matrix down, and refills a list the caller
 * owns. scene_light() combines that list's light and environment with a sky, which active_sky()
 * can supply. The list holds raw component pointers, so it is good only while those objects exist.
 * The picked sky is one value shared by the whole program, not one per world.
 */
#include "platform/render/scene_render.hpp"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/world.hpp"

namespace sw {

namespace {

// active_self() is enough because a walk that skips an object never reaches its children.
bool skipped(const SceneObject& o) {
    return !o.active_self() || o.destroy_pending();
}

// Every active object not being destroyed, parents first, persistent roots
// before the scene's.
template <class F>
void walk(const SceneObject& o, F& visit) {
    if (skipped(o)) return;
    visit(o);
    for (auto& child : o.children()) walk(*child, visit);
}

// The visitor cannot end the walk; one that has its answer must ignore the remaining objects.
template <class F>
void walk(const World& world, F&& visit) {
    for (auto& root : world.persistent_roots()) walk(*root, visit);
    for (auto& root : world.scene_roots()) walk(*root, visit);
}

template <class T>
T* first_enabled(const SceneObject& o) {
    for (auto& c : o.components())
        if (auto* t = dynamic_cast<T*>(c.get()); t && t->enabled()) return t;
    return nullptr;
}

bool finite(float v) {
    return std::isfinite(v);
}

glm::vec4 to_vec4(const Color& c) {
    return {c.r, c.g, c.b, c.a};
}

glm::vec3 rgb(const Color& c) {
    return {c.r, c.g, c.b};
}

float finite_or(float v, float fallback) {
    return finite(v) ? v : fallback;
}

}  // namespace

// ---- MeshRenderer -----------------------------------------------------------

void MeshRenderer::describe(TypeBuilder<MeshRenderer>& t) {
    // The array size is tied to kMeshShapes: too many names fail to compile, while too few leave
    // null entries at the end.
    static constexpr std::array<const char*, kMeshShapes> kShapes{
        "box", "cylinder", "sphere", "plane", "cone", "capsule", "wedge"};
    static constexpr std::array<const char*, kMeshTextures> kTextures{
        "none", "checker", "stripes", "hazard", "asphalt", "grass", "concrete"};
    t.choice("shape", &MeshRenderer::shape, kShapes)
        .field("color", &MeshRenderer::color)
        .choice("texture", &MeshRenderer::texture, kTextures)
        .field("textureScale", &MeshRenderer::texture_scale)
        .field("emission", &MeshRenderer::emission);
}

// ---- Camera -----------------------------------------------------------------

PixelRect Camera::pixel_rect(int screen_width, int screen_height) const {
    PixelRect full{0, 0, static_cast<float>(screen_width), static_cast<float>(screen_height)};
    // Viewport values are fractions of the screen: position (0.5, 0) and size (0.5, 1) on 1280 x
    // 720 give x 640, width 640 and the full height.
    PixelRect r{viewport_position.x * full.w, viewport_position.y * full.h,
                viewport_size.x * full.w, viewport_size.y * full.h};
    if (!finite(r.x) || !finite(r.y) || !finite(r.w) || !finite(r.h)) return full;
    r = r.intersect(full);
    // A viewport wholly off screen falls back to the full one, which also keeps callers that
    // divide by width or height from meeting 0 while the screen has an area.
    return r.empty() ? full : r;
}

PixelRect Camera::pixel_rect() const {
    return pixel_rect(screen().width(), screen().height());
}

glm::mat4 Camera::view() const {
    const Transform& t = transform();
    glm::vec3 eye = t.position();
    // Left-handed to match perspectiveLH_NO() in projection(), so points ahead of the camera have
    // a positive z.
    return glm::lookAtLH(eye, eye + t.forward(), t.up());
}

glm::mat4 Camera::projection(float aspect) const {
    // Bad settings still give a usable view: a field of view of 200 becomes 179 and NaN becomes
    // 60, near 0 becomes 0.0001, and far 0.2 with near 0.3 becomes 300. Near and far must differ,
    // or the projection would divide by 0.
    float fov = finite(field_of_view) ? std::clamp(field_of_view, 1.0f, 179.0f) : 60.0f;
    float near = finite(near_plane) && near_plane > 1e-4f ? near_plane : 1e-4f;
    float far = finite(far_plane) && far_plane > near * 1.001f ? far_plane : near * 1000.0f;
    if (!(finite(aspect) && aspect > 0)) aspect = 1.0f;
    return glm::perspectiveLH_NO(glm::radians(fov), aspect, near, far);
}

glm::mat4 Camera::projection() const {
    PixelRect r = pixel_rect();
    return projection(r.w / r.h);
}

Ray Camera::screen_point_to_ray(float x, float y) const {
    PixelRect r = pixel_rect();
    // Screen y grows downwards and device y upwards, hence the flip: in an 800 x 600 view at the
    // screen's origin, (400, 150) gives (0, 0.5).
    glm::vec2 ndc{(x - r.x) / r.w * 2.0f - 1.0f, 1.0f - (y - r.y) / r.h * 2.0f};
    glm::mat4 inverse = glm::inverse(projection(r.w / r.h) * view());
    // Depths -1 and 1 are the near and far planes of this projection. The ray therefore starts on
    // the near plane, not at the camera's position.
    glm::vec4 a = inverse * glm::vec4(ndc, -1.0f, 1.0f);
    glm::vec4 b = inverse * glm::vec4(ndc, 1.0f, 1.0f);
    Ray ray;
    ray.origin = glm::vec3(a) / a.w;
    glm::vec3 d = glm::vec3(b) / b.w - ray.origin;
    float length = glm::length(d);
    // If the two points coincide or their distance is not finite, dividing would give a useless
    // direction, so the camera's forward is used.
    ray.direction = length > 0 && finite(length) ? d / length : transform().forward();
    return ray;
}

// The returned z is the distance along the camera's forward axis, not a depth buffer value. It is
// negative behind the camera, where x and y still come out as numbers, so callers must check z
// first.
glm::vec3 Camera::world_to_screen_point(glm::vec3 world) const {
    PixelRect r = pixel_rect();
    glm::vec4 eye = view() * glm::vec4(world, 1.0f);
    glm::vec4 clip = projection(r.w / r.h) * eye;
    // w is near 0 for points level with the camera itself; the small value avoids a division by 0.
    float w = std::abs(clip.w) > 1e-12f ? clip.w : 1e-12f;
    glm::vec2 ndc = glm::vec2(clip) / w;
    return {r.x + (ndc.x * 0.5f + 0.5f) * r.w, r.y + (0.5f - ndc.y * 0.5f) * r.h, eye.z};
}

void Camera::describe(TypeBuilder<Camera>& t) {
    static constexpr std::array<const char*, 4> kClear{"sky", "color", "depth", "nothing"};
    t.field("fieldOfView", &Camera::field_of_view)
        .field("nearClipPlane", &Camera::near_plane)
        .field("farClipPlane", &Camera::far_plane)
        .field("depth", &Camera::depth)
        .choice("clear", &Camera::clear, kClear)
        .field("clearColor", &Camera::clear_color)
        .field("viewportPosition", &Camera::viewport_position)
        .field("viewportSize", &Camera::viewport_size);
}

// Gives the first camera on a tagged object, else the first camera in hierarchy order, else null.
// Only the first enabled camera of each object is considered.
Camera* main_camera(const World& world) {
    Camera* first = nullptr;
    Camera* tagged = nullptr;
    walk(world, [&](const SceneObject& o) {
        if (tagged) return;
        Camera* c = first_enabled<Camera>(o);
        if (!c) return;
        if (!first) first = c;
        if (o.compare_tag("MainCamera")) tagged = c;
    });
    return tagged ? tagged : first;
}

Camera* main_camera() {
    World* w = World::current();
    return w ? main_camera(*w) : nullptr;
}

std::vector<Camera*> cameras_in_draw_order(const World& world) {
    std::vector<Camera*> out;
    walk(world, [&](const SceneObject& o) {
        for (auto& c : o.components())
            if (auto* cam = dynamic_cast<Camera*>(c.get()); cam && cam->enabled())
                out.push_back(cam);
    });
    // Stable, so cameras of equal depth keep their hierarchy order and do not swap between frames.
    std::stable_sort(out.begin(), out.end(),
                     [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
    return out;
}

// ---- Light and environment --------------------------------------------------

glm::vec3 DirectionalLight::direction() const {
    return transform().forward();
}

void DirectionalLight::describe(TypeBuilder<DirectionalLight>& t) {
    t.field("color", &DirectionalLight::color)
        .field("intensity", &DirectionalLight::intensity)
        .field("ambient", &DirectionalLight::ambient);
}

void SkyMaterial::activate() {
    set_active_sky(this);
}

void SkyMaterial::describe(TypeBuilder<SkyMaterial>& t) {
    t.field("top", &SkyMaterial::top)
        .field("horizon", &SkyMaterial::horizon)
        .field("bottom", &SkyMaterial::bottom)
        .field("sunColor", &SkyMaterial::sun_color)
        .field("sunIntensity", &SkyMaterial::sun_intensity)
        .field("ambient", &SkyMaterial::ambient)
        .op("Activate", &SkyMaterial::activate);
}

void Environment::describe(TypeBuilder<Environment>& t) {
    t.field("sky", &Environment::sky)
        .field("fog", &Environment::fog)
        .field("fogFromSky", &Environment::fog_from_sky)
        .field("fogColor", &Environment::fog_color)
        .field("fogStart", &Environment::fog_start)
        .field("fogEnd", &Environment::fog_end)
        .field("ambient", &Environment::ambient)
        .field("ambientGround", &Environment::ambient_ground);
}

Environment* active_environment(const World& world) {
    Environment* found = nullptr;
    walk(world, [&](const SceneObject& o) {
        if (!found) found = first_enabled<Environment>(o);
    });
    return found;
}

namespace {

// Being a Ref, it gives null once the sky's object is gone, and active_sky() moves on to its next
// choice.
Ref<SkyMaterial>& picked_sky() {
    static Ref<SkyMaterial> sky;
    return sky;
}

}  // namespace

void set_active_sky(SkyMaterial* sky) {
    picked_sky().reset(sky);
}

// A picked sky comes first, then the active environment's, then a default one. The result may
// refer to a live component, so look it up again instead of keeping it.
const SkyMaterial& active_sky(const World& world) {
    if (SkyMaterial* s = picked_sky().get()) return *s;
    if (Environment* e = active_environment(world))
        if (SkyMaterial* s = e->sky.get()) return *s;
    static const SkyMaterial fallback;
    return fallback;
}

const SkyMaterial& active_sky() {
    if (World* w = World::current()) return active_sky(*w);
    if (SkyMaterial* s = picked_sky().get()) return *s;
    static const SkyMaterial fallback;
    return fallback;
}

SceneLight scene_light(const RenderList& list, const SkyMaterial& sky) {
    SceneLight out;
    // Without a light: a plain sun from above, a little from the front left.
    glm::vec3 direction = glm::normalize(glm::vec3(0.35f, -1.0f, 0.5f));
    // Without a light, the sun colour and its ambient share keep the defaults of SceneLight and
    // only the direction is set here.
    if (const DirectionalLight* l = list.light) {
        direction = l->direction();
        out.sun = rgb(l->color) * finite_or(l->intensity, 1.0f);
        out.sun_ambient = finite_or(l->ambient, 0.0f);
    }
    // direction is the way the light travels; shading needs the way back to it.
    out.to_light = -direction;
    if (const Environment* env = list.environment) {
        out.ambient_sky = rgb(env->ambient);
        out.ambient_ground = rgb(env->ambient_ground);
    }
    // The sky scales the light and does not replace it: white light of intensity 2 under a white
    // sky sun of 0.5 ends at 1. A negative sky intensity counts as 0.
    out.sun *= rgb(sky.sun_color) * std::max(finite_or(sky.sun_intensity, 1.0f), 0.0f);
    out.ambient_sky *= rgb(sky.ambient);
    out.ambient_ground *= rgb(sky.ambient);
    return out;
}

// ---- Render list ------------------------------------------------------------

std::size_t RenderList::batch_index(bool transparent, bool mirrored, MeshShape shape,
                                    MeshTexture texture) {
    // Mixed-radix index, with texture changing fastest. For 7 shapes and 7 textures, an opaque
    // mirrored mesh with shape 1 and texture 1 gets ((0 * 2 + 1) * 7 + 1) * 7 + 1 = 57. All opaque
    // batches come before the transparent ones.
    return ((static_cast<std::size_t>(transparent) * 2 + static_cast<std::size_t>(mirrored)) *
                kMeshShapes +
            static_cast<std::size_t>(shape)) *
               kMeshTextures +
           static_cast<std::size_t>(texture);
}

namespace {

struct Collector {
    RenderList& out;

    void visit(const SceneObject& o, const glm::mat4& parent) {
        if (skipped(o)) return;
        const Transform& t = o.transform();
        // Parent, then translation, rotation and scale, so a vertex is scaled first and moved
        // last. Children receive this matrix as their parent, scale included.
        glm::mat4 model =
            glm::translate(parent, t.local_position()) * glm::mat4_cast(t.local_rotation());
        model = glm::scale(model, t.local_scale());
        for (auto& c : o.components()) {
            Component* comp = c.get();
            // is_behaviour() must be tested first, since the static_cast is valid only for a
            // component that is a Behaviour.
            if (!comp->is_behaviour() || !static_cast<Behaviour*>(comp)->enabled()) continue;
            if (auto* mesh = dynamic_cast<MeshRenderer*>(comp)) {
                add(*mesh, model);
            } else if (auto* cam = dynamic_cast<Camera*>(comp)) {
                out.cameras.push_back(cam);
            } else if (auto* light = dynamic_cast<DirectionalLight*>(comp)) {
                // The first light in hierarchy order wins, persistent roots before the scene's;
                // later ones are ignored.
                if (!out.light) out.light = light;
            } else if (auto* env = dynamic_cast<Environment*>(comp)) {
                if (!out.environment) out.environment = env;
            }
        }
        for (auto& child : o.children()) visit(*child, model);
    }

    void add(const MeshRenderer& mesh, const glm::mat4& model) {
        auto shape = static_cast<std::size_t>(mesh.shape);
        auto texture = static_cast<std::size_t>(mesh.texture);
        // A value outside the enums would index past the batches, so such a mesh is left out and
        // not counted.
        if (shape >= kMeshShapes || texture >= kMeshTextures) return;
        bool transparent = mesh.color.a < 0.999f;
        // Negative when an odd number of axes is mirrored, as with scale (-1, 1, 1), which
        // reverses the winding of triangles. Two mirrored axes cancel out.
        bool mirrored = glm::determinant(glm::mat3(model)) < 0.0f;
        float scale = finite(mesh.texture_scale) ? mesh.texture_scale : 1.0f;
        float emission = finite(mesh.emission) ? std::clamp(mesh.emission, 0.0f, 1.0f) : 0.0f;
        out.batches[RenderList::batch_index(transparent, mirrored, mesh.shape, mesh.texture)]
            .instances.push_back({model, to_vec4(mesh.color), scale, emission});
        ++out.instance_count;
    }
};

}  // namespace

void collect_render_list(const World& world, RenderList& out) {
    // Labels are written on every call, so a new list needs no setup of its own.
    for (bool transparent : {false, true})
        for (bool mirrored : {false, true})
            for (std::size_t s = 0; s < kMeshShapes; ++s)
                for (std::size_t x = 0; x < kMeshTextures; ++x) {
                    auto shape = static_cast<MeshShape>(s);
                    auto texture = static_cast<MeshTexture>(x);
                    MeshBatch& b =
                        out.batches[RenderList::batch_index(transparent, mirrored, shape, texture)];
                    b.shape = shape;
                    b.texture = texture;
                    b.transparent = transparent;
                    b.mirrored = mirrored;
                    // Empties every batch, used or not; otherwise the previous frame's meshes
                    // would be collected again on top.
                    b.instances.clear();
                }
    out.cameras.clear();
    out.light = nullptr;
    out.environment = nullptr;
    out.instance_count = 0;
    Collector collector{out};
    glm::mat4 identity{1.0f};
    for (auto& root : world.persistent_roots()) collector.visit(*root, identity);
    for (auto& root : world.scene_roots()) collector.visit(*root, identity);
    // Same order as cameras_in_draw_order(): lower depth first, ties in hierarchy order.
    std::stable_sort(out.cameras.begin(), out.cameras.end(),
                     [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
}

}  // namespace sw
