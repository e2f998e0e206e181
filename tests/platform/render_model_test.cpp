// The render model without GL: camera maths, camera and sky choice, what a
// frame draws and how it is grouped, and the primitive meshes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include <glm/geometric.hpp>

#include "platform/backend/meshes.hpp"
#include "platform/core/world.hpp"
#include "platform/render/render.hpp"

namespace {

using glm::vec3;

// The screen and the active sky are reached through free functions and outlive any one World, so
// both are reset before and after each test; otherwise a sky picked by one test would still be
// active in the next. The world is a member, so each test gets a fresh one, and the component
// pointers returned by the helpers are good only while it lives.
class RenderModel : public ::testing::Test {
  protected:
    void SetUp() override {
        sw::screen().reset();  // 1280x720
        sw::set_active_sky(nullptr);
    }
    void TearDown() override {
        sw::set_active_sky(nullptr);
        sw::screen().reset();
    }

    // Angles are in degrees, in the order pitch, yaw, roll: {0, 30, 0} turns the camera 30 degrees
    // about up. Lens, depth and tag keep their defaults.
    sw::Camera* camera(const std::string& name, vec3 position = vec3(0), vec3 euler = vec3(0),
                       sw::SceneObject* parent = nullptr) {
        auto& o = w.create_object(name, parent);
        o.transform().set_local_position(position);
        o.transform().set_local_euler_angles(euler);
        return o.add_component<sw::Camera>();
    }
    // Sets the shape alone, so the mesh falls in the opaque, unmirrored, untextured batch unless
    // the test changes something else on it.
    sw::MeshRenderer* mesh(const std::string& name, sw::MeshShape shape,
                           sw::SceneObject* parent = nullptr) {
        auto& o = w.create_object(name, parent);
        auto* m = o.add_component<sw::MeshRenderer>();
        m->shape = shape;
        return m;
    }

    sw::World w;
};

// ---- Camera maths -----------------------------------------------------------

bool inside_clip(const glm::vec4& c) {
    // Tests in clip space, before the divide by w, with z in GL's range of -w to w. A point behind
    // the eye has a negative w; dividing by it first would flip the signs and could make the point
    // look visible.
    return c.w > 0 && std::abs(c.x) <= c.w && std::abs(c.y) <= c.w && std::abs(c.z) <= c.w;
}

// The eye is off the origin and yawed, so a view matrix that drops the translation or turns the
// wrong way fails here. The distances bracket the default lens: 0.1 must fall short of the near
// plane, 999 must still lie inside the far plane and 1001 beyond it. Changing those defaults means
// changing these numbers.
TEST_F(RenderModel, PointsInFrontProjectInsideTheClipVolumeAndBehindDoNot) {
    sw::Camera* cam = camera("Cam", {1, 2, 3}, {0, 30, 0});
    glm::mat4 vp = cam->projection() * cam->view();
    vec3 eye{1, 2, 3};
    vec3 fwd = cam->transform().forward();
    EXPECT_TRUE(inside_clip(vp * glm::vec4(eye + fwd * 10.0f, 1)));
    EXPECT_TRUE(inside_clip(vp * glm::vec4(eye + fwd * 999.0f, 1)));
    EXPECT_FALSE(inside_clip(vp * glm::vec4(eye - fwd * 10.0f, 1)));    // behind
    EXPECT_FALSE(inside_clip(vp * glm::vec4(eye + fwd * 0.1f, 1)));     // before near
    EXPECT_FALSE(inside_clip(vp * glm::vec4(eye + fwd * 1001.0f, 1)));  // past far
    // Depth grows with distance (GL depth test LESS keeps the nearer one).
    glm::vec4 a = vp * glm::vec4(eye + fwd * 5.0f, 1), b = vp * glm::vec4(eye + fwd * 50.0f, 1);
    // The depth test works on z / w rather than clip z, so the order is compared after the divide.
    EXPECT_LT(a.z / a.w, b.z / b.w);
}

// The signs follow pixel coordinates, in which y grows downward: right = 1 means x above 640, and
// below = -1 means y under 360, in the upper half.
struct ScreenCase {
    const char* name;
    vec3 euler;        // camera at the origin
    vec3 point;        // world point
    int right, below;  // expected side of the screen centre: +1, -1 or 0
};

// RenderModel already derives from Test, so the parameter comes in through WithParamInterface;
// TestWithParam would add a second Test base.
class CameraSides : public RenderModel, public ::testing::WithParamInterface<ScreenCase> {};

// Checks sides rather than exact pixels, so the table does not depend on the field of view. A
// pitch of 30 tips the camera down, so a point level with it lands above the centre; a roll of 90
// turns the camera's right to world up, so a point above the axis lands on the right.
TEST_P(CameraSides, WorldPointsLandOnTheExpectedSideOfTheScreen) {
    const ScreenCase& c = GetParam();
    sw::Camera* cam = camera("Cam", vec3(0), c.euler);
    vec3 s = cam->world_to_screen_point(c.point);
    EXPECT_GT(s.z, 0) << "in front";
    // Half a pixel either way counts as the centre, which absorbs rounding: 640.2 gives 0, 641
    // gives 1 and 639 gives -1.
    auto side = [](float v, float centre) {
        return std::abs(v - centre) < 0.5f ? 0 : (v > centre ? 1 : -1);
    };
    EXPECT_EQ(side(s.x, 640), c.right) << s.x;
    EXPECT_EQ(side(s.y, 360), c.below) << s.y;
}

// Left-handed: +x is right of +z forward, and +90 about up turns forward
// to +x, so the camera's right is then -z.
const ScreenCase kSides[] = {
    {"ahead", {0, 0, 0}, {0, 0, 5}, 0, 0},
    {"right", {0, 0, 0}, {1, 0, 5}, 1, 0},
    {"left", {0, 0, 0}, {-1, 0, 5}, -1, 0},
    {"up", {0, 0, 0}, {0, 1, 5}, 0, -1},
    {"yawed_ahead", {0, 90, 0}, {5, 0, 0}, 0, 0},
    {"yawed_right", {0, 90, 0}, {5, 0, -1}, 1, 0},
    {"pitched_down_ground", {30, 0, 0}, {0, 0, 5}, 0, -1},
    {"rolled", {0, 0, 90}, {0, 1, 5}, 1, 0},
};

// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Table, CameraSides, ::testing::ValuesIn(kSides),
                         [](const auto& info) { return std::string(info.param.name); });

