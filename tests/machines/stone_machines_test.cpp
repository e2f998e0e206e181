// The stone lifter's arm and buttons, hydraulic hinges, the grab that takes
// and sets down stones, the loader's arms and the pick-up counter, each in a
// small scene as scene data lays them out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "levelplay/LevelTask.hpp"
#include "levelplay/TaskHandeler.hpp"
#include "levelplay/gameplay_stage.hpp"
#include "machines/LoaderArm.hpp"
#include "machines/Pickup.hpp"
#include "machines/StoneGrab.hpp"
#include "machines/StoneLifter.hpp"
#include "machines/kinematicHinge.hpp"
#include "platform/core/input.hpp"
#include "platform/core/log.hpp"
#include "platform/core/world.hpp"
#include "platform/data/scene_loader.hpp"
#include "platform/physics/physics.hpp"
#include "platform/render/effects.hpp"
#include "platform/ui/ui.hpp"

namespace {

using sw::game::GameplayScript_Handler;
using sw::game::kinematicHinge;
using sw::game::LoaderArm;
using sw::game::Pickup;
using sw::game::StoneGrab;
using sw::game::StoneLifter;
using sw::game::TaskHandeler;

// Fifty frames make one second, so the frame counts in the tests convert directly: run(25) is half
// a second, and run(60) is 1.2 s.
constexpr double kStep = 1.0 / 50.0;  // one physics step a frame

// Every test gets its own world, but the log, screen, event system, input and the two game statics
// belong to the process. They are reset on the way in, and those a scene can leave state in are
// cleared again on the way out, so the order of tests does not matter.
class MachinesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        levelplay_test::reset_process_state();
        sw::screen().reset();
        sw::event_system().reset();
        sw::input().clear();
        w.input_hook = [] { sw::input().new_frame(); };
        // Marks where this test's log lines begin; lines_with counts from here, so messages of
        // earlier tests do not add to its totals.
        from = sw::log::line_count();
        TaskHandeler::Instance.reset();
        GameplayScript_Handler::gsh.reset();
    }
    // Runs before the fixture's members are destroyed, so Instance and gsh let go of scene
    // components while the world that owns them still exists.
    void TearDown() override {
        sw::event_system().reset();
        sw::input().clear();
        TaskHandeler::Instance.reset();
        GameplayScript_Handler::gsh.reset();
    }

    // Takes the scene's root objects as comma-separated JSON without the surrounding brackets. It
    // adds to what the world already holds, so a table of cases has to call clear() before each
    // load or the same paths would be there twice.
    void load(const std::string& objects) {
        auto r =
            sw::load_scene_text(R"({"objects": [)" + objects + "]}", "scenes/machines.json", {});
        // A fatal assertion leaves only this helper. The calling test goes on with nothing added
        // to the world, so its later failures follow from the message printed here.
        ASSERT_FALSE(r.error) << r.error->message();
        // Ownership of each root passes to the world; pointers the tests take afterwards are
        // borrowed from it.
        for (auto& root : r.roots) w.add_root(std::move(root));
    }
    sw::SceneObject& at(const std::string& path) {
        sw::SceneObject* o = w.find_path(path);
        EXPECT_NE(o, nullptr) << path;
        return *o;
    }
    void run(int frames) {
        for (int i = 0; i < frames; ++i) w.run_frame(kStep);
    }
    // Holds the key for the given number of frames, then runs one more with it released, so a
    // press costs frames + 1 in all: key("R") advances two frames, key("F", 20) advances 21.
    void key(const char* name, int frames = 1) {
        sw::input().set_key(name, true);
        run(frames);
        sw::input().set_key(name, false);
        run(1);
    }
    // Ends every object of the scene, for the next case of a table.
    void clear() {
        // The pointers are copied first because destroying a root may change the very list being
        // walked.
        std::vector<sw::SceneObject*> roots;
        for (auto& r : w.scene_roots()) roots.push_back(r.get());
        for (auto* r : roots) w.destroy(*r);
        // The world gets one frame between the destroys and the next load, which uses the same
        // paths again.
        run(1);
    }
    int lines_with(const std::string& part) const {
        return levelplay_test::log_lines_with(from, part);
    }

    sw::World w;
    std::size_t from = 0;
};

