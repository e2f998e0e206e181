// The tower crane: its operations and limits, the on-screen hold flags, the
// cable, the cargo on hook and loader, and fingers on in-cab controls, on
// small scenes built in code with real colliders and physics steps.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "levelplay/GameplayScript_Handler.hpp"
#include "levelplay/TaskHandeler.hpp"
#include "machines/Container.hpp"
#include "machines/Crane.hpp"
#include "machines/CraneCamera.hpp"
#include "machines/CraneKeys.hpp"
#include "machines/DashboardButton.hpp"
#include "machines/Hook.hpp"
#include "machines/Move.hpp"
#include "machines/TouchManager.hpp"
#include "platform/core/input.hpp"
#include "platform/core/log.hpp"
#include "platform/core/world.hpp"
#include "platform/physics/physics.hpp"
#include "platform/render/effects.hpp"
#include "platform/render/scene_render.hpp"
#include "register_types_once.hpp"

namespace {

using namespace sw::game;

// Speeds in these tests turn into steps through this: 2.5 units a second gives 0.05 a frame, 5
// gives 0.1, and a turn of 25 degrees a second gives 0.5.
constexpr double kFrame = 1.0 / 50.0;  // one physics step a frame

// Returns the lines equal to `wanted`, repeats included, so the size of the result tells how often
// a message was logged.
std::vector<std::string> lines_since(std::size_t from, const std::string& wanted) {
    std::vector<std::string> out;
    for (auto& line : sw::log::lines_since(from))
        if (line == wanted) out.push_back(line);
    return out;
}

// A crane top at the origin with its hook frame and hook, as the prefab has them.
class CraneTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Comes before a test adds its first component through add_registered.
        test_support::register_types_once();
        sw::input().clear();
        sw::set_time_scale(1.0f);
        top.transform().set_position({0, 13, 0});
        // The hook and the trolley hang under the frame, and the frame under the top. Turning the
        // top therefore swings both without changing their local positions, which is why hook
        // travel and yaw can be checked apart.
        hook.set_parent(&frame, false);
        anchor.set_parent(&frame, false);
        frame.set_parent(&top, false);
        // Set after the parenting, so the numbers are in the frame's coordinates. With the top at
        // height 13 the hook starts at 11 in the world.
        hook.transform().set_local_position({-15, -2, 0});
        anchor.transform().set_local_position({-15, 2.75, 0});
        from = sw::log::line_count();
    }
    // Time scale and input belong to the process, not to the world. A test that leaves the scale
    // at 0 or a key down would upset the next one.
    void TearDown() override {
        sw::set_time_scale(1.0f);
        sw::input().clear();
    }
    void run(int frames) {
        for (int i = 0; i < frames; ++i) w.run_frame(kFrame);
    }
    // Local to the hook frame, the coordinates in which the limits of Crane and Move are given.
    glm::vec3 at() const { return hook.transform().local_position(); }
    // Read in the range from 0 up to 360, so half a degree anticlockwise from zero shows as 359.5.
    float yaw() const { return top.transform().local_euler_angles().y; }

    // Must stay above the references below. Members are initialised in the order they are
    // declared, and each reference comes from a create_object call on this world.
    sw::World w;
    sw::SceneObject& top = w.create_object("Top");
    sw::SceneObject& frame = w.create_object("HookFrame");
    sw::SceneObject& hook = w.create_object("Hook");
    sw::SceneObject& anchor = w.create_object("Trolley");
    std::size_t from = 0;
};

// --- Crane ---------------------------------------------------------------------

struct CraneCase {
    const char* name;
    // The operation under test as a member pointer, so one test body covers raising, lowering and
    // both directions of travel.
    void (Crane::*op)();
    glm::vec3 start;
    glm::vec3 after;  // one call at 1/50 s
};

class CraneOps : public CraneTest, public ::testing::WithParamInterface<CraneCase> {};