// Each point is projected to a pixel, and the ray sent back through that pixel has to pass through
// the point. The centre ray is checked against the transform first, because a mistake shared by
// both directions would cancel out in the round trip.
TEST_F(RenderModel, ScreenPointRaysGoBackThroughTheWorldPoint) {
    sw::Camera* cam = camera("Cam", {3, 4, -2}, {20, 40, 0});
    sw::Ray centre = cam->screen_point_to_ray(640, 360);
    EXPECT_NEAR(glm::dot(centre.direction, cam->transform().forward()), 1.0f, 1e-4f);
    // Rays begin on the near plane, not at the eye, so at the screen centre the origin lies
    // near_plane units ahead of the camera.
    EXPECT_NEAR(glm::length(centre.origin - vec3(3, 4, -2)), cam->near_plane, 1e-3f);

    for (vec3 p : {vec3(0, 0, 10), vec3(10, 1, 5), vec3(-4, -2, 30)}) {
        vec3 s = cam->world_to_screen_point(p);
        // No pixel's ray reaches a point behind the camera, so such a point has nothing to
        // compare.
        if (s.z <= 0) continue;
        sw::Ray r = cam->screen_point_to_ray(s.x, s.y);
        vec3 to = p - r.origin;
        // This is how far along the ray the point lies, which holds because the direction has unit
        // length. What remains after taking that part away is the distance from the point to the
        // ray. The tolerance grows with range: about 0.03 at 30 units.
        float along = glm::dot(to, r.direction);
        EXPECT_LT(glm::length(to - r.direction * along), 1e-3f * glm::length(to))
            << s.x << "," << s.y;
    }
}