// ---- Stone lifter -------------------------------------------------------------

// Two buttons in their own canvas, an arm and its two animations. `Machine`
// drives it when `driven`; without a controller above it, it is a parked
// display model.
std::string lifter(bool driven) {
    // Both variants stop inside an open "children" array that the shared text below closes. A
    // change to the nesting of one must be made to the other, or only one of the two scenes will
    // parse.
    std::string machine = driven ? R"({"name": "Machine", "components": [
         {"type": "VehicleController", "drivingCanvas": "/Pedals"}], "children": [)"
                                 : R"({"name": "Machine", "children": [)";
    // The starting state matters to the tests: the up button can be pressed, the down button
    // cannot, and the controls are hidden. "Stone" points at another object's Animator on purpose,
    // so a test can see it replaced. Each clip lasts one second and swings the arm between 10 and
    // -20 degrees about x.
    return R"({"name": "Pedals"},)" + machine + R"(
      {"name": "Lifter", "components": [
         {"type": "Animator", "clips": ["Up#AnimationClip", "Down#AnimationClip"]},
         {"type": "StoneLifter", "Stone": "/Other#Animator", "UpButton": "Controls/Up#Button",
          "DownButton": "Controls/Down#Button", "controls": "Controls"}],
       "children": [
         {"name": "Arm"},
         {"name": "Up", "components": [{"type": "AnimationClip", "stateName": "StoneLifterUp",
           "times": [0, 1], "eulers": [[10, 0, 0], [-20, 0, 0]], "target": "../Arm"}]},
         {"name": "Down", "components": [{"type": "AnimationClip", "stateName": "StoneLifterDown",
           "times": [0, 1], "eulers": [[-20, 0, 0], [10, 0, 0]], "target": "../Arm"}]},
         {"name": "Controls", "active": false, "components": [{"type": "Canvas"}], "children": [
           {"name": "Up", "components": [
             {"type": "RectTransform", "anchoredPosition": [100, 100], "sizeDelta": [100, 100]},
             {"type": "Image"}, {"type": "Button", "onClick": [{"target": "../..#StoneLifter", "call": "StoneUp"}]}]},
           {"name": "Down", "components": [
             {"type": "RectTransform", "anchoredPosition": [300, 100], "sizeDelta": [100, 100]},
             {"type": "Image"}, {"type": "Button", "interactable": false,
              "onClick": [{"target": "../..#StoneLifter", "call": "StoneDown"}]}]}]}]}]},
    {"name": "Other", "components": [{"type": "Animator"}]})";
}

// Borrowed pointers into the loaded scene. They end with its objects, so each case of a table
// takes a new view after its load.
struct LifterView {
    StoneLifter* lifter;
    sw::Animator* animator;
    sw::Button *up, *down;
};

// Needs a scene made by lifter() in the world, since the paths are fixed to that layout and the
// results are used unchecked.
LifterView view(MachinesTest& t, sw::World& w) {
    (void)t;
    auto* o = w.find_path("/Machine/Lifter");
    return {o->get_component<StoneLifter>(), o->get_component<sw::Animator>(),
            w.find_path("/Machine/Lifter/Controls/Up")->get_component<sw::Button>(),
            w.find_path("/Machine/Lifter/Controls/Down")->get_component<sw::Button>()};
}

TEST_F(MachinesTest, EachMoveLeavesOnlyTheOppositeButtonPressable) {
    load(lifter(true));
    run(1);
    LifterView v = view(*this, w);
    // The scene's animator is replaced by the one on the lifter's own object.
    EXPECT_EQ(v.lifter->Stone.get(), v.animator);
    // The move is a member pointer so one loop can call either method directly, without going
    // through a button; up and down are the expected pressable states right after it.
    struct Case {
        void (StoneLifter::*move)();
        const char* state;
        bool up, down;
    };
    // The up move comes a second time to show that the down move really gave the up button back,
    // and that the pair can go on alternating.
    const Case cases[] = {{&StoneLifter::StoneUp, "StoneLifterUp", false, true},
                          {&StoneLifter::StoneDown, "StoneLifterDown", true, false},
                          {&StoneLifter::StoneUp, "StoneLifterUp", false, true}};
    for (const Case& c : cases) {
        (v.lifter->*c.move)();
        EXPECT_EQ(v.animator->current_state(), c.state);
        EXPECT_EQ(v.up->interactable, c.up) << c.state;
        EXPECT_EQ(v.down->interactable, c.down) << c.state;
        // Sixty frames are 1.2 s, past the end of the one-second clip, so the next move starts
        // from a finished one.
        run(60);  // the move plays out
    }
    // The last move is up and ends at -20 degrees, which the Euler angles report as 340.
    EXPECT_NEAR(at("/Machine/Lifter/Arm").transform().local_euler_angles().x, 340.0f, 0.1f);
}

