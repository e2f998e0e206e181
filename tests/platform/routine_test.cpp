/*
 * Runs coroutine routines on behaviours inside real worlds and checks on which frame they resume,
 * when they end and what they log. Small coroutines report through pointers to counters, and a
 * guard inside some of them counts the frames torn down. A test makes a runner, starts routines on
 * it, steps the world by sixtieths of a second and compares the counters. Starting a routine runs
 * its first step at once; later steps come in the routine stage, after update. Expected counts are
 * therefore usually one for the start plus one per frame.
 */
#include "platform/core/routine.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/log.hpp"
#include "platform/core/world.hpp"

namespace {

constexpr double kFrame = 1.0 / 60.0;

// The hook lets a test act in the update stage, before the routines of the same frame resume.
struct Runner : sw::Behaviour {
    SW_COMPONENT(Runner)
  public:
    int updates = 0;
    std::function<void()> on_update;
    void update() override {
        ++updates;
        if (on_update) on_update();
    }
};

// Counts how many routine frames were torn down, so a test can tell a routine
// that ended from one that leaks or merely never resumes.
struct FrameGuard {
    int* ended;
    ~FrameGuard() { ++*ended; }
};

// Loops for ever, so it ends only when its frame is destroyed from outside. The guard is built
// when the body first runs, so a routine dropped before its first step adds nothing to ended.
sw::Routine count_frames(int* n, int* ended) {
    FrameGuard guard{ended};
    for (;;) {
        ++*n;
        co_await sw::next_frame();
    }
}

sw::Routine wait_then_mark(double seconds, std::uint64_t* resumed_at) {
    co_await sw::wait_seconds(seconds);
    *resumed_at = sw::time().frame;
}

// Counts after each wait, so unlike count_frames its first step leaves n unchanged.
sw::Routine seconds_loop(double seconds, int* n, int* ended) {
    FrameGuard guard{ended};
    for (;;) {
        co_await sw::wait_seconds(seconds);
        ++*n;
    }
}

class RoutineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        sw::log::set_quiet(true);
        log_start = sw::log::line_count();
    }
    void TearDown() override { sw::log::set_quiet(false); }

    // A created, active runner, ready to start routines at once.
    Runner& runner(const std::string& name, sw::SceneObject* parent = nullptr) {
        auto* r = world.create_object(name, parent).add_component<Runner>();
        world.flush_creation();
        return *r;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) world.run_frame(kFrame);
    }
    // Moves the mark forward, so each call returns just the lines written since the last one. The
    // mark set in SetUp hides lines from earlier tests.
    std::vector<std::string> new_log() {
        auto lines = sw::log::lines_since(log_start);
        log_start = sw::log::line_count();
        return lines;
    }

    std::size_t log_start = 0;
    // Declared before world and so destroyed after it: guards of routines still suspended when the
    // world goes can write here. A test's local counters are already gone by then.
    int ended = 0;
    sw::World world;
};

TEST_F(RoutineTest, WaitSecondsResumesOnTheRightFrame) {
    struct Case {
        double seconds;
        int frames;  // frames after the one it started in
    };
    // A wait rounds up to whole frames: 0.02 s is 1.2 frames and takes 2, while 0.05 s is exactly
    // 3 and must not slip to 4. Zero still waits for the next frame.
    const Case cases[] = {
        {0.0, 1}, {kFrame, 1}, {0.02, 2}, {0.025, 2}, {0.05, 3},
        {0.1, 6}, {0.5, 30},   {1.0, 60}, {2.5, 150},
    };
    // Also late in a long run, where the clock has summed many frame times.
    for (int warm_up : {0, 1, 1000, 10000}) {
        sw::World w;
        auto& o = w.create_object("Timer");
        auto* r = o.add_component<Runner>();
        // Adding 1/60 thousands of times builds up rounding error. A plain comparison of the clock
        // with a deadline could then come out one frame late or early.
        for (int i = 0; i < warm_up; ++i) w.run_frame(kFrame);
        w.flush_creation();
        // Sized once up front, because the routines keep pointers to its elements and growth would
        // move them.
        std::vector<std::uint64_t> resumed(std::size(cases), 0);
        const std::uint64_t begun = w.time().frame;
        for (std::size_t i = 0; i < std::size(cases); ++i)
            r->start_routine(wait_then_mark(cases[i].seconds, &resumed[i]), "wait");
        // Longer than the longest case, 150 frames, so each wait has finished before the results
        // are read.
        for (int f = 0; f < 200; ++f) w.run_frame(kFrame);
        for (std::size_t i = 0; i < std::size(cases); ++i)
            EXPECT_EQ(resumed[i] - begun, static_cast<std::uint64_t>(cases[i].frames))
                << cases[i].seconds << " s after " << warm_up << " frames";
        EXPECT_EQ(r->routine_count(), 0u);
    }
}