TEST_F(RenderModel, ViewportRectIsTopLeftNormalizedAndFallsBackToTheScreen) {
    sw::Camera* cam = camera("Cam");
    cam->viewport_position = {0.5f, 0.0f};
    cam->viewport_size = {0.5f, 0.5f};
    // Both fields are fractions of the 1280x720 screen: x = 0.5 * 1280 = 640, y = 0, width 640 and
    // height 0.5 * 720 = 360.
    EXPECT_EQ(cam->pixel_rect(), (sw::PixelRect{640, 0, 640, 360}));
    // The middle of its own viewport looks straight ahead.
    sw::Ray r = cam->screen_point_to_ray(960, 180);
    // Screen points are whole-screen pixels even for a partial viewport. This one covers x 640 to
    // 1280 and y 0 to 360, so its middle is 960,180, not 320,180.
    EXPECT_NEAR(r.direction.z, 1.0f, 1e-4f);

    // A width that is zero, NaN or negative selects the full screen, so a bad value in scene data
    // still gives a usable rectangle.
    for (glm::vec2 size : {glm::vec2(0, 1), glm::vec2(NAN, 1), glm::vec2(-1, -1)}) {
        cam->viewport_position = {0, 0};
        cam->viewport_size = size;
        EXPECT_EQ(cam->pixel_rect(), (sw::PixelRect{0, 0, 1280, 720}));
    }
    cam->viewport_position = {0.75f, 0.5f};
    cam->viewport_size = {1, 1};  // clipped to the screen
    // The corner is at 0.75 * 1280 = 960 and 0.5 * 720 = 360. A full-size rectangle from there
    // would run off the screen, so what is left is 1280 - 960 = 320 by 720 - 360 = 360.
    EXPECT_EQ(cam->pixel_rect(), (sw::PixelRect{960, 360, 320, 360}));
}

TEST_F(RenderModel, UnusableLensValuesStillGiveAFiniteProjection) {
    sw::Camera* cam = camera("Cam");
    // In turn: no field of view, a near plane behind the eye, near beyond far, all NaN, and an
    // angle past a full turn. Put straight into a perspective formula, such values can divide by
    // zero or spread NaN through the matrix.
    for (auto [fov, n, f] : {std::tuple{0.0f, 0.3f, 1000.0f}, std::tuple{60.0f, -1.0f, 10.0f},
                             std::tuple{60.0f, 5.0f, 1.0f}, std::tuple{NAN, NAN, NAN},
                             std::tuple{400.0f, 0.3f, 1000.0f}}) {
        cam->field_of_view = fov;
        cam->near_plane = n;
        cam->far_plane = f;
        glm::mat4 p = cam->projection(16.0f / 9.0f);
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                EXPECT_TRUE(std::isfinite(p[i][j])) << fov << " " << n << " " << f;
        // Finite entries alone would also allow a matrix of zeros. A point two units ahead must
        // still get a positive w, so it counts as in front.
        EXPECT_GT((p * glm::vec4(0, 0, 2, 1)).w, 0);
    }
}

// ---- Which camera -----------------------------------------------------------

TEST_F(RenderModel, MainCameraPrefersTheTaggedEnabledOne) {
    // A world without a camera gives null rather than an error, so callers have to check the
    // result.
    EXPECT_EQ(sw::main_camera(w), nullptr);
    sw::Camera* first = camera("First");
    EXPECT_EQ(sw::main_camera(w), first);

    sw::Camera* tagged = camera("Tagged");
    // The tag beats creation order: this camera was made second and still wins over the first.
    tagged->object().set_tag("MainCamera");
    EXPECT_EQ(sw::main_camera(w), tagged);

    tagged->set_enabled(false);
    EXPECT_EQ(sw::main_camera(w), first);
    tagged->set_enabled(true);
    // The component was switched back on just above, so this step tests the object's own active
    // flag by itself.
    tagged->object().set_active(false);
    EXPECT_EQ(sw::main_camera(w), first);

    // Under an inactive parent counts as inactive.
    auto& rig = w.create_object("Rig");
    sw::Camera* nested = camera("Nested", vec3(0), vec3(0), &rig);
    nested->object().set_tag("MainCamera");
    // The earlier tagged camera is still inactive here, which leaves this one as the sole usable
    // tagged camera.
    EXPECT_EQ(sw::main_camera(w), nested);
    rig.set_active(false);
    EXPECT_EQ(sw::main_camera(w), first);
}