TEST_F(MachinesTest, StoneUpTwiceIsStoppedByTheButtonButADirectCallRestarts) {
    load(lifter(true));
    run(1);
    LifterView v = view(*this, w);
    sw::SceneObject& up = at("/Machine/Lifter/Controls/Up");
    ASSERT_TRUE(sw::event_system().click(up));
    // Thirty frames put the clip at about 0.6 s of its 1 s: far enough in that a restart would
    // show as a clear drop in state time, and not yet finished.
    run(30);
    const float halfway = v.animator->state_time();
    ASSERT_GT(halfway, 0.4f);
    std::string why;
    EXPECT_FALSE(sw::event_system().click(up, why)) << "the lift button is disabled";
    // The press takes two frames, so an undisturbed clip moves on from about 0.6 to 0.64 s, while
    // a restart would fall back near zero.
    key("R");  // the key goes through the same rule
    EXPECT_GT(v.animator->state_time(), halfway) << "not restarted";
    // The disabled button guards only clicks and keys. The method itself has no such check, and
    // the time is read before another frame runs, so it is exactly zero.
    v.lifter->StoneUp();
    EXPECT_EQ(v.animator->current_state(), "StoneLifterUp");
    EXPECT_FLOAT_EQ(v.animator->state_time(), 0.0f) << "a direct call starts it again";
}

TEST_F(MachinesTest, ControlsAndKeysWorkOnlyWhileTheMachineIsDriven) {
    struct Case {
        bool driven, pedals_up;
        bool shown;
    };
    // The controls need both conditions, a controller above the lifter and visible pedals; the
    // second and third cases each take one away.
    const Case cases[] = {{true, true, true}, {true, false, false}, {false, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "driven " << c.driven << ", pedals " << c.pedals_up);
        clear();
        load(lifter(c.driven));
        run(1);  // the controller shows its pedals as it comes up; an intro hides them
        // Set after the first frame, because the controller would otherwise show the pedals again;
        // the frame that follows lets the lifter react to the change.
        at("/Pedals").set_active(c.pedals_up);
        run(1);
        LifterView v = view(*this, w);
        EXPECT_EQ(at("/Machine/Lifter/Controls").active_self(), c.shown);
        key("R");
        EXPECT_EQ(v.animator->current_state(), c.shown ? "StoneLifterUp" : "");
        // A lift disables its own button, so a button that is still pressable shows that the key
        // was ignored.
        EXPECT_EQ(v.up->interactable, !c.shown);
    }
}

TEST_F(MachinesTest, LifterWithoutButtonsStopsItsStepAndSaysWhy) {
    load(R"({"name": "Lifter", "components": [{"type": "Animator", "clips": ["Up#AnimationClip"]},
              {"type": "StoneLifter"}],
            "children": [{"name": "Up", "components": [{"type": "AnimationClip",
              "stateName": "StoneLifterUp", "times": [0, 1], "eulers": [[0, 0, 0], [9, 0, 0]]}]}]})");
    run(1);
    auto* lifter = at("/Lifter").get_component<StoneLifter>();
    // The call fails at the missing button, and guarded_step turns that into a log line naming the
    // component and the step, so the test can go on to look at what was done before the failure.
    sw::guarded_step(*lifter, "StoneUp", [&] { lifter->StoneUp(); });
    EXPECT_EQ(lines_with("StoneLifter.StoneUp"), 1);
    EXPECT_EQ(lines_with("UpButton"), 1);
    // The animation is started before the button is touched, so the arm still moves although the
    // step was cut short.
    EXPECT_EQ(at("/Lifter").get_component<sw::Animator>()->current_state(), "StoneLifterUp");
}

