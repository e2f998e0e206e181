// The cutscene player: the fade image's alpha over time, the camera flown
// along its clip and put back, restarts, stops, and broken set-ups.
#include "platform/render/cutscene.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/log.hpp"
#include "platform/core/world.hpp"
#include "platform/data/registry.hpp"
#include "platform/data/scene_loader.hpp"
#include "platform/render/render.hpp"
#include "platform/ui/ui.hpp"

namespace {

using glm::vec3;

// 20 frames make one second, so frame counts below turn into times by dividing by 20.
constexpr double kDt = 0.05;

// Builds a small world with a hidden fade image, a hidden camera, a one-second camera clip and a
// player that has none of them set. Tests add the parts they need with with_fade() and
// with_camera(), start the player and step the world. The log is read from the mark taken in
// SetUp, so only this test's warnings are counted.
class CutsceneTest : public ::testing::Test {
  protected:
    void SetUp() override {
        sw::register_render_types(sw::types());
        sw::register_ui_types(sw::types());
        sw::log::set_quiet(true);
        log_from = sw::log::line_count();

        auto& ui = w.create_object("UI");
        fade = &w.create_object("Fade", &ui);
        fade->set_active(false);
        image = sw::add_registered<sw::Image>(*fade);

        cam = &w.create_object("CutCam");
        cam->set_active(false);
        // Position and angle differ from the clip's first key, so a camera that was put back can
        // be told from one left at the start of the clip.
        cam->transform().set_local_position(kCamStart);
        cam->transform().set_euler_angles({0, 30, 0});
        auto& path = w.create_object("CamPath");
        clip = sw::add_registered<sw::AnimationClip>(path);
        clip->times = {0, 1};
        // Ten units along x and a quarter turn in one second, which makes the halfway values 5 and
        // 45 degrees.
        clip->positions = {{0, 0, 0}, {10, 0, 0}};
        clip->eulers = {{0, 0, 0}, {0, 90, 0}};

        auto& holder = w.create_object("Cutscene");
        player = sw::add_registered<sw::CutscenePlayer>(holder);
        // Counts how often the end is reported; several tests need exactly one call, or none.
        player->on_finished.add([this] { ++finished; });
        // One frame before the test begins, so the new objects are already part of the running
        // world when play() is called.
        frames(1);
    }
    void TearDown() override { sw::log::set_quiet(false); }

    void with_fade() {
        player->fade_image = image;
        player->fade_times = {0.2f, 0.5f, 1.5f};
        player->fade_alphas = {0.6f, 1.0f, 0.2f};
    }
    void with_camera() {
        player->camera = cam;
        player->camera_clip = clip;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) w.run_frame(kDt);
    }
    // Steps until the player's own clock reaches t. The small allowance keeps rounding in the
    // summed steps from costing an extra frame, and the is_playing() check ends the loop when the
    // sequence does. With the clock held at zero speed it would not return.
    void until(float t) {
        while (player->is_playing() && player->time() + 1e-4f < t) frames(1);
    }
    // The rfind at position 0 means "starts with", so a line that merely mentions a warning does
    // not count. Each match adds 1.
    int warnings_with(const std::string& part) const {
        int n = 0;
        for (auto& line : sw::log::lines_since(log_from))
            n += line.rfind("WARNING ", 0) == 0 && line.find(part) != std::string::npos;
        return n;
    }
    // An empty part is found in every line, so this counts all warnings.
    int warnings() const { return warnings_with(""); }

    static constexpr vec3 kCamStart{1, 2, 3};

    sw::World w;
    std::size_t log_from = 0;
    sw::SceneObject* fade = nullptr;
    sw::Image* image = nullptr;
    sw::SceneObject* cam = nullptr;
    sw::AnimationClip* clip = nullptr;
    sw::CutscenePlayer* player = nullptr;
    int finished = 0;
};

// Compares each axis on its own, so a failure names the place and shows which axis is off.
void expect_vec(vec3 got, vec3 want, const char* what) {
    EXPECT_NEAR(got.x, want.x, 1e-3f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-3f) << what;
    EXPECT_NEAR(got.z, want.z, 1e-3f) << what;
}