TEST_F(RenderModel, CamerasDrawByDepthThenHierarchyOrder) {
    sw::Camera* a = camera("A");
    sw::Camera* b = camera("B");
    sw::Camera* c = camera("C");
    sw::Camera* off = camera("Off");
    a->depth = 2;
    b->depth = -1;
    c->depth = 2;
    off->set_enabled(false);
    // Lower depth draws first, so b at -1 leads. a and c tie at 2 and keep the order they were
    // created in; an unstable sort could swap them from frame to frame. The disabled camera is
    // left out.
    EXPECT_EQ(sw::cameras_in_draw_order(w), (std::vector<sw::Camera*>{b, a, c}));
    sw::RenderList list;
    sw::collect_render_list(w, list);
    EXPECT_EQ(list.cameras, (std::vector<sw::Camera*>{b, a, c}));
}

// ---- Sky --------------------------------------------------------------------

TEST_F(RenderModel, ActiveSkyFallsBackFromPickedToEnvironmentToDefault) {
    // Kept by reference and compared by address further down, so the default sky has to be one
    // lasting object, not a temporary built on each call.
    const sw::SkyMaterial& fallback = sw::active_sky(w);
    EXPECT_EQ(fallback.top, sw::SkyMaterial().top);

    auto& skies = w.create_object("Skies");
    auto* dusk = skies.add_component<sw::SkyMaterial>();
    auto* noon = skies.add_component<sw::SkyMaterial>();
    auto& env_object = w.create_object("Environment");
    auto* env = env_object.add_component<sw::Environment>();
    env->sky = noon;
    // Compares addresses, since two skies with default colours would be equal by value.
    EXPECT_EQ(&sw::active_sky(w), noon);

    dusk->activate();  // what scene data's "Activate" calls
    EXPECT_EQ(&sw::active_sky(w), dusk);
    sw::set_active_sky(nullptr);
    EXPECT_EQ(&sw::active_sky(w), noon);

    // A disabled environment is not used.
    env->set_enabled(false);
    EXPECT_EQ(&sw::active_sky(w), &fallback);
    env->set_enabled(true);

    // A picked sky that is destroyed goes back to the environment's.
    auto& other = w.create_object("Other");
    sw::set_active_sky(other.add_component<sw::SkyMaterial>());
    w.destroy(other);
    // Destruction takes effect at the end of a frame, so one has to run before the pick is gone.
    // The active sky must not keep pointing at the destroyed component.
    w.run_frame(1.0 / 60.0);
    EXPECT_EQ(&sw::active_sky(w), noon);
}

// ---- What a frame draws -----------------------------------------------------

TEST_F(RenderModel, RenderListGroupsShownMeshesByShapeTextureAndBlend) {
    using sw::MeshShape, sw::MeshTexture;
    for (int i = 0; i < 3; ++i) mesh("Box" + std::to_string(i), MeshShape::box);
    mesh("Checker", MeshShape::box)->texture = MeshTexture::checker;
    mesh("Ball", MeshShape::sphere);
    mesh("Glass", MeshShape::box)->color.a = 0.5f;
    // A negative scale on one axis reverses the winding of the triangles, so mirrored meshes need
    // the opposite front face and cannot share a batch with the others.
    auto* mirror = mesh("Mirror", MeshShape::box);
    mirror->object().transform().set_local_scale({-1, 1, 1});
    mesh("Off", MeshShape::box)->set_enabled(false);
    auto* hidden = mesh("Hidden", MeshShape::box);
    hidden->object().set_active(false);
    // The cone is active itself; its parent alone hides it.
    mesh("UnderHidden", MeshShape::cone, &hidden->object());

    sw::RenderList list;
    sw::collect_render_list(w, list);
    // Ten meshes are made and seven shown: three plain boxes, the checker, the ball, the glass and
    // the mirror. Off, Hidden and UnderHidden drop out.
    EXPECT_EQ(list.instance_count, 7u);
    EXPECT_EQ(list.batch(false, false, MeshShape::box, MeshTexture::none).instances.size(), 3u);
    EXPECT_EQ(list.batch(false, false, MeshShape::box, MeshTexture::checker).instances.size(), 1u);
    EXPECT_EQ(list.batch(false, false, MeshShape::sphere, MeshTexture::none).instances.size(), 1u);
    // The first flag selects transparent batches and the second mirrored ones. An alpha of 0.5 is
    // enough to move the glass box out of the opaque batch.
    EXPECT_EQ(list.batch(true, false, MeshShape::box, MeshTexture::none).instances.size(), 1u);
    EXPECT_EQ(list.batch(false, true, MeshShape::box, MeshTexture::none).instances.size(), 1u);
    EXPECT_TRUE(list.batch(false, false, MeshShape::cone, MeshTexture::none).instances.empty());

    // Opaque batches come before transparent ones.
    bool seen_transparent = false;
    // The flag latches at the first transparent batch, after which an opaque one fails. Blending
    // needs the opaque surfaces behind it to be drawn already.
    for (const auto& b : list.batches) {
        if (b.transparent) seen_transparent = true;
        EXPECT_TRUE(b.transparent || !seen_transparent);
    }

    // Collecting again reuses the list without keeping the old frame.
    sw::collect_render_list(w, list);
    // Appending to the old contents would give 14 here.
    EXPECT_EQ(list.instance_count, 7u);
    EXPECT_EQ(list.batch(false, false, MeshShape::box, MeshTexture::none).instances.size(), 3u);
}