// ---- Hydraulic hinges ----------------------------------------------------------

TEST_F(MachinesTest, HingeHalvesFaceEachOtherAndAnEmptyEndDoesNothing) {
    // The hinge ends are scene paths, with the text "null" standing for an end left empty.
    struct Case {
        const char* hinge1;
        const char* hinge2;
        bool turns;
    };
    // The last case names an object that exists at load but is destroyed before the first frame,
    // so a reference that was once good is covered as well as one never set.
    const Case cases[] = {{"/Base", "/Arm/Rod", true},
                          {"/Base", "null", false},
                          {"null", "/Arm/Rod", false},
                          {"/Base", "/Gone", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.hinge1) + " " + c.hinge2);
        clear();
        // Writes null bare and a path in quotes, since a quoted "null" would be read as the name
        // of an object.
        auto ref = [](const char* p) {
            return std::string(p) == "null" ? "null" : '"' + std::string(p) + '"';
        };
        load(R"({"name": "Base", "transform": {"position": [0, 0, 0]}},
                {"name": "Arm", "transform": {"position": [0, 2, 0]},
                 "children": [{"name": "Rod", "transform": {"position": [0, 0, 2]}}]},
                {"name": "Gone"},
                {"name": "Hinge", "components": [{"type": "kinematicHinge", "Hinge1": )" +
             ref(c.hinge1) + R"(, "Hinge2": )" + ref(c.hinge2) + "}]}");
        w.destroy(at("/Gone"));
        run(1);
        sw::Transform& base = at("/Base").transform();
        sw::Transform& rod = at("/Arm/Rod").transform();
        // The rod sits at (0, 2, 2) in the world: the arm's (0, 2, 0) plus its own (0, 0, 2). With
        // the base at the origin this is also the direction between them, 45 degrees upwards.
        const glm::vec3 base_to_rod = glm::normalize(glm::vec3(0, 2, 2));
        // With one end missing, the other half must stay put too: both still face along z as
        // loaded.
        if (!c.turns) {
            EXPECT_NEAR(glm::dot(base.forward(), glm::vec3(0, 0, 1)), 1.0f, 1e-5f);
            EXPECT_NEAR(glm::dot(rod.forward(), glm::vec3(0, 0, 1)), 1.0f, 1e-5f);
            continue;
        }
        EXPECT_NEAR(glm::dot(base.forward(), base_to_rod), 1.0f, 1e-5f);
        EXPECT_NEAR(glm::dot(rod.forward(), -base_to_rod), 1.0f, 1e-5f);
        // The machine swings the arm: both follow on the next frame, and
        // neither moves, only turns.
        at("/Arm").transform().set_local_euler_angles({-45, 0, 0});
        run(1);
        // Read after the frame, since the arm carries the rod with it. At -45 degrees the rod is
        // at about (0, 3.41, 1.41), so the base now looks up at 67.5 degrees instead of 45.
        const glm::vec3 rod_at = rod.position();
        const glm::vec3 now = glm::normalize(rod_at - base.position());
        EXPECT_NEAR(glm::dot(base.forward(), now), 1.0f, 1e-5f);
        EXPECT_NEAR(glm::dot(rod.forward(), -now), 1.0f, 1e-5f);
        EXPECT_EQ(base.position(), glm::vec3(0.0f));
        EXPECT_EQ(rod.position(), rod_at);

        // Standing still, neither is written again; a swing in steps too
        // small to write on their own still lands once they add up.
        const glm::quat base_turn = base.rotation(), rod_turn = rod.rotation();
        run(30);
        EXPECT_EQ(base.rotation(), base_turn) << "settled: not written";
        EXPECT_EQ(rod.rotation(), rod_turn) << "settled: not written";
        // A hundred steps of 0.004 degrees swing the arm by 0.4 in all. Its pivot is as far from
        // the base as from the rod, so the base has to turn half of that: 0.002 degrees a step,
        // 0.2 in total. A hinge that dropped each small step for good would end 0.2 degrees off.
        for (int i = 1; i <= 100; ++i) {
            at("/Arm").transform().set_local_euler_angles({-45.0f + 0.004f * i, 0, 0});
            run(1);
        }
        const glm::vec3 slow = glm::normalize(rod.position() - base.position());
        // Rounding can push the dot product of two unit vectors just above 1, where acos gives
        // NaN; the cap keeps the angle at zero instead.
        EXPECT_LT(glm::degrees(std::acos(std::min(1.0f, glm::dot(base.forward(), slow)))), 0.011f)
            << "within the threshold of the slow swing";
    }
}

// ---- The mixer's drum ---------------------------------------------------------

TEST_F(MachinesTest, TheDrumTurnsAtItsSpeedShowingItsFrameRate) {
    struct Case {
        float frame_rate;
        int written;  // in one second of frames
    };
    // Rounded rather than cut, so a quotient a hair under 50 does not lose a frame.
    const int second = static_cast<int>(std::lround(1.0 / kStep));
    // A frame rate of 0 means no limit: the drum is written on each of the 50 frames.
    const Case cases[] = {{30.0f, 30}, {20.0f, 20}, {0.0f, second}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame_rate);
        clear();
        load(R"({"name": "Drum", "components": [{"type": "DrumSpin", "speed": 90, "frameRate": )" +
             std::to_string(c.frame_rate) + "}]}");
        run(1);
        sw::Transform& drum = at("/Drum").transform();
        const glm::quat start = drum.rotation();
        int written = 0;
        for (int i = 0; i < second; ++i) {
            const glm::quat before = drum.rotation();
            run(1);
            // Adds one for each frame in which the shown rotation changed, which counts the writes
            // from outside the component.
            written += drum.rotation() != before;
        }
        EXPECT_EQ(written, c.written);
        // The tolerance comes from the coarsest case: at 20 shown frames a second, one step is 90
        // / 20 = 4.5 degrees. At 30 it is 3, and with no limit 1.8.
        EXPECT_NEAR(sw::angle_between(start, drum.rotation()), 90.0f, 4.6f)
            << "90 degrees in 1 s, give or take one shown step";
    }
}