TEST_F(CutsceneTest, FadeAlphaFollowsItsKeysAndTheImageGoesAtTheEnd) {
    with_fade();
    player->duration = 2.0f;
    player->play();
    EXPECT_TRUE(fade->active_self());
    struct Key {
        float t, alpha;
    };
    // Held before the first key and after the last, linear between.
    const Key keys[] = {{0.0f, 0.6f}, {0.2f, 0.6f}, {0.35f, 0.8f}, {0.5f, 1.0f},
                        {1.0f, 0.6f}, {1.5f, 0.2f}, {1.9f, 0.2f}};
    // Worked values: 0.35 lies halfway from 0.2 to 0.5, so alpha is halfway from 0.6 to 1.0, or
    // 0.8. Likewise 1.0 lies halfway from 0.5 to 1.5 and gives 0.6. The keys must be in rising
    // order, as time only moves on.
    for (const Key& k : keys) {
        until(k.t);
        ASSERT_TRUE(player->is_playing()) << k.t;
        EXPECT_NEAR(player->time(), k.t, 1e-4f);
        EXPECT_NEAR(image->color.a, k.alpha, 1e-4f) << "at " << k.t;
        EXPECT_TRUE(fade->active_self());
    }
    until(2.0f);
    EXPECT_FALSE(player->is_playing());
    EXPECT_FALSE(fade->active_self());
    // The clock stays at the duration after the end and does not go back to zero.
    EXPECT_FLOAT_EQ(player->time(), 2.0f);
    // Half a second more, to show that the end is reported once and not on each later frame.
    frames(10);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(warnings(), 0);
}

// The parameter is the value given to restore_camera.
class CutsceneCameraTest : public CutsceneTest, public ::testing::WithParamInterface<bool> {};

TEST_P(CutsceneCameraTest, CameraFollowsTheClipAndIsPutBackWhenAsked) {
    const bool restore = GetParam();
    with_camera();
    player->restore_camera = restore;
    // Kept as a quaternion and compared by angle, since the same rotation can be written with
    // different Euler angles.
    const glm::quat start_rotation = cam->transform().local_rotation();
    player->play();
    EXPECT_TRUE(cam->active_self());
    expect_vec(cam->transform().local_position(), {0, 0, 0}, "at 0");
    until(0.5f);
    expect_vec(cam->transform().local_position(), {5, 0, 0}, "at 0.5");
    EXPECT_NEAR(cam->transform().euler_angles().y, 45.0f, 1e-2f);
    // No duration: as long as the clip.
    frames(11);
    // Ten frames go from 0.5 s to the end of the clip at 1.0 s; the eleventh leaves room for
    // rounding.
    EXPECT_FALSE(player->is_playing());
    EXPECT_FLOAT_EQ(player->length(), 1.0f);
    EXPECT_EQ(finished, 1);
    if (restore) {
        EXPECT_FALSE(cam->active_self());
        expect_vec(cam->transform().local_position(), kCamStart, "restored");
        EXPECT_NEAR(sw::angle_between(cam->transform().local_rotation(), start_rotation), 0.0f,
                    1e-2f);
    } else {
        // Without restoring, the camera stays shown and keeps the clip's last key.
        EXPECT_TRUE(cam->active_self());
        expect_vec(cam->transform().local_position(), {10, 0, 0}, "left at the end");
    }
    EXPECT_EQ(warnings(), 0);
}

INSTANTIATE_TEST_SUITE_P(CutsceneRestore, CutsceneCameraTest, ::testing::Bool(),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, and words
                             // say more than 0 and 1.
                             return std::string(info.param ? "Restored" : "LeftWhereItEnds");
                         });