// The parent is scaled unevenly and the child is rotated under it, which shears the result. No
// single position, rotation and scale can express that, so the instance has to carry the full
// matrix.
TEST_F(RenderModel, InstanceMatrixIsTheObjectsWorldMatrix) {
    auto* base = mesh("Base", sw::MeshShape::box);
    auto& b = base->object().transform();
    b.set_local_position({1, 2, 3});
    b.set_local_euler_angles({10, 20, 30});
    b.set_local_scale({2, 1, 0.5f});
    auto* arm = mesh("Arm", sw::MeshShape::cylinder, &base->object());
    auto& a = arm->object().transform();
    a.set_local_position({0, 4, 0});
    a.set_local_euler_angles({0, 0, 45});
    a.set_local_scale({0.5f, 3, 0.5f});
    arm->color = {0.2f, 0.4f, 0.6f, 1};
    arm->texture_scale = 4;

    sw::RenderList list;
    sw::collect_render_list(w, list);
    // at(0) throws on an empty batch, so a missing instance fails the test instead of reading past
    // the end.
    const auto& inst =
        list.batch(false, false, sw::MeshShape::cylinder, sw::MeshTexture::none).instances.at(0);
    glm::mat4 expected = a.local_to_world_matrix();
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(inst.model[i][j], expected[i][j], 1e-4f);
    EXPECT_EQ(inst.color, glm::vec4(0.2f, 0.4f, 0.6f, 1));
    EXPECT_EQ(inst.texture_scale, 4);
}

// The disabled light comes first in the hierarchy, so simply taking the first one found would pick
// the wrong light.
TEST_F(RenderModel, FirstEnabledLightAndEnvironmentAreUsed) {
    auto& l1 = w.create_object("Off");
    l1.add_component<sw::DirectionalLight>()->set_enabled(false);
    auto& l2 = w.create_object("Sun");
    auto* sun = l2.add_component<sw::DirectionalLight>();
    l2.transform().set_local_euler_angles({90, 0, 0});  // pointing straight down
    auto& e = w.create_object("Env");
    auto* env = e.add_component<sw::Environment>();
    sw::RenderList list;
    sw::collect_render_list(w, list);
    EXPECT_EQ(list.light, sun);
    EXPECT_EQ(list.environment, env);
    // A pitch of 90 turns forward from +z to -y.
    EXPECT_NEAR(sun->direction().y, -1.0f, 1e-5f);
}

// Each mesh has its own shape and so its own batch, which lets index 0 identify it. The range is 0
// to 1: 3.0 becomes 1. NaN must become 0, which std::clamp would not do, as its comparisons with
// NaN are false and it returns the NaN.
TEST_F(RenderModel, EmissionIsCarriedClampedToTheInstance) {
    auto* lamp = mesh("Lamp", sw::MeshShape::sphere);
    lamp->emission = 0.8f;
    mesh("Bright", sw::MeshShape::box)->emission = 3.0f;
    mesh("Bad", sw::MeshShape::cone)->emission = std::nanf("");
    sw::RenderList list;
    sw::collect_render_list(w, list);
    using sw::MeshShape, sw::MeshTexture;
    EXPECT_FLOAT_EQ(
        list.batch(false, false, MeshShape::sphere, MeshTexture::none).instances.at(0).emission,
        0.8f);
    EXPECT_FLOAT_EQ(
        list.batch(false, false, MeshShape::box, MeshTexture::none).instances.at(0).emission, 1.0f);
    EXPECT_FLOAT_EQ(
        list.batch(false, false, MeshShape::cone, MeshTexture::none).instances.at(0).emission,
        0.0f);
}

