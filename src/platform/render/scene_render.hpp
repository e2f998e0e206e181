#pragma once
// The 3D scene as data: meshes, cameras, the light, the environment (sky,
// fog, ambient light). State and maths only; platform/backend/renderer3d
// draws it, and tests check it without GL.
//
// Coordinates are the engine's: y up, left-handed (+x right, +z forward). A
// camera looks along its object's +z; its view space is left-handed too and
// the projection maps it to GL clip space (depth -1..1).

#include <array>
#include <cstddef>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "platform/core/behaviour.hpp"
#include "platform/data/registry.hpp"
#include "platform/ui/screen.hpp"

namespace sw {

class World;

// ---- Meshes -----------------------------------------------------------------

enum class MeshShape { box, cylinder, sphere, plane, cone, capsule, wedge };
inline constexpr std::size_t kMeshShapes = 7;

// Small textures made in code at start-up, multiplied by the mesh colour.
enum class MeshTexture { none, checker, stripes, hazard, asphalt, grass, concrete };
inline constexpr std::size_t kMeshTextures = 7;

// A primitive shape centred on the object and sized by its transform (see
// platform/backend/meshes.hpp for each shape's extent).
class MeshRenderer : public Behaviour {
    SW_COMPONENT(MeshRenderer)
  public:
    MeshShape shape = MeshShape::box;
    Color color;
    MeshTexture texture = MeshTexture::none;
    // Texture repeats per world unit, along the object's own axes (0.25: one
    // tile every 4 units, whatever the object's size).
    float texture_scale = 1.0f;
    // 0..1: how much of its colour shows whatever the light (lamps, lit
    // windows at night).
    float emission = 0.0f;

    static void describe(TypeBuilder<MeshRenderer>& t);
};

// ---- Cameras ----------------------------------------------------------------

struct Ray {
    glm::vec3 origin{0.0f};
    glm::vec3 direction{0.0f, 0.0f, 1.0f};  // unit length
    glm::vec3 point_at(float distance) const { return origin + direction * distance; }
};

// What a camera does to its viewport before drawing: the sky, a flat colour,
// only the depth (drawn over the cameras before it), or nothing.
enum class CameraClear { sky, color, depth, nothing };

class Camera : public Behaviour {
    SW_COMPONENT(Camera)
  public:
    float field_of_view = 60.0f;  // vertical, degrees
    float near_plane = 0.3f;
    float far_plane = 1000.0f;
    float depth = 0.0f;  // cameras draw from the lowest depth up
    CameraClear clear = CameraClear::sky;
    Color clear_color{0.19f, 0.30f, 0.47f, 1.0f};
    // Part of the screen, normalized, (0,0) the top-left corner like UI pixels.
    glm::vec2 viewport_position{0.0f};
    glm::vec2 viewport_size{1.0f};

    // The viewport in pixels (top-left origin) on a screen of that size;
    // clipped to the screen, and the whole screen when the rect is unusable.
    PixelRect pixel_rect(int screen_width, int screen_height) const;
    PixelRect pixel_rect() const;  // on screen()

    // World to view: the inverse of the object's position and rotation
    // (scale is ignored).
    glm::mat4 view() const;
    // View to clip space for a viewport of that aspect (width / height).
    // Unusable values (a field of view outside 1..179, near <= 0, far <=
    // near) are read as the nearest usable ones.
    glm::mat4 projection(float aspect) const;
    glm::mat4 projection() const;  // for its viewport on screen()

    // The ray from the camera through a screen pixel (top-left origin, y
    // down, like pointers), starting on the near plane.
    Ray screen_point_to_ray(float x, float y) const;
    // Screen pixel of a world point (top-left origin) and its distance in
    // front of the camera (negative: behind).
    glm::vec3 world_to_screen_point(glm::vec3 world) const;

    static void describe(TypeBuilder<Camera>& t);
};

// The enabled camera on an active object tagged "MainCamera", else the first
// enabled one in hierarchy order, else null.
Camera* main_camera(const World& world);
Camera* main_camera();  // of the current world

// Enabled cameras on active objects, by depth (ties in hierarchy order).
std::vector<Camera*> cameras_in_draw_order(const World& world);

// ---- Light and environment --------------------------------------------------

// Sunlight along the object's forward axis.
class DirectionalLight : public Behaviour {
    SW_COMPONENT(DirectionalLight)
  public:
    Color color{1.0f, 0.96f, 0.88f, 1.0f};
    float intensity = 1.0f;
    // Share of the light that reaches every surface, also those facing away.
    float ambient = 0.15f;