// A second play() in mid-run starts over without reporting an end. The state to go back to must
// still be the one from before the first play; taken again, it would be a shown camera partway
// along its path.
TEST_F(CutsceneTest, PlayAgainRestartsFromZeroAndRestoresTheFirstState) {
    with_fade();
    with_camera();
    player->duration = 2.0f;
    player->play();
    until(0.6f);
    player->play();
    EXPECT_TRUE(player->is_playing());
    EXPECT_FLOAT_EQ(player->time(), 0.0f);
    EXPECT_NEAR(image->color.a, 0.6f, 1e-4f);
    expect_vec(cam->transform().local_position(), {0, 0, 0}, "back at the start");
    EXPECT_TRUE(cam->active_self());
    EXPECT_TRUE(fade->active_self());
    EXPECT_EQ(finished, 0);
    // 39 frames are 1.95 s, so the sequence must still be running; the 40th reaches 2.0 s. Time
    // left over from the first play would end it sooner.
    frames(39);
    EXPECT_TRUE(player->is_playing()) << "the restart runs its whole length";
    frames(1);
    EXPECT_FALSE(player->is_playing());
    EXPECT_EQ(finished, 1);
    // Back to what it was before the first play, not before the second.
    EXPECT_FALSE(cam->active_self());
    expect_vec(cam->transform().local_position(), kCamStart, "restored");
}

// stop() hides the image and puts the camera back as a normal end does, but on_finished is not
// called.
TEST_F(CutsceneTest, StopJumpsToTheEndWithoutOnFinished) {
    with_fade();
    with_camera();
    player->duration = 2.0f;
    player->play();
    until(0.3f);
    player->stop();
    EXPECT_FALSE(player->is_playing());
    EXPECT_FALSE(fade->active_self());
    EXPECT_FALSE(cam->active_self());
    expect_vec(cam->transform().local_position(), kCamStart, "restored");
    // Stopping a player that is not playing does nothing. The 50 frames after it go past the 2 s
    // duration, so a late report would show.
    player->stop();
    frames(50);
    EXPECT_EQ(finished, 0);
}

TEST_F(CutsceneTest, DeactivatedMidwayItEndsAndLeavesNothingShown) {
    // The fade image inside the player's own object, the camera elsewhere.
    auto& intro = w.create_object("Intro");
    auto* own = sw::add_registered<sw::CutscenePlayer>(intro);
    auto& inner = w.create_object("InnerFade", &intro);
    inner.set_active(false);
    own->fade_image = sw::add_registered<sw::Image>(inner);
    own->fade_times = {0.0f};
    own->fade_alphas = {1.0f};
    own->duration = 1.0f;
    // A camera without a clip is allowed: it is shown while the sequence runs but not moved.
    own->camera = cam;
    frames(1);
    own->play();
    frames(2);
    ASSERT_TRUE(inner.active_self());
    ASSERT_TRUE(cam->active_self());
    // Hiding the player's object ends the sequence at once, with no frame between, and that
    // includes the camera outside the object.
    intro.set_active(false);
    EXPECT_FALSE(own->is_playing());
    EXPECT_FALSE(cam->active_self());
    // Shown again to see that the image's own flag was cleared. Otherwise the image would come
    // back with its parent and cover the screen with no player running to remove it.
    intro.set_active(true);
    EXPECT_FALSE(inner.active_self());
    EXPECT_FALSE(own->is_playing());
}

TEST_F(CutsceneTest, PlayOnAwakePlaysEachTimeTheObjectIsShown) {
    with_fade();
    player->duration = 0.5f;
    player->play_on_awake = true;
    auto& holder = player->object();
    // The object was already active when play_on_awake was set, so it has to go off and on to
    // trigger it.
    holder.set_active(false);
    holder.set_active(true);
    EXPECT_TRUE(player->is_playing());
    // 10 frames are the full 0.5 s duration.
    frames(10);
    EXPECT_FALSE(player->is_playing());
    EXPECT_EQ(finished, 1);
    holder.set_active(false);
    holder.set_active(true);
    EXPECT_TRUE(player->is_playing());
}

// One row per clock. The last field is the player's time after 10 frames, or half a second of real
// time.
struct ClockCase {
    const char* name;
    bool unscaled;
    float after_half_second;
};