TEST_F(RoutineTest, FirstStepRunsInsideTheStartCall) {
    Runner& r = runner("R");
    int n = 0;
    r.start_routine(count_frames(&n, &ended), "count");
    EXPECT_EQ(n, 1);
    EXPECT_EQ(r.routine_count(), 1u);

    // One with no wait ends inside the call.
    bool ran = false;
    // The flag is passed as a parameter, not captured. Parameters are copied into the coroutine
    // frame, while captures stay in the lambda object, a temporary that is gone after this
    // statement. The other lambda routines here follow the same rule.
    r.start_routine([](bool* flag) -> sw::Routine {
        *flag = true;
        co_return;
    }(&ran));
    EXPECT_TRUE(ran);
    EXPECT_EQ(r.routine_count(), 1u);

    // Each frame resumes it once, in the routine stage, after update.
    int updates_seen = -1;
    r.on_update = [&] { updates_seen = n; };
    frames(5);
    EXPECT_EQ(n, 6);
    // In the fifth frame update still sees 5, and the routine then raises n to 6.
    EXPECT_EQ(updates_seen, 5);
}

TEST_F(RoutineTest, StartedDuringCreationAndStart) {
    struct Early : sw::Behaviour {
        SW_COMPONENT(Early)
      public:
        int* n = nullptr;
        int* ended = nullptr;
        std::uint64_t resumed = 0;
        void awake() override { start_routine(count_frames(n, ended), "count"); }
        void start() override { start_routine(wait_then_mark(0.05, &resumed), "wait"); }
    };
    int n = 0;
    // awake waits until the first frame, which leaves time to set the pointers it uses.
    auto* e = world.create_object("Early").add_component<Early>();
    e->n = &n;
    e->ended = &ended;
    frames(1);
    // The routine took its first step in awake and is not resumed again by the routine stage of
    // that same frame.
    EXPECT_EQ(n, 1);
    frames(3);
    EXPECT_EQ(n, 4);
    EXPECT_EQ(e->resumed, 4u);  // frame 1 + 3
}

TEST_F(RoutineTest, TimeScaleZeroFreezesWaitsButNotFrames) {
    // Setting the scale through the function and writing the field directly must act alike.
    for (bool through_setter : {true, false}) {
        sw::World w;
        auto* r = w.create_object("Paused").add_component<Runner>();
        w.flush_creation();
        int frames_seen = 0, waits_done = 0;
        r->start_routine(count_frames(&frames_seen, &ended), "frames");
        r->start_routine(seconds_loop(0.1, &waits_done, &ended), "seconds");
        w.run_frame(kFrame);  // 1/60 of the 0.1 s gone
        if (through_setter)
            sw::set_time_scale(0.0f);
        else
            w.time().time_scale = 0.0f;
        for (int i = 0; i < 500; ++i) w.run_frame(kFrame);
        EXPECT_EQ(waits_done, 0);
        // One from the start call, one from the first frame and 500 while paused: waiting for a
        // frame ignores the time scale.
        EXPECT_EQ(frames_seen, 502);
        w.time().time_scale = 1.0f;
        for (int i = 0; i < 4; ++i) w.run_frame(kFrame);
        // Five sixtieths of game time have passed, one before the pause and four after it. The
        // paused frames added nothing, so the wait is one frame short.
        EXPECT_EQ(waits_done, 0);
        w.run_frame(kFrame);  // 6/60 of game time in all
        EXPECT_EQ(waits_done, 1);
        // Half speed: a tenth of a second takes twelve frames.
        w.time().time_scale = 0.5f;
        for (int i = 0; i < 11; ++i) w.run_frame(kFrame);
        EXPECT_EQ(waits_done, 1);
        w.run_frame(kFrame);
        EXPECT_EQ(waits_done, 2);
    }
}