TEST_F(RenderModel, ASkyTintsTheSunAndAmbientAndAPlainSkyLeavesThem) {
    auto& l = w.create_object("Sun");
    auto* sun = l.add_component<sw::DirectionalLight>();
    l.transform().set_local_euler_angles({90, 0, 0});  // straight down
    sun->color = {1.0f, 0.5f, 0.25f, 1};
    sun->intensity = 2.0f;
    sun->ambient = 0.3f;
    auto* env = w.create_object("Env").add_component<sw::Environment>();
    env->ambient = {0.4f, 0.4f, 0.6f, 1};
    env->ambient_ground = {0.2f, 0.2f, 0.2f, 1};
    sw::RenderList list;
    sw::collect_render_list(w, list);

    sw::SkyMaterial day;  // no light of its own
    sw::SceneLight lit = sw::scene_light(list, day);
    // to_light points from the surface to the light, the reverse of the light's own direction.
    EXPECT_NEAR(glm::distance(lit.to_light, vec3(0, 1, 0)), 0.0f, 1e-5f);
    // Colour times intensity: (1, 0.5, 0.25) * 2 = (2, 1, 0.5). The default sky multiplies by one.
    EXPECT_NEAR(glm::distance(lit.sun, vec3(2, 1, 0.5f)), 0.0f, 1e-5f);
    EXPECT_FLOAT_EQ(lit.sun_ambient, 0.3f);
    EXPECT_NEAR(glm::distance(lit.ambient_sky, vec3(0.4f, 0.4f, 0.6f)), 0.0f, 1e-5f);
    EXPECT_NEAR(glm::distance(lit.ambient_ground, vec3(0.2f)), 0.0f, 1e-5f);

    sw::SkyMaterial night;
    night.sun_color = {0.5f, 0.5f, 1.0f, 1};
    night.sun_intensity = 0.5f;
    night.ambient = {0.5f, 0.5f, 0.5f, 1};
    lit = sw::scene_light(list, night);
    // The sky's colour and intensity multiply the light's: red is 1 * 2 * 0.5 * 0.5 = 0.5 and blue
    // is 0.25 * 2 * 1 * 0.5 = 0.25. The sky's ambient scales both environment colours by half.
    EXPECT_NEAR(glm::distance(lit.sun, vec3(0.5f, 0.25f, 0.25f)), 0.0f, 1e-5f);
    EXPECT_NEAR(glm::distance(lit.ambient_sky, vec3(0.2f, 0.2f, 0.3f)), 0.0f, 1e-5f);
    EXPECT_NEAR(glm::distance(lit.ambient_ground, vec3(0.1f)), 0.0f, 1e-5f);

    // An unusable intensity leaves the sun as it is; a negative one puts it out.
    night.sun_intensity = std::nanf("");
    // Only the intensity factor is dropped; the sky's colour still applies, so green is 0.5 * 2 *
    // 0.5 = 0.5.
    EXPECT_NEAR(glm::distance(sw::scene_light(list, night).sun, vec3(1, 0.5f, 0.5f)), 0.0f, 1e-5f);
    night.sun_intensity = -1.0f;
    EXPECT_EQ(sw::scene_light(list, night).sun, vec3(0));
}

// With neither component in the world, scene_light still has to return something that shades: a
// white sun from well above and a little ambient.
TEST_F(RenderModel, WithoutLightOrEnvironmentTheDefaultsShade) {
    sw::RenderList list;
    sw::collect_render_list(w, list);
    sw::SceneLight lit = sw::scene_light(list, sw::SkyMaterial{});
    EXPECT_GT(lit.to_light.y, 0.8f);
    EXPECT_EQ(lit.sun, vec3(1));
    EXPECT_FLOAT_EQ(lit.sun_ambient, 0.15f);
}

// ---- Primitive meshes -------------------------------------------------------

class Meshes : public ::testing::TestWithParam<sw::MeshShape> {};