class CutsceneClockTest : public CutsceneTest, public ::testing::WithParamInterface<ClockCase> {};

TEST_P(CutsceneClockTest, PausedGameFreezesItUnlessItRunsOnUnscaledTime) {
    player->duration = 2.0f;
    player->use_unscaled_time = GetParam().unscaled;
    // Scale 0 is a paused game: game time stands still while unscaled time goes on.
    w.time().time_scale = 0.0f;
    player->play();
    frames(10);
    EXPECT_NEAR(player->time(), GetParam().after_half_second, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(CutsceneClocks, CutsceneClockTest,
                         ::testing::Values(ClockCase{"GameTime", false, 0.0f},
                                           ClockCase{"Unscaled", true, 0.5f}),
                         [](const auto& info) { return std::string(info.param.name); });

struct BrokenCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything and get all
    // they change as arguments.
    void (*setup)(sw::CutscenePlayer&, sw::SceneObject& cam, sw::AnimationClip& clip,
                  sw::Image& image);
    // The text that follows the player's path and type name in the log line.
    const char* warning;
    bool destroy_camera_midway;
};

class CutsceneBadRefTest : public CutsceneTest, public ::testing::WithParamInterface<BrokenCase> {};

// Plays the same broken set-up twice. The faulty part is left out while the sequence runs to its
// end, and the warning comes once per player, not once per play.
TEST_P(CutsceneBadRefTest, PartThatCannotPlayIsSkippedAndLoggedOnce) {
    const BrokenCase& c = GetParam();
    player->duration = 1.0f;
    c.setup(*player, *cam, *clip, *image);
    for (int round = 0; round < 2; ++round) {
        player->play();
        // 5 frames are 0.25 s, so the camera goes while the 1 s sequence is running. The 30 frames
        // after that are more than enough to finish it.
        frames(5);
        // Only in the first round: the second starts with the camera already gone, and that must
        // not add another warning.
        if (c.destroy_camera_midway && round == 0) w.destroy(*cam);
        frames(30);
        EXPECT_FALSE(player->is_playing());
    }
    EXPECT_EQ(finished, 2) << "the sequence still runs and ends";
    EXPECT_EQ(warnings_with(std::string("/Cutscene CutscenePlayer: ") + c.warning), 1);
    // The count of all warnings is checked as well, so the fault may not set off other messages.
    EXPECT_EQ(warnings(), 1);
    // A destroyed camera may not be touched, so it is looked at only in the rows that keep it.
    if (!c.destroy_camera_midway) {
        EXPECT_FALSE(cam->active_self());
    }
    EXPECT_FALSE(fade->active_self());
}

INSTANTIATE_TEST_SUITE_P(
    CutsceneBroken, CutsceneBadRefTest,
    ::testing::Values(
        BrokenCase{"FadeKeysWithoutImage",
                   [](sw::CutscenePlayer& p, sw::SceneObject&, sw::AnimationClip&, sw::Image&) {
                       // Keys with nothing to fade; the next row is the reverse, an image with no
                       // keys.
                       p.fade_times = {0.0f};
                       p.fade_alphas = {1.0f};
                   },
                   "fadeImage is not set or is gone", false},
        BrokenCase{"ImageWithoutKeys",
                   [](sw::CutscenePlayer& p, sw::SceneObject&, sw::AnimationClip&,
                      sw::Image& image) { p.fade_image = &image; },
                   "no fade: fadeTimes is empty", false},
        BrokenCase{
            "KeysOfTwoLengths",
            [](sw::CutscenePlayer& p, sw::SceneObject&, sw::AnimationClip&, sw::Image& image) {
                p.fade_image = &image;
                // Two times but one alpha. The whole fade is dropped, so the image must stay
                // hidden.
                p.fade_times = {0.0f, 0.5f};
                p.fade_alphas = {1.0f};
            },
            "no fade: fadeAlphas has 1 values for 2 fadeTimes", false},
        BrokenCase{
            "ClipWithoutKeys",
            [](sw::CutscenePlayer& p, sw::SceneObject& cam, sw::AnimationClip& clip, sw::Image&) {
                // Empties the clip itself, so the warning names the clip's object, /CamPath, as
                // well as the player.
                clip.times.clear();
                p.camera = &cam;
                p.camera_clip = &clip;
            },
            "cameraClip on /CamPath not played: it has no key times", false},
        BrokenCase{"ClipWithoutCamera",
                   [](sw::CutscenePlayer& p, sw::SceneObject&, sw::AnimationClip& clip,
                      sw::Image&) { p.camera_clip = &clip; },
                   "camera is not set or is gone", false},
        BrokenCase{
            "CameraGoneWhilePlaying",
            [](sw::CutscenePlayer& p, sw::SceneObject& cam, sw::AnimationClip& clip, sw::Image&) {
                p.camera = &cam;
                p.camera_clip = &clip;
            },
            "camera went while playing", true}),
    [](const auto& info) { return std::string(info.param.name); });

// Scene data wires a player to its camera, clip and image; its end shows
// another object through onFinished.
constexpr const char* kScene = R"({"objects": [
  {"name": "UI", "components": [{"type": "Canvas"}], "children": [
    {"name": "Fade", "active": false, "components": [{"type": "Image", "color": "#000000"}]}]},
  {"name": "CutCam", "active": false, "components": [{"type": "Camera"}]},
  {"name": "Path", "components": [{"type": "AnimationClip", "times": [0, 1],
    "positions": [[0, 5, 0], [0, 5, 10]]}]},
  {"name": "Done", "active": false},
  {"name": "Intro", "components": [{"type": "CutscenePlayer", "duration": 1.5,
    "camera": "/CutCam", "restoreCamera": true, "cameraClip": "/Path#AnimationClip",
    "fadeImage": "/UI/Fade#Image", "fadeTimes": [0, 0.5], "fadeAlphas": [1, 0],
    "playOnAwake": true, "useUnscaledTime": false,
    "onFinished": [{"target": "/Done", "call": "SetActive", "args": [true]}]}]}
]})";