TEST_F(RoutineTest, WaitUntilChecksOncePerFrame) {
    Runner& r = runner("Gate");
    bool open = false;
    int checks = 0, passed = 0;
    r.start_routine(
        [](bool* open, int* checks, int* passed) -> sw::Routine {
            // The check copies the pointers, so it reads the current values each time it runs.
            co_await sw::wait_until([=] {
                ++*checks;
                return *open;
            });
            ++*passed;
            // Already true: goes straight on, no frame lost.
            co_await sw::wait_until([] { return true; });
            ++*passed;
        }(&open, &checks, &passed),
        "gate");
    EXPECT_EQ(checks, 1);  // once on the way in
    frames(3);
    EXPECT_EQ(checks, 4);
    EXPECT_EQ(passed, 0);
    // Opened during update: the routine stage of the same frame sees it.
    r.on_update = [&] { open = true; };
    frames(1);
    EXPECT_EQ(passed, 2);
    // One check on the way in and one for each of four frames. The second wait has its own
    // condition and does not add to this count.
    EXPECT_EQ(checks, 5);
    EXPECT_EQ(r.routine_count(), 0u);
}

TEST_F(RoutineTest, DeactivationEndsRoutinesForGood) {
    auto& rig = world.create_object("Rig");
    world.flush_creation();
    Runner& self = runner("Self", &rig);
    Runner& child = runner("Child", &rig);
    int a = 0, b = 0;
    self.start_routine(count_frames(&a, &ended), "a");
    child.start_routine(seconds_loop(kFrame, &b, &ended), "b");
    frames(2);
    EXPECT_EQ(a, 3);
    EXPECT_EQ(b, 2);

    rig.set_active(false);  // the parent: both go
    // The routines are torn down inside set_active itself, with no frame run in between.
    EXPECT_EQ(ended, 2);
    EXPECT_EQ(self.routine_count(), 0u);
    EXPECT_EQ(child.routine_count(), 0u);
    rig.set_active(true);
    frames(5);
    // Switching the parent back on does not restart or resume them; a behaviour that needs its
    // routine again has to start a new one.
    EXPECT_EQ(a, 3);
    EXPECT_EQ(b, 2);
}

TEST_F(RoutineTest, DisablingTheBehaviourAloneKeepsThem) {
    Runner& r = runner("R");
    int n = 0;
    r.start_routine(count_frames(&n, &ended), "count");
    r.set_enabled(false);
    frames(3);
    // One step at the start and one in each of three frames: routines depend on the object being
    // active, not on the behaviour being enabled.
    EXPECT_EQ(n, 4);
}

TEST_F(RoutineTest, DestroyEndsRoutines) {
    Runner& r = runner("Doomed");
    int n = 0, waits = 0;
    r.start_routine(count_frames(&n, &ended), "count");
    r.start_routine(seconds_loop(0.05, &waits, &ended), "seconds");
    world.destroy(r.object());
    frames(1);  // destroyed at the end of this frame
    // Destruction is put off to the end of the frame, so the routine stage still resumes the
    // counter once, from 1 to 2.
    EXPECT_EQ(n, 2);
    EXPECT_EQ(ended, 2);
    frames(10);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(waits, 0);
}