// ---- The grab -----------------------------------------------------------------

// A grab (a moving trigger) and, in a row along x, what it may touch.
constexpr const char* kGrabYard = R"(
  {"name": "Grab", "transform": {"position": [-10, 0, 0]}, "components": [
     {"type": "Rigidbody", "isKinematic": true, "useGravity": false},
     {"type": "BoxCollider", "isTrigger": true},
     {"type": "StoneGrab", "holdPosition": "Hold",
      "onPick": [{"target": "/Counter#Pickup", "call": "Add"}],
      "onPlace": [{"target": "/Counter#Pickup", "call": "Add"}]}],
   "children": [{"name": "Hold", "transform": {"position": [0, -0.5, 0]}}]},
  {"name": "Counter", "components": [{"type": "Pickup"}]},
  {"name": "Yard", "children": [
    {"name": "Plank", "tag": "Untagged", "transform": {"position": [0, 0, 0]},
     "components": [{"type": "BoxCollider"}]},
    {"name": "Stone", "tag": "Stones", "transform": {"position": [3, 0, 0], "euler": [0, 30, 0]},
     "components": [{"type": "BoxCollider"}]},
    {"name": "Stone2", "tag": "Stones", "transform": {"position": [6, 0, 0]},
     "components": [{"type": "BoxCollider"}]},
    {"name": "Place", "tag": "StonePlace", "transform": {"position": [9, 0, 0], "euler": [0, 90, 0]},
     "components": [{"type": "BoxCollider"}]}]})";