    glm::vec3 direction() const;  // unit, the way the light travels

    static void describe(TypeBuilder<DirectionalLight>& t);
};

// A vertical gradient behind everything: top at the zenith, horizon at eye
// level, bottom straight down.
class SkyMaterial : public Component {
    SW_COMPONENT(SkyMaterial)
  public:
    Color top{0.24f, 0.47f, 0.80f, 1.0f};
    Color horizon{0.72f, 0.83f, 0.93f, 1.0f};
    Color bottom{0.42f, 0.45f, 0.47f, 1.0f};
    // The light under this sky, as tints of the scene's sun and ambient:
    // white and 1 leave them as they are, so a day sky needs none.
    Color sun_color{1.0f, 1.0f, 1.0f, 1.0f};
    float sun_intensity = 1.0f;
    Color ambient{1.0f, 1.0f, 1.0f, 1.0f};

    // Makes this the sky drawn (set_active_sky).
    void activate();

    static void describe(TypeBuilder<SkyMaterial>& t);
};

class Environment : public Behaviour {
    SW_COMPONENT(Environment)
  public:
    Ref<SkyMaterial> sky;
    // Linear distance fog from fogStart to fogEnd (world units). The fog is
    // the active sky's horizon colour unless fogFromSky is off.
    bool fog = true;
    bool fog_from_sky = true;
    Color fog_color{0.72f, 0.83f, 0.93f, 1.0f};
    float fog_start = 60.0f;
    float fog_end = 300.0f;
    // Light from the sky on surfaces facing up, and from the ground on those
    // facing down (blended by the surface's slope).
    Color ambient{0.40f, 0.45f, 0.52f, 1.0f};
    Color ambient_ground{0.25f, 0.23f, 0.20f, 1.0f};

    static void describe(TypeBuilder<Environment>& t);
};

// The first enabled Environment on an active object, or null.
Environment* active_environment(const World& world);

// The sky the renderer draws. Game code may pick one at run time; null (or
// the picked one being destroyed) goes back to the Environment's sky, and
// without one to a built-in default.
void set_active_sky(SkyMaterial* sky);
const SkyMaterial& active_sky(const World& world);
const SkyMaterial& active_sky();  // for the current world

// ---- What one frame draws ---------------------------------------------------

struct MeshInstance {
    glm::mat4 model{1.0f};
    glm::vec4 color{1.0f};
    float texture_scale = 1.0f;
    float emission = 0.0f;
};

// Instances sharing one draw: same shape and texture, opaque or not, and
// mirrored (negative scale, which turns the winding round) or not.
struct MeshBatch {
    MeshShape shape = MeshShape::box;
    MeshTexture texture = MeshTexture::none;
    bool transparent = false;
    bool mirrored = false;
    std::vector<MeshInstance> instances;
};

struct RenderList {
    // Every combination, in draw order: opaque before transparent. Empty
    // ones stay, so their storage is reused from frame to frame.
    std::array<MeshBatch, 2 * 2 * kMeshShapes * kMeshTextures> batches;
    std::vector<Camera*> cameras;  // draw order
    const DirectionalLight* light = nullptr;
    const Environment* environment = nullptr;
    std::size_t instance_count = 0;

    static std::size_t batch_index(bool transparent, bool mirrored, MeshShape shape,
                                   MeshTexture texture);
    const MeshBatch& batch(bool transparent, bool mirrored, MeshShape shape,
                           MeshTexture texture) const {
        return batches[batch_index(transparent, mirrored, shape, texture)];
    }
};

// The light meshes are shaded with: the sun (the list's light, or a plain
// one from above) and the Environment's ambient, both tinted by the sky.
struct SceneLight {
    glm::vec3 to_light{0.0f, 1.0f, 0.0f};  // unit, toward the sun
    glm::vec3 sun{1.0f};                   // colour times intensity
    float sun_ambient = 0.15f;
    glm::vec3 ambient_sky{0.40f, 0.45f, 0.52f};
    glm::vec3 ambient_ground{0.25f, 0.23f, 0.20f};
};
SceneLight scene_light(const RenderList& list, const SkyMaterial& sky);

// Fills `out` with this frame's meshes (enabled MeshRenderers on objects
// active in the hierarchy, not being destroyed), cameras, light and
// environment.
void collect_render_list(const World& world, RenderList& out);

}  // namespace sw