// An ASSERT here leaves this helper, not the calling test, which goes on to the next check. The
// helper has to return void for ASSERT to compile.
void check_mesh(sw::MeshShape shape, const sw::MeshData& m) {
    ASSERT_FALSE(m.indices.empty());
    ASSERT_EQ(m.indices.size() % 3, 0u);
    float half_height = shape == sw::MeshShape::capsule ? 1.0f : 0.5f;
    vec3 lo(1e9f), hi(-1e9f), inside(0);
    for (const auto& v : m.vertices) {
        // The mean of the vertices lies inside a convex shape, which gives the winding check below
        // its reference point.
        inside += v.position / static_cast<float>(m.vertices.size());
        EXPECT_NEAR(glm::length(v.normal), 1.0f, 1e-4f);
        lo = glm::min(lo, v.position);
        hi = glm::max(hi, v.position);
    }
    // Across: half a unit, or a little less where a coarse polygon stands
    // for a circle.
    for (float extent : {hi.x, -lo.x, hi.z, -lo.z}) {
        EXPECT_LE(extent, 0.5f + 1e-4f);
        // A regular hexagon in the circle reaches 0.5 * cos 30 = 0.433 across its flats and
        // passes; a square reaches 0.354 across its flats and fails.
        EXPECT_GT(extent, 0.43f);
    }
    EXPECT_NEAR(hi.y, shape == sw::MeshShape::plane ? 0.0f : half_height, 1e-4f);
    EXPECT_NEAR(lo.y, shape == sw::MeshShape::plane ? 0.0f : -half_height, 1e-4f);

    // Every shape is convex, so each face's right-hand normal points away
    // from a point inside, and agrees with its vertices' normals.
    for (std::size_t i = 0; i < m.indices.size(); i += 3) {
        ASSERT_LT(m.indices[i + 2], m.vertices.size());
        const auto& a = m.vertices[m.indices[i]];
        const auto& b = m.vertices[m.indices[i + 1]];
        const auto& c = m.vertices[m.indices[i + 2]];
        vec3 n = glm::cross(b.position - a.position, c.position - a.position);
        // A triangle with no area has no direction to test, and its zero normal would fail the
        // strict comparisons below.
        if (glm::length(n) < 1e-7f) continue;
        vec3 centre = (a.position + b.position + c.position) / 3.0f;
        // The plane's reference point lies in the plane itself, so the dot product would be zero.
        // Its winding is checked against the vertex normals alone.
        if (shape != sw::MeshShape::plane) {
            EXPECT_GT(glm::dot(n, centre - inside), 0) << "triangle " << i / 3;
        }
        EXPECT_GT(glm::dot(n, a.normal + b.normal + c.normal), 0) << "triangle " << i / 3;
    }
}

TEST_P(Meshes, AreClosedAroundTheOriginWoundOutwardWithUnitNormals) {
    sw::MeshShape shape = GetParam();
    std::size_t previous_triangles = 0;
    // Detail 0 is the finest level, so triangle counts must fall strictly as the number rises for
    // shapes that have levels.
    for (int detail = 0; detail < sw::kMeshDetails; ++detail) {
        SCOPED_TRACE("detail " + std::to_string(detail));
        sw::MeshData m = sw::make_mesh(shape, detail);
        check_mesh(shape, m);
        std::size_t triangles = m.indices.size() / 3;
        // Coarser levels are cheaper; flat shapes have one level.
        if (detail > 0) {
            if (sw::has_detail_levels(shape)) {
                EXPECT_LT(triangles, previous_triangles);
            } else {
                EXPECT_EQ(triangles, previous_triangles);
            }
        }
        previous_triangles = triangles;
    }
}

// Indexed by the enumerator's value, so the names must stay in enum order, and a new shape needs a
// name here before it joins the list below.
std::string shape_name(const ::testing::TestParamInfo<sw::MeshShape>& info) {
    static const char* const kNames[] = {"box",  "cylinder", "sphere", "plane",
                                         "cone", "capsule",  "wedge"};
    return kNames[static_cast<int>(info.param)];
}

// The shapes are listed by hand; a new one goes untested until it is added.
INSTANTIATE_TEST_SUITE_P(Shapes, Meshes,
                         ::testing::Values(sw::MeshShape::box, sw::MeshShape::cylinder,
                                           sw::MeshShape::sphere, sw::MeshShape::plane,
                                           sw::MeshShape::cone, sw::MeshShape::capsule,
                                           sw::MeshShape::wedge),
                         shape_name);

}  // namespace