TEST_F(MachinesTest, GrabTakesOnlyStonesAndOneAtATimeAndSetsItOnAPlace) {
    load(kGrabYard);
    run(1);
    auto* grab = at("/Grab").get_component<StoneGrab>();
    auto* counter = at("/Counter").get_component<Pickup>();
    sw::SceneObject& stone = at("/Yard/Stone");
    // The steps build on each other: what is held and the count carry over from one position to
    // the next, so they cannot be reordered or run alone.
    struct Step {
        float x;
        const char* held;  // path of the held stone, "" for none
        int count;         // picks and places so far
    };
    // Past a plank, onto a stone, past a second stone while holding, onto
    // the place, and back over the second stone's spot with nothing held.
    const Step steps[] = {{0, "", 0},
                          {3, "/Grab/Hold/Stone", 1},
                          {6, "/Grab/Hold/Stone", 1},
                          {9, "", 2},
                          {6, "/Grab/Hold/Stone2", 3}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.x);
        at("/Grab").transform().set_position({s.x, 0, 0});
        // The trigger gets two frames at the new position before anything is read.
        run(2);
        EXPECT_EQ(grab->held ? grab->held->path() : "", s.held);
        // Both onPick and onPlace call Add on the same counter, so a stone taken and set down
        // counts twice: 1 at x = 3, 2 at x = 9, then 3 with the second stone.
        EXPECT_EQ(counter->counter, s.count);
        if (s.x == 3) {
            // The grab's x of 3 with the Hold child's offset of -0.5 in y; the stone takes that
            // point exactly.
            EXPECT_EQ(stone.transform().position(), glm::vec3(3, -0.5f, 0))
                << "at the hold position";
            // A carried stone has its collider off.
            EXPECT_FALSE(stone.get_component<sw::BoxCollider>()->enabled());
        }
        if (s.x == 9) {
            // The stone leaves the Hold object and becomes a sibling of the place, under the
            // place's own parent.
            EXPECT_EQ(stone.path(), "/Yard/Stone") << "set down beside the place";
            EXPECT_NEAR(glm::distance(stone.transform().position(), glm::vec3(9, 0, 0)), 0.0f,
                        1e-5f);
            // The place is turned 90 degrees about y, so its forward is +x. The stone was loaded
            // at 30 degrees, so this shows it takes on the place's rotation as well as its
            // position.
            EXPECT_NEAR(glm::dot(stone.transform().forward(), glm::vec3(1, 0, 0)), 1.0f, 1e-5f);
            EXPECT_FALSE(at("/Yard/Place").active_self()) << "the place is filled";
        }
    }
    // The plank was only passed; the stone set down stays where it is.
    EXPECT_TRUE(at("/Yard/Plank").get_component<sw::BoxCollider>()->enabled());
    // Checked after the grab has moved back to x = 6, so a stone still tied to it would have been
    // carried along.
    EXPECT_EQ(stone.transform().position(), glm::vec3(9, 0, 0));
}

// ---- Loader arms --------------------------------------------------------------

TEST_F(MachinesTest, LoaderArmSwingsWhileHeldWithinItsLimitsAndKeepsTheBucketLevel) {
    // Raising makes the angle smaller, so "highest" is -45 and "lowest" is 10. A speed of 50
    // degrees a second is one degree a frame, which makes the frame counts below readable as
    // degrees.
    load(R"({"name": "Pedals"},
            {"name": "Loader", "components": [
               {"type": "VehicleController", "drivingCanvas": "/Pedals"},
               {"type": "LoaderArm", "arm": "Arm", "bucket": "Arm/Bucket", "speed": 50,
                "lowest": 10, "highest": -45, "raiseButton": "/UI/Raise#Button"}],
             "children": [{"name": "Arm", "children": [{"name": "Bucket"}]}]},
            {"name": "UI", "components": [{"type": "Canvas"}], "children": [
               {"name": "Raise", "components": [
                 {"type": "RectTransform", "anchoredPosition": [100, 100], "sizeDelta": [100, 100]},
                 {"type": "Image"}, {"type": "Button"}]}]})");
    run(1);
    auto* arm = at("/Loader").get_component<LoaderArm>();
    struct Case {
        const char* input;  // "R" or "F" held, or "button" for the on-screen raise
        int frames;
        float angle;
    };
    // Each case starts where the last one stopped, from 0: 25 up gives -25, 10 down gives -15, and
    // 100 down would reach 85 but stops at 10. Then 50 up by the button gives -40, and 50 more
    // would reach -90 but stops at -45.
    const Case cases[] = {{"R", 25, -25.0f},
                          {"F", 10, -15.0f},
                          {"F", 100, 10.0f},
                          {"button", 50, -40.0f},
                          {"R", 50, -45.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.input << " " << c.frames);
        if (std::string(c.input) == "button") {
            // The button is pressed and let go separately, because a click would not hold it down
            // for the frames in between.
            ASSERT_TRUE(sw::event_system().down(at("/UI/Raise")));
            run(c.frames);
            ASSERT_TRUE(sw::event_system().up(at("/UI/Raise")));
        } else {
            sw::input().set_key(c.input, true);
            run(c.frames);
            sw::input().set_key(c.input, false);
        }
        // One frame with nothing held: the arm must stop at once, as a single extra degree would
        // break the expected angle.
        run(1);
        EXPECT_NEAR(arm->angle, c.angle, 0.01f);
        // The bucket is a child of the arm, so its up axis stays vertical only if it is turned
        // back by the arm's angle.
        EXPECT_NEAR(at("/Loader/Arm/Bucket").transform().up().y, 1.0f, 1e-5f) << "level";
    }
    // Not driven (the pedals hidden by an intro): held keys do nothing.
    at("/Pedals").set_active(false);
    // The arm rests at its upper limit, so only the lowering key can prove anything here; if it
    // worked, 20 frames would bring the arm to -25.
    key("F", 20);
    EXPECT_NEAR(arm->angle, -45.0f, 0.01f);
}