// Takes the whole way from scene text to a finished sequence: the references are given as paths,
// and the end is seen only through the object that the action list shows.
TEST_F(CutsceneTest, SceneDataPlaysOnAwakeAndFinishesThroughItsActionList) {
    auto loaded = sw::load_scene_text(kScene, "scenes/intro.json", {});
    // Stops here on a load error, since the lookups below would find nothing.
    ASSERT_FALSE(loaded.error) << loaded.error->message();
    sw::World scene;
    // The loaded objects are moved into the world, which owns them from then on.
    for (auto& r : loaded.roots) scene.add_root(std::move(r));
    // The first frame wakes the player and starts it at 0; that frame does not add to its time.
    scene.run_frame(kDt);
    auto* intro = scene.find_path("/Intro")->get_component<sw::CutscenePlayer>();
    ASSERT_TRUE(intro->is_playing());
    EXPECT_TRUE(scene.find_path("/CutCam")->active_self());
    EXPECT_TRUE(scene.find_path("/UI/Fade")->active_self());
    // 10 frames are 0.5 s, halfway along the one-second clip: z is 5 of 10, and y stays at 5.
    for (int i = 0; i < 10; ++i) scene.run_frame(kDt);
    expect_vec(scene.find_path("/CutCam")->transform().local_position(), {0, 5, 5}, "halfway");
    // Another 20 frames bring it to 1.5 s, the duration, which is longer than the clip and decides
    // the end.
    for (int i = 0; i < 20; ++i) scene.run_frame(kDt);
    EXPECT_FALSE(intro->is_playing());
    EXPECT_TRUE(scene.find_path("/Done")->active_self());
    EXPECT_FALSE(scene.find_path("/CutCam")->active_self());
    EXPECT_FALSE(scene.find_path("/UI/Fade")->active_self());
    EXPECT_EQ(warnings(), 0);
}

}  // namespace