TEST_P(CraneOps, OneStepInsideItsLimitNoneBeyond) {
    Crane* crane = sw::add_registered<Crane>(w.create_object("Crane"));
    crane->craneTop = &top;
    crane->hook = &hook;
    crane->hookRaiseLimit = 0.5f;
    crane->hookLowerLimit = -10.0f;
    // Forwards is towards minus x, so the forward limit is the lower number and the hook's allowed
    // range runs from -30 to -5.
    crane->hookForwardsLimit = -30.0f;
    crane->hookBackwardsLimit = -5.0f;
    crane->hookVerticalSpeed = 2.5f;
    crane->hookHorizontalSpeed = 5.0f;
    hook.transform().set_local_position(GetParam().start);
    // The operation is called directly afterwards, outside a frame. This run supplies the frame
    // time of 1/50 s that the step is worked out from, and no key or button moves the hook during
    // it.
    run(1);
    (crane->*GetParam().op)();
    const glm::vec3 p = at();
    EXPECT_NEAR(p.x, GetParam().after.x, 1e-4f);
    EXPECT_NEAR(p.y, GetParam().after.y, 1e-4f);
    EXPECT_NEAR(p.z, GetParam().after.z, 1e-4f);
}

// Vertical steps are 2.5 / 50 = 0.05 and horizontal ones 5 / 50 = 0.1. A hook exactly on its limit
// does not move further that way, as the cases at -10 and at -5 show.
INSTANTIATE_TEST_SUITE_P(
    Limits, CraneOps,
    ::testing::Values(
        CraneCase{"Lower", &Crane::LowerHook, {-15, -2, 0}, {-15, -2.05f, 0}},
        // Not clamped: a step may end past the limit...
        CraneCase{"LowerPastTheLimit", &Crane::LowerHook, {-15, -9.99f, 0}, {-15, -10.04f, 0}},
        // ...and the next call that way does nothing.
        CraneCase{"LowerBeyond", &Crane::LowerHook, {-15, -10.04f, 0}, {-15, -10.04f, 0}},
        CraneCase{"LowerAtTheLimit", &Crane::LowerHook, {-15, -10, 0}, {-15, -10, 0}},
        CraneCase{"RaiseBeyond", &Crane::RaiseHook, {-15, 0.6f, 0}, {-15, 0.6f, 0}},
        CraneCase{"Raise", &Crane::RaiseHook, {-15, 0, 0}, {-15, 0.05f, 0}},
        CraneCase{"Forward", &Crane::MoveHookForward, {-15, -2, 0}, {-15.1f, -2, 0}},
        CraneCase{"ForwardBeyond", &Crane::MoveHookForward, {-30.05f, -2, 0}, {-30.05f, -2, 0}},
        CraneCase{"Backwards", &Crane::MoveHookBackwards, {-15, -2, 0}, {-14.9f, -2, 0}},
        CraneCase{"BackwardsBeyond", &Crane::MoveHookBackwards, {-5, -2, 0}, {-5, -2, 0}},
        // The opposite direction moves a hook back from beyond a limit.
        CraneCase{"RaiseFromBelow", &Crane::RaiseHook, {-15, -10.04f, 0}, {-15, -9.99f, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CraneTest, TurnsClockwiseByTurnSpeedTimesFrameTime) {
    Crane* crane = sw::add_registered<Crane>(w.create_object("Crane"));
    crane->craneTop = &top;
    crane->hook = &hook;
    crane->turnSpeed = 25.0f;
    run(1);
    crane->TurnClockwise();
    EXPECT_NEAR(yaw(), 0.5f, 1e-3f);
    // One step forward and two back leave -0.5 degrees, which reads as 359.5.
    crane->TurnAntiClockwise();
    crane->TurnAntiClockwise();
    EXPECT_NEAR(yaw(), 359.5f, 1e-3f);
}

// The two controls treat time differently. Crane multiplies by the scaled frame time, while Move
// scales its turn but moves the hook by a fixed amount each frame, so a stopped clock holds the
// one and not the other.
TEST_F(CraneTest, TimeScaleZeroStopsTurnsAndCraneOperationsButNotMovesSteps) {
    Crane* crane = sw::add_registered<Crane>(w.create_object("Crane"));
    crane->craneTop = &top;
    crane->hook = &hook;
    Move* move = sw::add_registered<Move>(w.create_object("Controls"));
    move->hocks = &hook;
    move->craneTop = &top;
    sw::set_time_scale(0.0f);
    run(1);
    crane->TurnClockwise();
    crane->LowerHook();
    crane->MoveHookForward();
    // Compared exactly, because a step multiplied by a frame time of zero must change nothing at
    // all.
    EXPECT_EQ(at(), glm::vec3(-15, -2, 0));
    move->Pointerdown5();
    move->Pointerdown4();
    // Three frames of 0.1 each take the hook from -2 to -2.3, while the turn held at the same time
    // stays at 0.
    run(3);
    EXPECT_NEAR(yaw(), 0.0f, 1e-6f);
    EXPECT_NEAR(at().y, -2.3f, 1e-4f);
}

TEST_F(CraneTest, AMissingHookStopsTheStepWithTheFieldNamed) {
    Crane* crane = sw::add_registered<Crane>(w.create_object("Crane"));
    crane->craneTop = &top;
    run(1);
    // Called through guarded_step so that the failure on the unset hook ends as a log line naming
    // object, component and operation, and does not end the test.
    sw::guarded_step(*crane, "LowerHook", [&] { crane->LowerHook(); });
    int errors = 0;
    for (auto& line : sw::log::lines_since(from))
        if (line.rfind("ERROR /Crane Crane.LowerHook", 0) == 0) ++errors;
    EXPECT_EQ(errors, 1);
}

// --- Move ----------------------------------------------------------------------

struct MoveCase {
    const char* name;
    // Buttons pressed before the first frame. They are never released in this suite, so they act
    // in each of the three frames.
    std::vector<void (Move::*)()> held;
    glm::vec3 start;
    glm::vec3 after;     // after 3 frames
    const char* logged;  // or ""
    // Expected number of "-23" and "-32" lines taken together, so 0 means that neither was logged.
    std::size_t times;   // how often in the 3 frames
};

class MoveFlags : public CraneTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(MoveFlags, StepsAndBounds) {
    Move* move = sw::add_registered<Move>(w.create_object("Controls"));
    move->hocks = &hook;
    move->craneTop = &top;
    hook.transform().set_local_position(GetParam().start);
    // Pressing only sets a flag. The hook moves in the frames that follow, once a frame for each
    // flag that is set.
    for (auto down : GetParam().held) (move->*down)();
    run(3);
    const glm::vec3 p = at();
    EXPECT_NEAR(p.x, GetParam().after.x, 1e-4f);
    EXPECT_NEAR(p.y, GetParam().after.y, 1e-4f);
    const std::string logged = GetParam().logged;
    EXPECT_EQ(lines_since(from, "-23").size() + lines_since(from, "-32").size(), GetParam().times);
    if (!logged.empty()) {
        // The sum above fixes the total. This check makes sure that the lines are the expected
        // message and not the other one.
        EXPECT_EQ(lines_since(from, logged).size(), GetParam().times);
    }
}

// Each flag moves the hook 0.1 a frame, so three free frames give 0.3. The x bounds log a line in
// each frame that they block, while the bounds for up and down block silently. Going up from 0.95,
// the first step reaches 1.05 and the next two are refused.
INSTANTIATE_TEST_SUITE_P(
    Flags, MoveFlags,
    ::testing::Values(
        MoveCase{"LeftTowardPlusX", {&Move::pointerdown1}, {-15, -2, 0}, {-14.7f, -2, 0}, "", 0},
        MoveCase{"RightTowardMinusX", {&Move::pointerdown2}, {-15, -2, 0}, {-15.3f, -2, 0}, "", 0},
        MoveCase{"LeftAndRightCancel",
                 {&Move::pointerdown1, &Move::pointerdown2},
                 {-15, -2, 0},
                 {-15, -2, 0},
                 "",
                 0},
        // At the +x bound only the -0.1 step applies, with "-23"; back inside,
        // the two cancel again.
        MoveCase{"BothAtThePlusXBound",
                 {&Move::pointerdown1, &Move::pointerdown2},
                 {-4.510573f, -2, 0},
                 {-4.610573f, -2, 0},
                 "-23",
                 1},
        MoveCase{"LeftAndUpExactlyAtTheirBounds",
                 {&Move::pointerdown1, &Move::Pointerdown3},
                 {-4.510573f, 1.0f, 0},
                 {-4.510573f, 1.0f, 0},
                 "-23",
                 3},
        MoveCase{
            "RightAtItsBound", {&Move::pointerdown2}, {-32.4f, -2, 0}, {-32.4f, -2, 0}, "-32", 3},
        MoveCase{
            "UpExactlyAtItsBound", {&Move::Pointerdown3}, {-15, 1.0f, 0}, {-15, 1.0f, 0}, "", 0},
        // Strict bound, unclamped step: it passes 1.0 by less than 0.1.
        MoveCase{"UpPastItsBound", {&Move::Pointerdown3}, {-15, 0.95f, 0}, {-15, 1.05f, 0}, "", 0},
        MoveCase{
            "DownAtItsBound", {&Move::Pointerdown4}, {-15, -10.8f, 0}, {-15, -10.8f, 0}, "", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CraneTest, MoveTurnsAndReleasesAndBothTurnsCancel) {
    Move* move = sw::add_registered<Move>(w.create_object("Controls"));
    move->hocks = &hook;
    move->craneTop = &top;
    // Five frames at 30 / 50 = 0.6 degrees each make the 3 degrees expected below.
    move->Pointerdown5();
    run(5);  // 30 degrees a second
    EXPECT_NEAR(yaw(), 3.0f, 1e-3f);
    move->Pointerdown6();
    run(5);
    EXPECT_NEAR(yaw(), 3.0f, 1e-3f);
    // With one button released the other is still held and turns the top back by the same 3
    // degrees. This shows that both flags were live while the angle stood still.
    move->Pointerup5();
    run(5);
    EXPECT_NEAR(yaw(), 0.0f, 1e-3f);
    move->Pointerup6();
    run(5);
    EXPECT_NEAR(yaw(), 0.0f, 1e-3f);
}

// The step is along the hook's own axes, the bound in its parent's frame.
TEST_F(CraneTest, MoveStepsAlongTheHooksOwnAxes) {
    Move* move = sw::add_registered<Move>(w.create_object("Controls"));
    move->hocks = &hook;
    move->craneTop = &top;
    // A quarter turn about y points the hook's own +x along the parent's -z, so a press that
    // normally changes x changes z.
    hook.transform().set_local_euler_angles({0, 90, 0});
    move->pointerdown1();
    run(1);
    EXPECT_NEAR(at().x, -15.0f, 1e-4f);
    EXPECT_NEAR(at().z, -0.1f, 1e-4f);
}

// --- Hook ----------------------------------------------------------------------

TEST_F(CraneTest, TheCableFollowsTheHookWhileTheTopTurns) {
    auto* line = sw::add_registered<sw::LineRenderer>(w.create_object("Cable"));
    Hook* h = sw::add_registered<Hook>(hook);
    h->lineRenderer = line;
    h->cableAnchorPosition = &anchor;
    Move* move = sw::add_registered<Move>(w.create_object("Controls"));
    move->hocks = &hook;
    move->craneTop = &top;
    // Turn and travel run together, so the hook and the trolley change their world positions in
    // each frame. A cable that was a frame behind would miss its ends.
    move->Pointerdown5();
    move->pointerdown1();
    for (int i = 0; i < 20; ++i) {
        run(1);
        // The trolley keeps its height and depth and stays above the hook.
        EXPECT_NEAR(anchor.transform().local_position().x, at().x, 1e-5f);
        EXPECT_FLOAT_EQ(anchor.transform().local_position().y, 2.75f);
        // The cable starts at the hook and ends at the trolley, both in world coordinates as they
        // stand at the end of the frame. The hook script has to do its work after the crane has
        // moved, and it does so in its late update.
        EXPECT_NEAR(glm::length(line->start_point() - hook.transform().position()), 0.0f, 1e-4f);
        EXPECT_NEAR(glm::length(line->end_point() - anchor.transform().position()), 0.0f, 1e-4f);
    }
    // Twenty frames at 0.6 degrees make 12. Without this check the loop would also pass on a crane
    // that never turned.
    EXPECT_GT(yaw(), 10.0f);
}

TEST_F(CraneTest, AHookWithoutItsCableSaysSoOnce) {
    Hook* h = sw::add_registered<Hook>(hook);
    h->cableAnchorPosition = &anchor;
    // Five frames with the reference missing in each, for one expected error.
    run(5);
    int errors = 0;
    for (auto& line : sw::log::lines_since(from))
        if (line.find("Hook.late_update: lineRenderer is not set") != std::string::npos) ++errors;
    EXPECT_EQ(errors, 1);
}

// --- Container -----------------------------------------------------------------

class ContainerTest : public CraneTest {
  protected:
    void SetUp() override {
        // The base set-up comes first because the hook must already hang in its frame before the
        // parts below are attached to it.
        CraneTest::SetUp();
        sw::add_registered<sw::BoxCollider>(hook)->size = {0.8f, 0.8f, 0.8f};
        hook.set_tag("Hook");
        hold.set_parent(&hook, false);
        hold.transform().set_local_position({0, -1.9f, 0});
        box.transform().set_position({-15, 0, 0});
        box.transform().set_euler_angles({0, 30, 0});
        auto* trigger = sw::add_registered<sw::BoxCollider>(box);
        trigger->is_trigger = true;
        // With this centre and height the trigger reaches from 0.1 below the container's origin to
        // 1.6 above it. The hook and bed heights used in the tests are worked out from that.
        trigger->center = {0, 0.75f, 0};
        trigger->size = {2.4f, 1.7f, 4.0f};
        sw::add_registered<sw::Rigidbody>(box)->is_kinematic = true;
        container = sw::add_registered<Container>(box);
        loader.set_tag("Loader");
        loader.transform().set_position({10, 1.1f, 0});
        loader.transform().set_euler_angles({0, 90, 0});
        // The bed's top lies at 1.2 and its underside at 1.0, around the loader's own height of
        // 1.1.
        sw::add_registered<sw::BoxCollider>(loader)->size = {2.4f, 0.2f, 4.4f};
        auto* level = sw::add_registered<TaskHandeler>(w.create_object("Level"));
        level->CraneCamera = &camera;
        level->Loader = &marker;
        // The container has no reference to the views. It reaches them through this shared
        // instance, so landing can be tested with the instance, its views, or both taken away.
        TaskHandeler::Instance = level;
    }
    // The hook's world position: at the container's top, or far above it.
    void hook_to(glm::vec3 world) {
        // Sets the world position, although the hook hangs under the frame. The frame that follows
        // is needed for a contact to be noticed, and a container already on the hook travels along
        // as its child.
        hook.transform().set_position(world);
        run(1);
    }

    sw::SceneObject& hold = w.create_object("ContainerHoldPosition");
    sw::SceneObject& box = w.create_object("Container");
    sw::SceneObject& loader = w.create_object("Bed");
    sw::SceneObject& camera = w.create_object("CraneCamera");
    sw::SceneObject& marker = w.create_object("DropMarker");
    Container* container = nullptr;
};

TEST_F(ContainerTest, AHookTakesItToItsHoldPositionKeepingItsRotation) {
    // At this height the hook's collider spans 1.4 to 2.2 and cuts into the top of the trigger at
    // 1.6.
    hook_to({-15, 1.8f, 0});
    EXPECT_EQ(box.parent(), &hook);
    EXPECT_NEAR(glm::length(box.transform().position() - hold.transform().position()), 0, 1e-4f);
    EXPECT_NEAR(box.transform().euler_angles().y, 30.0f, 1e-3f);
    hook_to({0, 8, 0});
    // The hold position is 1.9 below the hook, so a hook at 8 carries the container at 6.1.
    EXPECT_NEAR(glm::length(box.transform().position() - glm::vec3(0, 6.1f, 0)), 0, 1e-4f);
    EXPECT_FALSE(container->inTruck);
}

TEST_F(ContainerTest, OnTheHookTouchingALoaderItLandsThereForGood) {
    hook_to({-15, 1.8f, 0});
    hook_to({10, 8, 0});
    // Puts the container at 3.0 - 1.9 = 1.1, so its trigger starts at 1.0 and meets the bed.
    hook_to({10, 3.0f, 0});  // the container's underside on the bed
    EXPECT_EQ(box.parent(), &loader);
    EXPECT_TRUE(container->inTruck);
    EXPECT_NEAR(glm::length(box.transform().position() - loader.transform().position()), 0, 1e-4f);
    // On landing the container takes the loader's heading of 90 degrees. On the hook it had kept
    // its own 30.
    EXPECT_NEAR(box.transform().euler_angles().y, 90.0f, 1e-3f);
    EXPECT_FALSE(camera.active_self());
    EXPECT_FALSE(marker.active_self());
    EXPECT_EQ(lines_since(from, "Trigger Stones").size(), 1u);
    // The hook comes back down on it: nothing more.
    hook_to({10, 8, 0});
    // The hook's collider reaches down to 2.5 and the landed container's trigger up to 2.7, so
    // they do touch. It is the landed state that prevents a second pick-up.
    hook_to({10, 2.9f, 0});
    EXPECT_EQ(box.parent(), &loader);
    EXPECT_EQ(lines_since(from, "Trigger Stones").size(), 1u);
}

TEST_F(ContainerTest, ALandedContainerIgnoresHooksLoadersAndStones) {
    hook_to({-15, 1.8f, 0});
    hook_to({10, 3.0f, 0});
    ASSERT_TRUE(container->inTruck);
    // Takes the hook far away first, so the stones and the second loader are the new contacts
    // being tested.
    hook_to({40, 40, 0});
    sw::SceneObject& stones = w.create_object("Stones");
    stones.set_tag("Stones");
    sw::add_registered<sw::BoxCollider>(stones);
    stones.transform().set_position(box.transform().position());
    sw::SceneObject& other = w.create_object("OtherLoader");
    other.set_tag("Loader");
    sw::add_registered<sw::BoxCollider>(other);
    other.transform().set_position(box.transform().position());
    run(2);
    EXPECT_EQ(box.parent(), &loader);
    // The single line comes from the landing itself. Stones touching a landed container add none.
    EXPECT_EQ(lines_since(from, "Trigger Stones").size(), 1u);
}

TEST_F(ContainerTest, ALevelWithoutCraneViewOrMarkerStillLandsWithoutErrors) {
    // The second round goes one step further than the first: after the views, the instance itself
    // is removed. This order matters, because the two resets below still go through the instance.
    for (bool sequencer : {true, false}) {
        SCOPED_TRACE(sequencer ? "sequencer without views" : "no sequencer");
        TaskHandeler::Instance->CraneCamera.reset();
        TaskHandeler::Instance->Loader.reset();
        if (!sequencer) TaskHandeler::Instance.reset();
        // Makes the same container ready for another round. It must be unlanded and freed from its
        // loader, and the hook moved away, before it goes back to where it is picked up.
        container->inTruck = false;
        box.set_parent(nullptr, true);
        hook_to({40, 40, 0});
        box.transform().set_position({-15, 0, 0});
        // Taken after the container is back in place, so only lines from the pick-up and landing
        // are searched for errors.
        const std::size_t start = sw::log::line_count();
        hook_to({-15, 1.8f, 0});
        hook_to({10, 3.0f, 0});
        EXPECT_TRUE(container->inTruck);
        EXPECT_EQ(box.parent(), &loader);
        for (auto& line : sw::log::lines_since(start))
            EXPECT_EQ(line.find("ERROR"), std::string::npos) << line;
    }
}

TEST_F(ContainerTest, StonesAndOtherTagsOnlyLog) {
    sw::SceneObject& stones = w.create_object("Stones");
    stones.set_tag("Stones");
    sw::add_registered<sw::BoxCollider>(stones);
    // Inside the container's trigger, which spans -0.1 to 1.6 in height, while the hook is still
    // far above.
    stones.transform().set_position({-15, 0.5f, 0});
    run(1);
    EXPECT_EQ(box.parent(), nullptr);
    EXPECT_FALSE(container->inTruck);
    EXPECT_EQ(lines_since(from, "Trigger Stones").size(), 1u);
}

// --- CraneKeys -----------------------------------------------------------------

struct KeysCase {
    const char* name;
    std::vector<const char*> keys;
    float yaw;       // the top's after one frame
    glm::vec3 hook;  // the hook's local position after it
};

class CraneKeysTest : public CraneTest, public ::testing::WithParamInterface<KeysCase> {
  protected:
    void SetUp() override {
        CraneTest::SetUp();
        crane = sw::add_registered<Crane>(w.create_object("Crane"));
        crane->craneTop = &top;
        crane->hook = &hook;
        // With 1/50 s a frame these speeds give the steps in the table: 0.5 degrees of turn, 0.05
        // up or down and 0.1 along the jib. The limits keep their defaults, and the starting
        // position lies within them.
        crane->turnSpeed = 25.0f;
        crane->hookVerticalSpeed = 2.5f;
        crane->hookHorizontalSpeed = 5.0f;
        keys = sw::add_registered<CraneKeys>(w.create_object("Controls"));
        keys->crane = crane;
    }
    // Presses the keys, lets the input take them over with new_frame, runs one world frame and
    // releases them again. The second new_frame makes the release count, so a later call with the
    // same key is a fresh press.
    void frame_with(const std::vector<const char*>& held) {
        for (const char* k : held) sw::input().set_key(k, true);
        sw::input().new_frame();
        run(1);
        for (const char* k : held) sw::input().set_key(k, false);
        sw::input().new_frame();
    }
    Crane* crane = nullptr;
    CraneKeys* keys = nullptr;
};

TEST_P(CraneKeysTest, EachKeyWorksItsPartForOneFrame) {
    const KeysCase& c = GetParam();
    frame_with(c.keys);
    EXPECT_NEAR(yaw(), c.yaw, 1e-3f);
    EXPECT_NEAR(glm::length(at() - c.hook), 0.0f, 1e-4f)
        << at().x << " " << at().y << " " << at().z;
}

// Up and W run the hook out towards minus x, and Down and S bring it back. The cancelling case
// pairs an arrow with a letter, so the two sets of keys are shown to work side by side.
INSTANTIATE_TEST_SUITE_P(
    Keys, CraneKeysTest,
    ::testing::Values(KeysCase{"None", {}, 0, {-15, -2, 0}},
                      KeysCase{"LeftArrow", {"Left"}, 359.5f, {-15, -2, 0}},
                      KeysCase{"A", {"A"}, 359.5f, {-15, -2, 0}},
                      KeysCase{"RightArrow", {"Right"}, 0.5f, {-15, -2, 0}},
                      KeysCase{"D", {"D"}, 0.5f, {-15, -2, 0}},
                      KeysCase{"LeftAndRightCancel", {"Left", "D"}, 0, {-15, -2, 0}},
                      KeysCase{"UpRunsOut", {"Up"}, 0, {-15.1f, -2, 0}},
                      KeysCase{"W", {"W"}, 0, {-15.1f, -2, 0}},
                      KeysCase{"DownRunsIn", {"Down"}, 0, {-14.9f, -2, 0}},
                      KeysCase{"S", {"S"}, 0, {-14.9f, -2, 0}},
                      KeysCase{"RRaises", {"R"}, 0, {-15, -1.95f, 0}},
                      KeysCase{"FLowers", {"F"}, 0, {-15, -2.05f, 0}},
                      KeysCase{"TurnAndLowerTogether", {"Right", "F"}, 0.5f, {-15, -2.05f, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// A plain test on a parameterised fixture, which works as long as neither it nor SetUp calls
// GetParam().
TEST_F(CraneKeysTest, CSwitchesTheViewOncePerPress) {
    auto* views = sw::add_registered<CraneCamera>(w.create_object("Views"));
    sw::Camera* cab = sw::add_registered<sw::Camera>(w.create_object("Cab"));
    sw::Camera* ground = sw::add_registered<sw::Camera>(w.create_object("Ground"));
    views->cabCamera = cab;
    views->groundCamera = ground;
    keys->view = views;
    // The first frame settles which view is on. The test needs the cab view as its starting point,
    // since a switch is visible only against a known state.
    run(1);
    ASSERT_TRUE(cab->enabled());
    ASSERT_FALSE(ground->enabled());
    sw::input().set_key("C", true);
    sw::input().new_frame();
    run(1);
    EXPECT_FALSE(cab->enabled());
    EXPECT_TRUE(ground->enabled());
    // Held down, it does not switch back every frame.
    for (int i = 0; i < 3; ++i) {
        // Moves the input on while the key stays down, so it is held and no longer newly pressed.
        sw::input().new_frame();
        run(1);
    }
    EXPECT_TRUE(ground->enabled());
    sw::input().set_key("C", false);
    sw::input().new_frame();
    // A full press after the release switches back, so the key goes to and fro between the two
    // views.
    frame_with({"C"});
    EXPECT_TRUE(cab->enabled());
    EXPECT_FALSE(ground->enabled());
}

// --- TouchManager --------------------------------------------------------------

class TouchTest : public ::testing::Test {
  protected:
    // Starts from cleared input and has no crane. The tests need just a camera, a touch manager
    // and the controls they add themselves.
    void SetUp() override {
        test_support::register_types_once();
        sw::input().clear();
        sw::add_registered<sw::Camera>(cam)->field_of_view = 60.0f;
        cam.set_tag("MainCamera");
        sw::add_registered<TouchManager>(w.create_object("Touch"));
        from = sw::log::line_count();
    }
    void TearDown() override { sw::input().clear(); }
    // A control 5 m ahead of the camera, counting its presses.
    sw::SceneObject& control(const std::string& name, glm::vec3 at, int& presses) {
        auto& o = w.create_object(name);
        o.transform().set_position(at);
        sw::add_registered<sw::BoxCollider>(o);
        // The counter is captured by reference, so the caller's variable must live for as long as
        // frames are run.
        sw::add_registered<DashboardButton>(o)->onHold.add(
            std::function<void()>([&presses] { ++presses; }));
        return o;
    }
    // Using an id again moves that finger and does not put down another one.
    void finger(int id, float x, float y) { sw::input().set_touch(id, x, y); }
    void frame() { w.run_frame(kFrame); }

    sw::World w;
    sw::SceneObject& cam = w.create_object("Camera");
    std::size_t from = 0;
    // Screen middle at 1280x720.
    static constexpr float kX = 640, kY = 360;
};

// Takes over the touches set since the last call. The tests call it before frame(), so that the
// world sees the new positions.
void new_input_frame() {
    sw::input().new_frame();
}

TEST_F(TouchTest, TwoFingersOnOneControlRunItTwiceAFrame) {
    int presses = 0;
    control("Lever", {0, 0, 5}, presses);
    finger(1, kX, kY);
    // Five pixels off the middle is still on the control: its front face is 4.5 m away and extends
    // about 69 pixels from the centre at 60 degrees and 720 lines.
    finger(2, kX + 5, kY + 5);
    new_input_frame();
    frame();
    // The control is run once per finger, not once per frame, so two fingers count double.
    EXPECT_EQ(presses, 2);
}

TEST_F(TouchTest, TwoFingersOnTwoControlsWorkBoth) {
    int left = 0, right = 0;
    control("Left", {-1.5f, 0, 5}, left);
    control("Right", {1.5f, 0, 5}, right);
    const sw::Camera& camera = *cam.get_component<sw::Camera>();
    // The camera itself works out where the controls appear, so the test needs no pixel numbers of
    // its own.
    const glm::vec3 l = camera.world_to_screen_point({-1.5f, 0, 5});
    const glm::vec3 r = camera.world_to_screen_point({1.5f, 0, 5});
    finger(1, l.x, l.y);
    finger(2, r.x, r.y);
    for (int i = 0; i < 3; ++i) {
        new_input_frame();
        frame();
    }
    EXPECT_EQ(left, 3);
    EXPECT_EQ(right, 3);
}

TEST_F(TouchTest, AFingerSlidingOffStopsItTheNextFrame) {
    int presses = 0;
    control("Lever", {0, 0, 5}, presses);
    finger(1, kX, kY);
    new_input_frame();
    frame();
    // The same finger moves to a corner of the screen. Of the three frames in this test, only the
    // first finds it on the control.
    finger(1, 20, 20);  // off the control, still down
    new_input_frame();
    frame();
    new_input_frame();
    frame();
    EXPECT_EQ(presses, 1);
}

TEST_F(TouchTest, AColliderWithoutAControlInFrontBlocksIt) {
    int presses = 0;
    control("Lever", {0, 0, 8}, presses);
    auto& wall = w.create_object("Window");
    // Stands on the line from the camera to the lever, at half its distance. The ray meets this
    // collider first and does not go on to what lies behind.
    wall.transform().set_position({0, 0, 4});
    sw::add_registered<sw::BoxCollider>(wall);
    finger(1, kX, kY);
    new_input_frame();
    frame();
    EXPECT_EQ(presses, 0);
    // The finger has not moved, so the press that follows shows that the wall alone was in the
    // way.
    wall.set_active(false);
    new_input_frame();
    frame();
    EXPECT_EQ(presses, 1);
}

// Without touches nothing is looked up: not even the missing camera is noticed.
TEST_F(TouchTest, NoTouchesNoRay) {
    cam.set_active(false);
    new_input_frame();
    frame();
    EXPECT_EQ(sw::log::lines_since(from).size(), 0u);
    finger(1, kX, kY);
    new_input_frame();
    frame();
    // The touch is still down in the second frame, but the missing camera is reported just once.
    frame();
    int errors = 0;
    for (auto& line : sw::log::lines_since(from))
        if (line.find("TouchManager.update: no camera") != std::string::npos) ++errors;
    EXPECT_EQ(errors, 1);
}

}  // namespace