// ---- Pick-up counter ------------------------------------------------------------

constexpr const char* kPickupLevel = R"(
  {"name": "UI", "children": [{"name": "TaskLine", "components": [{"type": "Text"}]}]},
  {"name": "Controller", "active": false,
   "components": [{"type": "GameplayScript_Handler", "ScreenUi": "/UI/TaskLine#Text"}]},
  {"name": "Level", "components": [{"type": "TaskHandeler",
     "levelTask": ["T0#LevelTask", "T1#LevelTask"], "Player": "/Level"}],
   "children": [
     {"name": "T0", "components": [{"type": "LevelTask", "TaskDiscription": "Lift", "Tasks": "Obj"}],
      "children": [{"name": "Obj", "active": false}]},
     {"name": "T1", "components": [{"type": "LevelTask", "TaskDiscription": "Park", "Tasks": "Obj"}],
      "children": [{"name": "Obj", "active": false}]}]},
  {"name": "Counter", "components": [{"type": "Pickup", "counter": COUNT}]})";

TEST_F(MachinesTest, PickupAsksForTheNextTaskOnceEachTimeItsCountPassesTwo) {
    struct Case {
        int start;
        int adds;      // Add calls, one a frame, after the first frame
        int advances;  // of the task sequencer
    };
    // The limit is strictly above 2, so a count resting at 2 asks for nothing. A count loaded past
    // it asks once without any Add. In the last case the first Add makes 3 and asks, and the next
    // three, up to 6, do not ask again.
    const Case cases[] = {{0, 0, 0}, {2, 0, 0}, {3, 0, 1}, {7, 0, 1}, {0, 3, 1}, {2, 4, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "from " << c.start << ", " << c.adds << " added");
        clear();
        // The static outlives the scene, so it is emptied here to keep a case from reaching the
        // sequencer of the one before.
        TaskHandeler::Instance.reset();
        std::string text = kPickupLevel;
        // The level text is not valid JSON until this placeholder has been replaced by the
        // starting count.
        text.replace(text.find("COUNT"), 5, std::to_string(c.start));
        load(text);
        // The controller object is loaded inactive, so the test sets the static itself. It does so
        // before the first frame, when a count loaded past 2 can already ask for the next task.
        GameplayScript_Handler::gsh = at("/Controller").get_component<GameplayScript_Handler>();
        auto* tasks = at("/Level").get_component<TaskHandeler>();
        auto* counter = at("/Counter").get_component<Pickup>();
        run(1);
        for (int i = 0; i < c.adds; ++i) {
            counter->Add();
            run(1);
        }
        run(30);  // staying past 2 asks no more
        EXPECT_EQ(tasks->taskNo, c.advances);
    }
}

TEST_F(MachinesTest, PickupWithoutASequencerSaysSoOnce) {
    std::string text = R"({"name": "Counter", "components": [{"type": "Pickup", "counter": 3}]})";
    load(text);
    // The count is past 2 from the start and stays there for ten frames, so a message repeated
    // each frame would show up as more than one line.
    run(10);
    EXPECT_EQ(lines_with("Pickup.update: no task sequencer"), 1);
}

}  // namespace