TEST_F(RoutineTest, RoutineThatDeactivatesItsOwnObjectFinishesTheStep) {
    // The deactivation happens once inside the start call and once during the routine stage, which
    // are separate paths to the same rule.
    for (bool on_first_step : {true, false}) {
        Runner& r = runner("Door" + std::to_string(on_first_step));
        int before = 0, after = 0, resumed = 0;
        // The fixture's counter is shared by both passes, so it starts again from zero.
        ended = 0;
        r.start_routine(
            [](bool first, sw::SceneObject* self, int* before, int* after, int* resumed,
               int* ended) -> sw::Routine {
                FrameGuard guard{ended};
                if (!first) co_await sw::next_frame();
                ++*before;
                // The coroutine is running here, and destroying one that is not suspended is
                // undefined behaviour. Its frame can be torn down only once it reaches the next
                // co_await.
                self->set_active(false);
                ++*after;  // the rest of this step still runs
                co_await sw::next_frame();
                ++*resumed;
            }(on_first_step, &r.object(), &before, &after, &resumed, &ended),
            "close");
        frames(1);
        EXPECT_EQ(before, 1);
        EXPECT_EQ(after, 1);
        EXPECT_EQ(ended, 1);
        EXPECT_EQ(r.routine_count(), 0u);
        r.object().set_active(true);
        frames(3);
        EXPECT_EQ(resumed, 0);
    }
}

TEST_F(RoutineTest, ThrowingRoutineIsLoggedAndEnds) {
    auto& rig = world.create_object("Rig");
    world.flush_creation();
    Runner& r = runner("Arm", &rig);
    int n = 0;
    r.start_routine(count_frames(&n, &ended), "count");
    r.start_routine(
        [](sw::Ref<sw::SceneObject> bucket) -> sw::Routine {
            co_await sw::next_frame();
            // The reference was passed in empty, so using it throws; its message gives no field
            // name because none was set.
            bucket->set_active(false);
        }({}),
        "swing");
    // Failing inside the start call: logged there, the caller goes on.
    r.start_routine(
        []() -> sw::Routine {
            throw std::runtime_error("boom");
            // Not reached, but without it the lambda would not be a coroutine.
            co_return;
        }(),
        "lift");
    r.start_routine(
        []() -> sw::Routine {
            co_await sw::wait_seconds(0.02);
            // Not a std::exception, so there is no text to log and the line reads "unknown error".
            throw 7;
        }(),
        "odd");
    EXPECT_EQ(new_log(), (std::vector<std::string>{"ERROR /Rig/Arm Runner.lift: boom"}));
    EXPECT_EQ(r.routine_count(), 3u);
    frames(3);
    // swing fails after one frame and odd after two, since 0.02 s rounds up, which fixes the order
    // of the lines.
    EXPECT_EQ(new_log(),
              (std::vector<std::string>{"ERROR /Rig/Arm Runner.swing: reference is not set",
                                        "ERROR /Rig/Arm Runner.odd: unknown error"}));
    EXPECT_EQ(r.routine_count(), 1u);
    EXPECT_EQ(n, 4);
    // The failures cost the behaviour nothing: it updated in all three frames, and the counting
    // routine beside them went on.
    EXPECT_EQ(r.updates, 3);
}

TEST_F(RoutineTest, WaitUntilThatThrowsEndsTheRoutine) {
    Runner& r = runner("Watcher");
    sw::Ref<sw::SceneObject> target;
    target.set_field_name("target");
    int passed = 0;
    r.start_routine(
        [](sw::Ref<sw::SceneObject>* t, int* passed) -> sw::Routine {
            // Should the reference not throw, the false keeps the condition from passing, so
            // passed cannot rise by accident.
            co_await sw::wait_until([t] { return (*t)->active_self() && false; });
            ++*passed;
        }(&target, &passed),
        "watch");
    // The check on the way in already fails: the routine stops there.
    EXPECT_EQ(
        new_log(),
        (std::vector<std::string>{"ERROR /Watcher Runner.watch: reference 'target' is not set"}));
    EXPECT_EQ(r.routine_count(), 0u);

    // A check that fails later, in the routine stage.
    auto& other = world.create_object("Other");
    target = &other;
    // Set again after the assignment, because the expected message quotes the name.
    target.set_field_name("target");
    r.start_routine(
        [](sw::Ref<sw::SceneObject>* t, int* passed) -> sw::Routine {
            co_await sw::wait_until([t] { return !(*t)->active_self(); });
            ++*passed;
        }(&target, &passed),
        "watch");
    frames(1);
    world.destroy(other);
    // The object goes at the end of the first frame, so the second frame's check finds it
    // destroyed.
    frames(2);
    EXPECT_EQ(new_log(), (std::vector<std::string>{
                             "ERROR /Watcher Runner.watch: reference 'target' points to a "
                             "destroyed object"}));
    EXPECT_EQ(r.routine_count(), 0u);
    EXPECT_EQ(passed, 0);
}

TEST_F(RoutineTest, StopRoutinesByName) {
    Runner& r = runner("R");
    int a1 = 0, a2 = 0, b = 0;
    r.start_routine(count_frames(&a1, &ended), "a");
    r.start_routine(count_frames(&b, &ended), "b");
    r.start_routine(count_frames(&a2, &ended), "a");
    // Names need not be unique: both routines called "a" end at once, and an unknown name, tried
    // below, does nothing.
    r.stop_routines("a");
    EXPECT_EQ(ended, 2);
    EXPECT_EQ(r.routine_count(), 1u);
    r.stop_routines("nothing");
    frames(2);
    EXPECT_EQ(a1, 1);
    EXPECT_EQ(a2, 1);
    EXPECT_EQ(b, 3);
    r.stop_all_routines();
    frames(2);
    EXPECT_EQ(b, 3);
    EXPECT_EQ(ended, 3);
}

TEST_F(RoutineTest, StoppingOthersWhileRoutinesRun) {
    // The first routine each frame ends the one after it and starts a new one;
    // the stopped one must not run, the new one waits for the next frame.
    Runner& r = runner("R");
    int victim = 0, spawned = 0;
    r.start_routine(
        [](Runner* owner, int* spawned, int* ended) -> sw::Routine {
            // Waits a frame first so that the victim has been started by the time it is stopped.
            co_await sw::next_frame();
            owner->stop_routines("victim");
            // Adds to the behaviour's routines while they are being stepped, so the stepping must
            // cope with the set changing under it.
            owner->start_routine(count_frames(spawned, ended), "spawned");
        }(&r, &spawned, &ended),
        "boss");
    r.start_routine(count_frames(&victim, &ended), "victim");
    frames(1);
    EXPECT_EQ(victim, 1);
    EXPECT_EQ(spawned, 1);  // its first step, inside the start call
    frames(1);
    EXPECT_EQ(spawned, 2);
    // The boss has finished and the victim was stopped, which leaves the spawned one.
    EXPECT_EQ(r.routine_count(), 1u);
}

TEST_F(RoutineTest, InactiveObjectStartsNothing) {
    auto& off = world.create_object("Off");
    auto* r = off.add_component<Runner>();
    off.set_active(false);
    world.flush_creation();
    int n = 0;
    // The coroutine frame already exists when the call is refused, though its body has not begun.
    // The refusal has to free it, and the caller gets a warning in the log rather than an
    // exception.
    r->start_routine(count_frames(&n, &ended), "spin");
    EXPECT_EQ(n, 0);  // dropped unstarted (the sanitizer build would see a leak)
    EXPECT_EQ(new_log(), (std::vector<std::string>{
                             "WARNING /Off Runner: routine spin not started, its object is "
                             "inactive"}));
}

}  // namespace
