/*
 * Drives sw::World one frame at a time and checks which steps its behaviours get, in what order,
 * and what the world logs. Small behaviours attached to objects write "<object>.<step>" into a
 * trace shared through the fixture, and tests take that trace after running frames and compare it
 * with the expected list. Hooks keyed by step name let a test create, destroy, activate or throw
 * from inside a step, which is where ordering matters most. The scene tests build on the same
 * fixture and feed the world with a build job that makes one root per call, so the length of a
 * load in frames is known.
 */
#include "platform/core/world.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/log.hpp"

namespace {

using Trace = std::vector<std::string>;
// Shorter than the world's default physics step, which the totals in FixedStepsFollowGameTime put
// at 1/50 s, so a single frame of this length can pass without any physics step.
constexpr double kFrame = 1.0 / 60.0;

// Records every step it gets as "<object>.<step>" (physics steps only when
// asked, since they come and go with the frame time); `then` runs extra work
// after a step.
struct Probe : sw::Behaviour {
    SW_COMPONENT(Probe)
  public:
    // Null until the fixture's probe() sets it. Steps run before that are not recorded, though
    // their hooks still run.
    Trace* trace = nullptr;
    bool note_fixed = false;
    // Keyed by the bare step name, such as "update", without the object's name. Hooks often
    // capture test locals by reference, so those locals must outlive the last step that can run
    // the hook.
    std::map<std::string, std::function<void()>> then;

    void awake() override { note("awake"); }
    void on_enable() override { note("on_enable"); }
    void start() override { note("start"); }
    void fixed_update() override { note("fixed_update"); }
    void update() override { note("update"); }
    void late_update() override { note("late_update"); }
    void on_disable() override { note("on_disable"); }
    void on_destroy() override { note("on_destroy"); }

    // The step is recorded before its hook runs, so whatever the hook causes appears after it in
    // the trace, and a hook that throws still leaves its step recorded.
    void note(const std::string& step) {
        if (trace && (note_fixed || step != "fixed_update"))
            trace->push_back(object().name() + "." + step);
        // The lookup ignores note_fixed: a "fixed_update" hook runs even when the step is kept out
        // of the trace, which is how the physics steps are counted below.
        if (auto it = then.find(step); it != then.end()) it->second();
    }
};

// Overrides no repeating step.
struct Idle : sw::Behaviour {
    SW_COMPONENT(Idle)
  public:
    int awakes = 0;
    void awake() override { ++awakes; }
};

// Repeats, but not through update(), so it tells the update list apart from the late one: it gets
// late_update each frame without adding to update_count().
struct OnlyLate : sw::Behaviour {
    SW_COMPONENT(OnlyLate)
  public:
    int lates = 0;
    void late_update() override { ++lates; }
};

// Follows a target it never checks, as a careless game script would.
struct Chaser : sw::Behaviour {
    SW_COMPONENT(Chaser)
  public:
    sw::Ref<sw::SceneObject> target;
    int updates = 0;
    void update() override {
        // Counted before the target is touched, so a failed update still counts and shows that the
        // world tried the step again.
        ++updates;
        // Following an unset or destroyed target throws here. The world logs the error and
        // abandons this one step.
        transform().set_position(target->transform().position());
    }
};

// Walks off the end of its own list. With two points, next = 0 and 1 pass, and next = 2 throws
// before either counter moves, so reached stays at 2 and each later update would fail in the same
// way.
struct Waypoints : sw::Behaviour {
    SW_COMPONENT(Waypoints)
  public:
    std::vector<int> points{1, 2};
    long long next = 0;
    int reached = 0;
    void update() override {
        // The element is not used. The call is here for its range check, which throws
        // sw::StepError with the given word in the message.
        sw::at(points, next, "waypoint");
        ++reached;
        ++next;
    }
};

// Throws something without a message, so the world can log no more than "unknown error" for the
// step.
struct ThrowsOdd : sw::Behaviour {
    SW_COMPONENT(ThrowsOdd)
  public:
    int updates = 0;
    void update() override {
        ++updates;
        throw 42;  // not a std::exception
    }
};

// A process-wide register: the first live one stays, later copies remove
// themselves (a music player kept across scenes).
struct Jukebox : sw::Behaviour {
    SW_COMPONENT(Jukebox)
  public:
    static sw::Ref<Jukebox> instance;
    void awake() override {
        // A reference whose object has been destroyed tests false, so a later copy falls through
        // and claims the register instead of removing itself.
        if (instance && instance.get() != this) {
            // Destruction waits for the end of the frame, so this copy still exists after the
            // call. The return keeps it from being made persistent as well.
            object().world()->destroy(object());
            return;
        }
        sw::claim_register(instance, this);
        object().world()->keep_across_scenes(object());
    }
};
sw::Ref<Jukebox> Jukebox::instance;

// Builds `count` roots named "<scene>.<i>", one per step() call, then, when
// asked, spends one more step linking them with its progress already at 1.
class StepJob : public sw::SceneBuildJob {
  public:
    StepJob(std::string scene, int count, bool link_step,
            std::function<void(sw::SceneObject&)> decorate)
        : scene_(std::move(scene)),
          count_(count),
          link_(link_step),
          decorate_(std::move(decorate)) {}
    // Returns true when the build is complete. Three roots without linking give false, false,
    // true; five roots with linking give false five times and true on the sixth call.
    bool step() override {
        if (built_ < count_) {
            auto o = std::make_unique<sw::SceneObject>(scene_ + "." + std::to_string(built_));
            // Runs before the world owns the object, so components added here are in place when
            // the new scene wakes.
            if (decorate_) decorate_(*o);
            roots_.push_back(std::move(o));
            ++built_;
            // The last root also ends the job, unless a linking step is still to come.
            return built_ == count_ && !link_;
        }
        // Reached once the roots are built: this is the linking step, which does no work but costs
        // one more call.
        return true;
    }
    // Counts roots and not steps: with five roots and linking, the fifth call gives 5 / 5 = 1
    // while the job still has a step left.
    float progress() const override { return static_cast<float>(built_) / count_; }
    bool failed() const override { return false; }
    // Hands ownership of the roots to the caller, so it is meant to be called once, after step()
    // has returned true.
    std::vector<std::unique_ptr<sw::SceneObject>> take_roots() override {
        return std::move(roots_);
    }

  private:
    std::string scene_;
    int count_;
    bool link_;
    int built_ = 0;
    std::function<void(sw::SceneObject&)> decorate_;
    std::vector<std::unique_ptr<sw::SceneObject>> roots_;
};

class WorldTest : public ::testing::Test {
  protected:
    void SetUp() override {
        sw::log::set_quiet(true);
        // The log is shared by the whole process, so lines written by earlier tests are skipped by
        // starting at the present count.
        log_start = sw::log::line_count();
    }
    void TearDown() override { sw::log::set_quiet(false); }

    // Attaches a probe that writes to the fixture's trace. It also serves objects of a second
    // world, whose steps then land in the same trace.
    Probe& probe(sw::SceneObject& o) {
        auto* p = o.add_component<Probe>();
        p->trace = &trace;
        return *p;
    }
    // Without a parent the object becomes a root of the current scene.
    Probe& probe_object(const std::string& name, sw::SceneObject* parent = nullptr) {
        return probe(world.create_object(name, parent));
    }
    void frame() { world.run_frame(kFrame); }
    // Returns the steps recorded since the last call and leaves the trace empty, so each check
    // sees just the frames run since the previous one.
    Trace take() {
        Trace t = std::move(trace);
        // A moved-from vector has no promised content, so it is cleared explicitly before probes
        // write to it again.
        trace.clear();
        return t;
    }
    // Log lines written since the last call.
    std::vector<std::string> new_log() {
        auto lines = sw::log::lines_since(log_start);
        log_start = sw::log::line_count();
        return lines;
    }
    // Lists roots that belong to the scene. Objects kept across scenes sit in a list of their own
    // and do not show up here.
    std::vector<std::string> root_names() const {
        std::vector<std::string> names;
        for (auto& r : world.scene_roots()) names.push_back(r->name());
        return names;
    }

    std::size_t log_start = 0;
    Trace trace;  // outlives the world, whose teardown still reports steps
    sw::World world;
};

TEST_F(WorldTest, FrameStagesRunInOrder) {
    world.time().fixed_dt = kFrame;  // exactly one physics step a frame
    world.physics_hook = [&](double) { trace.push_back("physics"); };
    world.input_hook = [&] { trace.push_back("input"); };
    world.render_hook = [&] { trace.push_back("render"); };
    Probe& a = probe_object("A");
    a.note_fixed = true;
    a.then["start"] = [&] {
        a.start_routine(
            [](Trace* t) -> sw::Routine {
                // The trace comes in as a parameter and not as a capture: a coroutine copies its
                // parameters into its own frame, while captures would stay in the temporary
                // lambda, which is gone before the first resume.
                for (;;) {
                    // Waits before its first entry, so a routine started in frame 1 first writes
                    // in frame 2.
                    co_await sw::next_frame();
                    t->push_back("routine");
                }
            }(&trace),
            "loop");
    };
    a.then["update"] = [&] {
        // The frame counter already reads 1 during the first frame. Without this test each frame
        // would create another B.
        if (world.time().frame != 1) return;
        probe_object("B").note_fixed = true;  // created first thing next frame
    };
    frame();
    EXPECT_EQ(take(), (Trace{"A.awake", "A.on_enable", "A.start", "A.fixed_update", "physics",
                             "input", "A.update", "A.late_update", "render"}));

    // B was created during the last update and has had no step yet, but it is already in the tree
    // and can be found by path.
    Probe& b = *world.find_path("/B")->get_component<Probe>();
    // B asks for its own destruction in the middle of its first update. It still gets late_update,
    // and its exit steps come after render.
    b.then["update"] = [&] { world.destroy(b.object()); };
    frame();
    // B wakes and starts before physics, so it gets a full frame straight away. The routine
    // resumes between the updates and the late updates.
    EXPECT_EQ(take(),
              (Trace{"B.awake", "B.on_enable", "B.start", "A.fixed_update", "B.fixed_update",
                     "physics", "input", "A.update", "B.update", "routine", "A.late_update",
                     "B.late_update", "render", "B.on_disable", "B.on_destroy"}));
}

TEST_F(WorldTest, FirstFrameRunsCreationStartAndUpdateOnce) {
    probe_object("A");
    frame();
    // At 60 frames a second the first frame has no physics step yet.
    EXPECT_EQ(take(), (Trace{"A.awake", "A.on_enable", "A.start", "A.update", "A.late_update"}));
    // With 11 frames in total, awake and start must stay in the first one while update repeats in
    // the ten that follow.
    for (int i = 0; i < 10; ++i) frame();
    Trace later = take();
    EXPECT_EQ(std::count(later.begin(), later.end(), "A.start"), 0);
    EXPECT_EQ(std::count(later.begin(), later.end(), "A.awake"), 0);
    EXPECT_EQ(std::count(later.begin(), later.end(), "A.update"), 10);
}

TEST_F(WorldTest, WholeBatchAwakensBeforeAnyStart) {
    auto& root = world.create_object("Root");
    probe(root);
    probe_object("Child", &root);
    Probe& other = probe_object("Other");
    // An object made during creation joins the same batch.
    other.then["awake"] = [&] { probe_object("Spawned"); };
    frame();
    Trace t = take();
    // Four objects give eight awake and on_enable entries plus four starts, so 12 covers creation
    // and start and cuts off the updates behind them.
    t.resize(12);
    EXPECT_EQ(t, (Trace{"Root.awake", "Root.on_enable", "Child.awake", "Child.on_enable",
                        "Other.awake", "Other.on_enable", "Spawned.awake", "Spawned.on_enable",
                        "Root.start", "Child.start", "Other.start", "Spawned.start"}));
}

TEST_F(WorldTest, InactiveObjectWaitsForActivation) {
    auto& sleeper = world.create_object("Sleeper");
    // Covers both placings: this is an inactive root, and HiddenChild below is an inactive child
    // under an active parent.
    sleeper.set_active(false);
    probe(sleeper);
    auto& parent = world.create_object("Parent");
    auto& hidden_child = world.create_object("HiddenChild", &parent);
    hidden_child.set_active(false);
    probe(hidden_child);
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_TRUE(take().empty());

    // Between frames: creation steps at once, start in the next frame.
    sleeper.set_active(true);
    // No frame has run since the last take(), so these steps must have happened inside
    // set_active() itself.
    EXPECT_EQ(take(), (Trace{"Sleeper.awake", "Sleeper.on_enable"}));
    frame();
    Trace t = take();
    ASSERT_GE(t.size(), 2u);
    EXPECT_EQ(t[0], "Sleeper.start");
    EXPECT_EQ(std::count(t.begin(), t.end(), "Sleeper.update"), 1);

    // During another's update: no update that frame, start before the next one.
    Probe& waker = probe_object("Waker");
    // Gets the waker's own awake and start out of the way, so that the next trace holds an
    // ordinary frame.
    frame();
    take();
    waker.then["update"] = [&] { hidden_child.set_active(true); };
    frame();
    // Removed between frames, because erasing the hook from within itself would destroy the
    // function while it is running.
    waker.then.erase("update");
    t = take();
    auto at = std::find(t.begin(), t.end(), "Waker.update");
    ASSERT_NE(at, t.end());
    // The probe records Waker.update and then runs the hook, so the two entries right behind it
    // show that the child woke inside set_active() and not later in the frame.
    EXPECT_EQ(Trace(at + 1, at + 3), (Trace{"HiddenChild.awake", "HiddenChild.on_enable"}));
    EXPECT_EQ(std::count(t.begin(), t.end(), "HiddenChild.update"), 0);
    EXPECT_EQ(std::count(t.begin(), t.end(), "HiddenChild.start"), 0);
    frame();
    t = take();
    auto start = std::find(t.begin(), t.end(), "HiddenChild.start");
    auto update = std::find(t.begin(), t.end(), "HiddenChild.update");
    ASSERT_NE(start, t.end());
    ASSERT_NE(update, t.end());
    // Both entries come from the same frame: the start delayed from the previous frame precedes
    // the first update.
    EXPECT_LT(start, update);

    // Off and on again: enable steps only, never a second awake or start.
    hidden_child.set_active(false);
    hidden_child.set_active(true);
    frame();
    t = take();
    EXPECT_EQ(std::count(t.begin(), t.end(), "HiddenChild.on_disable"), 1);
    EXPECT_EQ(std::count(t.begin(), t.end(), "HiddenChild.on_enable"), 1);
    EXPECT_EQ(std::count(t.begin(), t.end(), "HiddenChild.awake"), 0);
    EXPECT_EQ(std::count(t.begin(), t.end(), "HiddenChild.start"), 0);
}

TEST_F(WorldTest, DisabledBehaviourAwakensButDoesNotStart) {
    auto& o = world.create_object("O");
    Probe& p = probe(o);
    // Disabled before the first frame. awake depends on the object being active, while on_enable
    // and start also need the behaviour to be enabled.
    p.set_enabled(false);
    frame();
    frame();
    EXPECT_EQ(take(), (Trace{"O.awake"}));
    p.set_enabled(true);
    // As with activation, on_enable runs inside the call, and start waits for the next frame.
    EXPECT_EQ(take(), (Trace{"O.on_enable"}));
    frame();
    Trace t = take();
    ASSERT_GE(t.size(), 2u);
    EXPECT_EQ(t[0], "O.start");
    p.set_enabled(false);
    EXPECT_EQ(take(), (Trace{"O.on_disable"}));
    frame();
    EXPECT_TRUE(take().empty());
}

TEST_F(WorldTest, FixedStepsFollowGameTime) {
    struct Case {
        double dt;
        float scale;
        int frames;
        int total;  // fixed steps over all frames
        int most;   // in any one frame
        int max_steps;
    };
    // The expected totals are game time divided by a physics step of 0.02 s: 60 frames of 1/60 s
    // make one second, so 50 steps, and 0.1 s a frame gives 5 steps in each. At half speed 120
    // frames are needed for the same 50. A 1 s frame would ask for 50 steps but is held to 8, so
    // three such frames give 24.
    const Case cases[] = {
        {1.0 / 60.0, 1.0f, 60, 50, 1, 8},  // one second at 60 fps
        {1.0 / 50.0, 1.0f, 100, 100, 1, 8}, {1.0 / 30.0, 1.0f, 30, 50, 2, 8},
        {0.1, 1.0f, 10, 50, 5, 8},          {1.0 / 60.0, 0.5f, 120, 50, 1, 8},  // slow motion
        {1.0 / 60.0, 0.0f, 120, 0, 0, 8},                                       // paused
        {1.0, 1.0f, 3, 24, 8, 8},  // a stall cannot snowball
    };
    for (const Case& c : cases) {
        // Each case gets a new world, so that time left over from one case cannot add a step to
        // the next.
        sw::World w;
        w.time().time_scale = c.scale;
        w.time().max_fixed_steps = c.max_steps;
        auto& o = w.create_object("Counter");
        Probe& p = probe(o);
        int steps = 0;
        // Counts physics steps without recording them, since note_fixed stays false.
        p.then["fixed_update"] = [&] { ++steps; };
        int total = 0, most = 0;
        for (int f = 0; f < c.frames; ++f) {
            // Reset for each frame, so that the largest single frame can be told from the total.
            steps = 0;
            w.run_frame(c.dt);
            total += steps;
            most = std::max(most, steps);
        }
        EXPECT_EQ(total, c.total) << "dt " << c.dt << " scale " << c.scale;
        EXPECT_EQ(most, c.most) << "dt " << c.dt << " scale " << c.scale;
        trace.clear();
    }
}

TEST_F(WorldTest, OnlyOverridersStayOnTheUpdateList) {
    for (int i = 0; i < 3; ++i) probe_object("P" + std::to_string(i));
    for (int i = 0; i < 4; ++i) world.create_object("I" + std::to_string(i)).add_component<Idle>();
    auto* late = world.create_object("L").add_component<OnlyLate>();
    frame();
    // Three probes override update(). The four Idle objects and the OnlyLate one are alive but not
    // counted.
    EXPECT_EQ(world.update_count(), 3u);
    frame();
    EXPECT_EQ(world.update_count(), 3u);
    // Being off the update list does not cost it its own step: one late_update in each of two
    // frames.
    EXPECT_EQ(late->lates, 2);

    // Re-enabling an idle behaviour does not put it back.
    auto* idle = world.find_path("/I0")->get_component<Idle>();
    idle->set_enabled(false);
    idle->set_enabled(true);
    frame();
    EXPECT_EQ(world.update_count(), 3u);

    // Disabling takes an overrider off; enabling brings it back.
    Probe& p0 = *world.find_path("/P0")->get_component<Probe>();
    p0.set_enabled(false);
    // The count drops at once, with no frame in between, both for a disabled behaviour and for the
    // deactivated object below.
    EXPECT_EQ(world.update_count(), 2u);
    world.find_path("/P1")->set_active(false);
    EXPECT_EQ(world.update_count(), 1u);
    p0.set_enabled(true);
    frame();
    EXPECT_EQ(world.update_count(), 2u);
    world.destroy(*world.find_path("/P2"));
    frame();
    // What remains is P0, since P1 is still inactive and P2 was destroyed at the end of this
    // frame.
    EXPECT_EQ(world.update_count(), 1u);
}

TEST_F(WorldTest, MissingReferenceStopsOnlyThatStep) {
    auto& rig = world.create_object("Rig");
    // Broken sits between two healthy siblings, so the steps of After prove that the error did not
    // cut the walk through the rig short.
    probe_object("Before", &rig);
    auto& broken_obj = world.create_object("Broken", &rig);
    auto* broken = broken_obj.add_component<Chaser>();
    // Gives the reference the name that its "is not set" message quotes.
    broken->target.set_field_name("target");
    probe_object("After", &rig);
    auto& goner = world.create_object("Goner");
    auto& stale_obj = world.create_object("Stale");
    auto* stale = stale_obj.add_component<Chaser>();
    stale->target = &goner;

    frame();
    EXPECT_EQ(new_log(), (std::vector<std::string>{
                             "ERROR /Rig/Broken Chaser.update: reference 'target' is not set"}));
    Trace t = take();
    EXPECT_NE(std::find(t.begin(), t.end(), "After.update"), t.end());
    EXPECT_NE(std::find(t.begin(), t.end(), "After.late_update"), t.end());

    world.destroy(goner);
    // Goner lives until the end of this frame, so Stale can still follow it and Broken alone logs
    // an error. Stale begins to fail one frame later.
    frame();
    EXPECT_EQ(new_log(), (std::vector<std::string>{
                             "ERROR /Rig/Broken Chaser.update: reference 'target' is not set"}));
    frame();
    EXPECT_EQ(new_log(),
              (std::vector<std::string>{
                  "ERROR /Rig/Broken Chaser.update: reference 'target' is not set",
                  "ERROR /Stale Chaser.update: reference points to a destroyed object"}));
    EXPECT_EQ(broken->updates, 3);  // tried again every frame
    EXPECT_EQ(stale->updates, 3);
    t = take();
    // The trace was last taken after the first of the three frames, so two updates are left.
    EXPECT_EQ(std::count(t.begin(), t.end(), "After.update"), 2);

    // Set later, it just works.
    broken->target = &rig;
    frame();
    EXPECT_EQ(new_log().size(), 1u);  // only the stale one
}

TEST_F(WorldTest, StepErrorsNameTheStep) {
    auto& o = world.create_object("Digger");
    auto* w = o.add_component<Waypoints>();
    auto* odd = world.create_object("Odd").add_component<ThrowsOdd>();
    Probe& p = probe_object("Loud");
    // Two kinds of exception are thrown from hooks. Both have their text logged after the object's
    // path, the type and the step.
    p.then["start"] = [] { throw sw::StepError("no fuel"); };
    p.then["late_update"] = [] { throw std::runtime_error("late"); };
    // Three frames are just enough for one Waypoints error: indices 0 and 1 pass and 2 fails.
    // ThrowsOdd and the late_update hook fail in each frame.
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_EQ(w->reached, 2);
    EXPECT_EQ(odd->updates, 3);
    auto lines = new_log();
    EXPECT_EQ(
        std::count(lines.begin(), lines.end(),
                   "ERROR /Digger Waypoints.update: waypoint index 2 is outside the list of 2"),
        1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "ERROR /Odd ThrowsOdd.update: unknown error"),
              3);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "ERROR /Loud Probe.start: no fuel"), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "ERROR /Loud Probe.late_update: late"), 3);
    // A start that failed still counts as the first frame: updates go on.
    Trace t = take();
    EXPECT_EQ(std::count(t.begin(), t.end(), "Loud.update"), 3);
}

TEST_F(WorldTest, AtThrowsStepError) {
    std::vector<int> v{7, 8, 9};
    EXPECT_EQ(sw::at(v, 2, "slot"), 9);
    EXPECT_THROW(sw::at(v, 3, "slot"), sw::StepError);
    // A negative index must be caught as such, and the message below must show -1 and not a huge
    // number from a conversion to unsigned.
    EXPECT_THROW(sw::at(v, -1, "slot"), sw::StepError);
    try {
        sw::at(v, -1, "slot");
    } catch (const sw::StepError& e) {
        EXPECT_STREQ(e.what(), "slot index -1 is outside the list of 3");
    }
    std::vector<int> empty;
    // An empty list has no valid index, so even 0 throws.
    EXPECT_THROW(sw::at(empty, 0, "slot"), sw::StepError);
}

TEST_F(WorldTest, DestroyIsDeferredToTheEndOfTheFrame) {
    Probe& killer = probe_object("Killer");
    Probe& victim = probe_object("Victim");
    frame();
    take();
    sw::Ref<sw::SceneObject> ref(&victim.object());
    killer.then["update"] = [&] {
        world.destroy(victim.object());
        world.destroy(victim.object());  // twice is once
        // Checked inside the hook: after two requests the object is still there for the rest of
        // the frame.
        EXPECT_TRUE(ref.alive());
    };
    frame();
    // The hook holds a reference to the victim, which the frame has just destroyed, so it must not
    // run again.
    killer.then.clear();
    Trace t = take();
    // The victim comes after the killer in update order, yet it still gets its update and
    // late_update before its exit steps, and each of those runs once.
    EXPECT_EQ(t, (Trace{"Killer.update", "Victim.update", "Killer.late_update",
                        "Victim.late_update", "Victim.on_disable", "Victim.on_destroy"}));
    EXPECT_FALSE(ref.alive());
    EXPECT_EQ(ref.get(), nullptr);
    EXPECT_EQ(world.find_path("/Victim"), nullptr);
    EXPECT_EQ(root_names(), (std::vector<std::string>{"Killer"}));
}

TEST_F(WorldTest, DestroyParentAndChildTogether) {
    // The child is covered by its parent's destruction and also asked for directly, so both orders
    // of asking are tried.
    for (bool child_first : {false, true}) {
        auto& parent = world.create_object("Parent");
        probe(parent);
        auto& child = world.create_object("Child", &parent);
        probe(child);
        probe_object("Grandchild", &child);
        frame();
        take();
        sw::Ref<sw::SceneObject> child_ref(&child);
        if (child_first) world.destroy(child);
        world.destroy(parent);
        if (!child_first) world.destroy(child);
        frame();
        Trace t = take();
        // Drops the ordinary steps of the frame, so the trace starts at the first exit step.
        t.erase(t.begin(), std::find(t.begin(), t.end(), "Parent.on_disable"));
        // Disabling goes from the parent down and destroying from the deepest child up, so a
        // child's on_destroy runs while its parent still exists.
        EXPECT_EQ(t, (Trace{"Parent.on_disable", "Child.on_disable", "Grandchild.on_disable",
                            "Grandchild.on_destroy", "Child.on_destroy", "Parent.on_destroy"}))
            << "child first " << child_first;
        EXPECT_FALSE(child_ref.alive());
        EXPECT_TRUE(world.scene_roots().empty());
    }
}

TEST_F(WorldTest, OnDestroyMayDestroyAndCreateOthers) {
    Probe& a = probe_object("A");
    Probe& b = probe_object("B");
    probe_object("C");
    sw::Ref<sw::SceneObject> b_ref(&b.object());
    // Runs in the middle of the end-of-frame destruction. B joins that same pass, while Debris is
    // created too late to wake in this frame.
    a.then["on_destroy"] = [&] {
        world.destroy(b.object());
        probe_object("Debris");
    };
    frame();
    take();
    world.destroy(a.object());
    frame();
    Trace t = take();
    t.erase(t.begin(), std::find(t.begin(), t.end(), "A.on_disable"));
    EXPECT_EQ(t, (Trace{"A.on_disable", "A.on_destroy", "B.on_disable", "B.on_destroy"}));
    EXPECT_FALSE(b_ref.alive());
    EXPECT_EQ(root_names(), (std::vector<std::string>{"C", "Debris"}));
    frame();
    t = take();
    // Debris waited for the creation stage of the following frame, where it is the first thing to
    // happen.
    EXPECT_EQ(t.front(), "Debris.awake");
}

TEST_F(WorldTest, DestroyStepsMayAddToTheTreeBeingDestroyed) {
    auto& yard = world.create_object("Yard");
    for (int i = 0; i < 3; ++i) {
        Probe& truck = probe_object("Truck" + std::to_string(i), &yard);
        // Leave a wreck where the truck was, and a marker on itself.
        truck.then["on_disable"] = [&, &o = truck.object()] { o.add_component<Idle>(); };
        truck.then["on_destroy"] = [&, &o = truck.object()] {
            // Adds a child to the yard while the yard's children are being destroyed, so the list
            // grows under the walk that empties it.
            world.create_object("Wreck", &yard);
            probe_object("Smoke", &o);
            o.add_component<Idle>();
        };
    }
    frame();
    take();
    world.destroy(yard);
    frame();
    EXPECT_TRUE(world.scene_roots().empty());
    Trace t = take();
    // An object added below a dying parent goes with it without ever waking.
    EXPECT_EQ(std::count(t.begin(), t.end(), "Smoke.awake"), 0);
    // Adding a component wakes that one only: nothing of the dying truck comes back.
    t.erase(std::remove_if(t.begin(), t.end(), [](auto& s) { return s.rfind("Truck0.", 0) != 0; }),
            t.end());
    EXPECT_EQ(t, (Trace{"Truck0.update", "Truck0.late_update", "Truck0.on_disable",
                        "Truck0.on_destroy"}));
}

TEST_F(WorldTest, TeardownRunsExitStepsOfEverything) {
    {
        // Lives in an inner scope so that its destructor runs before the trace is checked.
        sw::World w;
        auto& keeper = w.create_object("Keeper");
        probe(keeper).then["on_destroy"] = [&] {
            // Spawned on the way out: goes too, with no steps.
            probe(w.create_object("Spawned"));
        };
        probe(w.create_object("Scene"));
        // Runs awake and on_enable without a frame, which is enough to make the exit steps due at
        // teardown.
        w.flush_creation();
        w.keep_across_scenes(keeper);
        // Throws away the creation steps. What the trace holds after the brace comes from the
        // destructor.
        take();
    }
    // Keeper was created first but goes last: scene objects leave before the persistent ones.
    EXPECT_EQ(take(), (Trace{"Scene.on_disable", "Scene.on_destroy", "Keeper.on_disable",
                             "Keeper.on_destroy"}));
}

TEST_F(WorldTest, DestroyBeforeCreationOrWhileInactive) {
    // Made and destroyed in one frame: no steps at all.
    Probe& maker = probe_object("Maker");
    maker.then["update"] = [&] {
        // Limits the hook to the second frame, when the maker is already past its own creation and
        // start.
        if (world.time().frame != 2) return;
        Probe& brief = probe_object("Brief");
        world.destroy(brief.object());
    };
    frame();
    frame();
    frame();
    Trace t = take();
    // rfind(prefix, 0) == 0 tests whether the entry starts with the prefix, so steps of other
    // objects are not counted.
    EXPECT_EQ(std::count_if(t.begin(), t.end(), [](auto& s) { return s.rfind("Brief.", 0) == 0; }),
              0);
    EXPECT_EQ(world.find_path("/Brief"), nullptr);

    // Inactive and never awake: nothing. Awake once, then inactive: on_destroy only.
    auto& never = world.create_object("Never");
    never.set_active(false);
    probe(never);
    auto& once = world.create_object("Once");
    probe(once);
    frame();
    // Runs on_disable at once, and the take() below discards it. At destruction the object is
    // already disabled, so just on_destroy is left.
    once.set_active(false);
    take();
    world.destroy(never);
    world.destroy(once);
    frame();
    t = take();
    t.erase(std::remove_if(t.begin(), t.end(), [](auto& s) { return s.rfind("Maker.", 0) == 0; }),
            t.end());
    // Never was not woken, so it has no on_destroy to match. Once was, so it still gets its own
    // while inactive.
    EXPECT_EQ(t, (Trace{"Once.on_destroy"}));
}

TEST_F(WorldTest, RegisterKeepsTheFirstWhileItLives) {
    sw::Ref<sw::SceneObject> slot;
    auto& first = world.create_object("First");
    auto& second = world.create_object("Second");
    sw::claim_register(slot, &first);
    sw::claim_register(slot, &second);
    EXPECT_EQ(slot.get(), &first);
    world.destroy(first);
    // The slot stays taken until the destruction at the end of this frame has been carried out.
    frame();
    EXPECT_FALSE(slot.alive());
    sw::claim_register(slot, &second);
    EXPECT_EQ(slot.get(), &second);
}

TEST_F(WorldTest, TimeScaleSettersAndTime) {
    frame();
    sw::set_time_scale(0.5f);
    EXPECT_FLOAT_EQ(world.time().time_scale, 0.5f);
    // No frame has run since the scale changed, so delta_time() must apply the current scale to
    // the last frame's length: 1/60 s times 0.5.
    EXPECT_FLOAT_EQ(sw::time().delta_time(), static_cast<float>(kFrame * 0.5));
    sw::set_time_scale(-3.0f);  // no running backwards
    EXPECT_FLOAT_EQ(world.time().time_scale, 0.0f);
    double game = world.time().game_time;
    double real = world.time().real_time;
    // Paused frames still count and still advance real time: 10 more frames bring the counter to
    // 11 while game time stands still.
    for (int i = 0; i < 10; ++i) frame();
    EXPECT_DOUBLE_EQ(world.time().game_time, game);
    // Ten small additions collect rounding error, so this is compared with a tolerance.
    EXPECT_NEAR(world.time().real_time, real + 10 * kFrame, 1e-9);
    EXPECT_EQ(world.time().frame, 11u);
    EXPECT_EQ(&sw::time(), &world.time());
}

// ---- scenes ---------------------------------------------------------------

class SceneTest : public WorldTest {
  protected:
    void SetUp() override {
        WorldTest::SetUp();
        // Scene n has n + 3 roots; each step builds one. Scene 2 links them
        // in a last step.
        world.set_scene_list(
            {{0, "Menu", "menu.json"}, {1, "Yard", "yard.json"}, {2, "Road", "road.json"}},
            [this](const sw::SceneInfo& info) {
                ++jobs_made;
                // The inner lambda takes its own copy of info, since the job goes on using it
                // after this factory call has returned.
                return std::make_unique<StepJob>(info.name, info.index + 3, info.index == 2,
                                                 [this, info](sw::SceneObject& o) {
                                                     // Looked up for each root as it is built, so a test
                                                     // may set decorate after SetUp() as long as it does
                                                     // so before loading.
                                                     if (decorate) decorate(info, o);
                                                 });
            });
    }
    // Empty by default, which leaves the roots bare. A test sets it to add components, choosing by
    // scene or by object name.
    std::function<void(const sw::SceneInfo&, sw::SceneObject&)> decorate;
    int jobs_made = 0;
};

TEST_F(SceneTest, SceneIndexAndNames) {
    EXPECT_EQ(world.scene_index("Yard"), 1);
    // Names are matched with case. An unknown name gives -1, as does asking for the active scene
    // before any has been loaded.
    EXPECT_EQ(world.scene_index("yard"), -1);
    EXPECT_EQ(world.active_scene_index(), -1);
    // Builds the whole scene inside the call, so its roots are there without running a frame.
    ASSERT_TRUE(world.load_scene_now(2));
    EXPECT_EQ(world.active_scene_index(), 2);
    EXPECT_EQ(world.active_scene_name(), "Road");
    EXPECT_EQ(root_names(),
              (std::vector<std::string>{"Road.0", "Road.1", "Road.2", "Road.3", "Road.4"}));
}

TEST_F(SceneTest, ImmediateLoadReplacesBeforeTheNextFrame) {
    decorate = [this](const sw::SceneInfo&, sw::SceneObject& o) { probe(o); };
    ASSERT_TRUE(world.load_scene_now(0));
    int ticks = 0;
    Probe& old = *world.find_path("/Menu.0")->get_component<Probe>();
    old.then["start"] = [&] {
        old.start_routine(
            [](int* n) -> sw::Routine {
                for (;;) {
                    co_await sw::next_frame();
                    ++*n;
                }
            }(&ticks),
            "tick");
    };
    frame();
    frame();
    // The first frame starts the routine and the second resumes it once.
    EXPECT_EQ(ticks, 1);
    take();

    // Only places the request. The swap happens at the start of the next frame, so code that asks
    // for a load can finish its frame in the old scene.
    world.load_scene(1);
    EXPECT_EQ(world.active_scene_index(), 0);  // not yet
    EXPECT_NE(world.find_path("/Menu.0"), nullptr);
    frame();
    EXPECT_EQ(ticks, 1);  // the routine ended with its scene
    EXPECT_EQ(world.active_scene_index(), 1);
    EXPECT_EQ(world.find_path("/Menu.0"), nullptr);
    EXPECT_EQ(root_names(), (std::vector<std::string>{"Yard.0", "Yard.1", "Yard.2", "Yard.3"}));
    Trace t = take();
    // Old scene out first, then the new one in; no old step after that.
    ASSERT_GE(t.size(), 6u);
    // Unloading disables all three old roots before destroying the first, unlike separate
    // destroy() calls, where each object goes through both steps in turn.
    EXPECT_EQ(Trace(t.begin(), t.begin() + 6),
              (Trace{"Menu.0.on_disable", "Menu.1.on_disable", "Menu.2.on_disable",
                     "Menu.0.on_destroy", "Menu.1.on_destroy", "Menu.2.on_destroy"}));
    EXPECT_EQ(t[6], "Yard.0.awake");
    EXPECT_EQ(
        std::count_if(t.begin() + 6, t.end(), [](auto& s) { return s.rfind("Menu.", 0) == 0; }), 0);
    // The new scene gets its full first frame within the frame that swapped it in.
    EXPECT_EQ(std::count(t.begin(), t.end(), "Yard.3.update"), 1);

    // By name too.
    world.load_scene("Road");
    frame();
    EXPECT_EQ(world.active_scene_name(), "Road");
}

TEST_F(SceneTest, BackgroundLoadReportsProgress) {
    decorate = [this](const sw::SceneInfo&, sw::SceneObject& o) { probe(o); };
    ASSERT_TRUE(world.load_scene_now(0));
    frame();
    take();
    auto op = world.load_scene_async(2);  // five roots, then linking: six steps
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(op->scene_index(), 2);
    EXPECT_FALSE(op->done());
    std::vector<float> seen;
    int frames = 0;
    // The limit of 20 frames turns a load that never finishes into a failed check instead of a
    // hang.
    while (!op->done() && frames < 20) {
        frame();
        ++frames;
        seen.push_back(op->progress());
        if (!op->done()) {
            EXPECT_LT(op->progress(), 1.0f);
            // The old scene plays on while the new one builds.
            EXPECT_EQ(world.active_scene_index(), 0);
            // Taken only while the load is still running, so the trace of the finishing frame is
            // left for the checks after the loop.
            Trace t = take();
            EXPECT_NE(std::find(t.begin(), t.end(), "Menu.0.update"), t.end());
        }
    }
    ASSERT_TRUE(op->done());
    // One build step is taken per frame: five roots and the linking step.
    EXPECT_EQ(frames, 6);
    EXPECT_FLOAT_EQ(op->progress(), 1.0f);
    // The job's own figures would be 0.2, 0.4, 0.6, 0.8, 1 and 1 again. The handle must rise at
    // each step and stay below 1 until it is done, so it cannot pass them on unchanged.
    for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_GT(seen[i], seen[i - 1]);
    EXPECT_GT(seen.front(), 0.0f);
    EXPECT_EQ(world.active_scene_index(), 2);
    EXPECT_EQ(root_names().size(), 5u);
    EXPECT_EQ(world.find_path("/Menu.0"), nullptr);
    // The new scene ran its first frame in the frame the load finished.
    Trace t = take();
    EXPECT_NE(std::find(t.begin(), t.end(), "Road.4.update"), t.end());
    EXPECT_NE(std::find(t.begin(), t.end(), "Menu.0.on_destroy"), t.end());
}

TEST_F(SceneTest, AnImmediateLoadOvertakesABackgroundLoadOfAnotherScene) {
    ASSERT_TRUE(world.load_scene_now(0));
    frame();
    auto road = world.load_scene_async(2);  // six steps
    frame();
    // A local position in the log, taken before the second request, so that earlier lines cannot
    // satisfy the search.
    const std::size_t cursor = sw::log::line_count();
    world.load_scene(1);
    // Ten frames are more than the background load needed for its remaining steps, so it would
    // have finished by now had it survived.
    for (int i = 0; i < 10; ++i) frame();
    // The older request never replaces the newer one.
    EXPECT_EQ(world.active_scene_index(), 1);
    // A request that was overtaken never reports done, so a caller must not wait for it without a
    // limit.
    EXPECT_FALSE(road->done());
    auto lines = sw::log::lines_since(cursor);
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "load scene: the background load of scene 2 gave way to scene 1"),
              lines.end());
}

TEST_F(SceneTest, PersistentObjectsSurviveLoads) {
    ASSERT_TRUE(world.load_scene_now(0));
    auto& keeper = world.create_object("Keeper");
    Probe& p = probe(keeper);
    world.create_object("Inside", &keeper);
    // Starts as a child of a scene root, and would go with the Menu scene if it were not lifted
    // out.
    auto& nested = world.create_object("Nested", world.find_path("/Menu.1"));
    int ticks = 0;
    p.then["start"] = [&] {
        world.keep_across_scenes(keeper);
        world.keep_across_scenes(nested);  // lifted out to a root of its own
        p.start_routine(
            [](int* n) -> sw::Routine {
                for (;;) {
                    co_await sw::next_frame();
                    ++*n;
                }
            }(&ticks),
            "tick");
    };
    frame();
    EXPECT_TRUE(world.is_persistent(keeper));
    // Inside was never named in a call. It is persistent through its parent.
    EXPECT_TRUE(world.is_persistent(*world.find_path("/Keeper/Inside")));
    EXPECT_TRUE(world.is_persistent(nested));
    EXPECT_FALSE(world.is_persistent(*world.find_path("/Menu.0")));
    // The object is moved and not copied: the new path leads to the same address.
    EXPECT_EQ(world.find_path("/Nested"), &nested);

    world.load_scene(1);
    frame();
    auto op = world.load_scene_async(2);
    for (int i = 0; i < 10; ++i) frame();
    ASSERT_TRUE(op->done());
    EXPECT_EQ(world.find_path("/Keeper/Inside")->parent(), &keeper);
    EXPECT_EQ(world.find_path("/Nested"), &nested);
    // 1 + 1 + 10 = 12 frames have run. The first one starts the routine and the other 11 each
    // resume it.
    EXPECT_EQ(ticks, 11);  // its routine kept going through both loads
    Trace t = take();
    EXPECT_EQ(std::count(t.begin(), t.end(), "Keeper.on_disable"), 0);
    EXPECT_EQ(std::count(t.begin(), t.end(), "Keeper.update"), 12);
}

TEST_F(SceneTest, LaterCopyOfARegisteredObjectRemovesItself) {
    // Every scene has its own copy of the jukebox; the first one lives on.
    decorate = [this](const sw::SceneInfo&, sw::SceneObject& o) {
        // Picks the first root of each scene, whose name ends in ".0", and turns it into that
        // scene's copy of the jukebox.
        if (o.name().back() == '0') {
            o.set_name("Music");
            o.add_component<Jukebox>();
            probe(o);
        }
    };
    ASSERT_TRUE(world.load_scene_now(0));
    frame();
    // Kept to compare addresses, so the test can tell the original from a copy with the same name.
    Jukebox* first = Jukebox::instance.get();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(world.is_persistent(first->object()));

    for (int scene : {1, 2, 0}) {
        world.load_scene(scene);
        frame();
        EXPECT_EQ(Jukebox::instance.get(), first);
        int music = 0;
        // The original is in the persistent list and a leftover copy would be in the scene list,
        // so both are searched.
        for (auto* list : {&world.scene_roots(), &world.persistent_roots()})
            for (auto& r : *list) music += r->name() == "Music";
        EXPECT_EQ(music, 1) << "after loading scene " << scene;
    }
    // The copy went at the end of its first frame.
    Trace t = take();
    // One for each of the three later loads. The original is still alive and has none.
    EXPECT_EQ(std::count(t.begin(), t.end(), "Music.on_destroy"), 3);

    // Once the first is gone, the next copy takes over.
    world.destroy(first->object());
    frame();
    EXPECT_FALSE(Jukebox::instance.alive());
    world.load_scene(1);
    frame();
    ASSERT_TRUE(Jukebox::instance.alive());
    EXPECT_TRUE(world.is_persistent(Jukebox::instance->object()));
    // Yard.0 was renamed and, on claiming the free register, moved to the persistent list, so the
    // scene keeps three of its four roots.
    EXPECT_EQ(root_names(), (std::vector<std::string>{"Yard.1", "Yard.2", "Yard.3"}));
    EXPECT_EQ(world.persistent_roots().size(), 1u);
}

TEST_F(SceneTest, UnknownScenesAreLoggedAndIgnored) {
    ASSERT_TRUE(world.load_scene_now(0));
    frame();
    // Moves the log position past the lines written by the valid load.
    new_log();
    world.load_scene(7);
    world.load_scene(-1);
    world.load_scene("Nowhere");
    // A background load that cannot start is a handle that never reports done.
    auto by_index = world.load_scene_async(3);
    auto by_name = world.load_scene_async("Nowhere");
    frame();
    frame();
    ASSERT_TRUE(by_index && by_name);
    EXPECT_FALSE(by_index->done());
    EXPECT_FALSE(by_name->done());
    EXPECT_EQ(world.active_scene_index(), 0);
    EXPECT_EQ(root_names().size(), 3u);
    // Each refused request logs one line, in the order of the calls, and the Menu scene stays as
    // it was.
    EXPECT_EQ(new_log(), (std::vector<std::string>{
                             "ERROR load scene: no scene 7 in the scene list",
                             "ERROR load scene: no scene -1 in the scene list",
                             "ERROR load scene: no scene named 'Nowhere' in the scene list",
                             "ERROR load scene: no scene 3 in the scene list",
                             "ERROR load scene: no scene named 'Nowhere' in the scene list"}));
}

TEST_F(SceneTest, UnloadStepsMayCreateAndDestroyObjects) {
    // Old objects that spawn or remove others while their scene goes must not
    // upset the unload; what they spawn goes with the scene.
    decorate = [this](const sw::SceneInfo& info, sw::SceneObject& o) {
        // Scene 2 alone gets the troublesome probes, so the scene that replaces it brings no hooks
        // of its own.
        if (info.index != 2) return;
        Probe& p = probe(o);
        p.then["on_disable"] = [this] { world.create_object("Spark"); };
        p.then["on_destroy"] = [this] {
            world.create_object("Smoke");
            // Asks for a root that the unload is already removing. The path may also lead nowhere
            // by then, hence the null check.
            if (auto* other = world.find_path("/Road.4")) world.destroy(*other);
        };
    };
    ASSERT_TRUE(world.load_scene_now(2));
    frame();
    world.load_scene(0);
    frame();
    EXPECT_EQ(root_names(), (std::vector<std::string>{"Menu.0", "Menu.1", "Menu.2"}));
    // A second frame gives anything left pending by the unload the chance to appear. The roots
    // must not change.
    frame();
    EXPECT_EQ(root_names(), (std::vector<std::string>{"Menu.0", "Menu.1", "Menu.2"}));
}

}  // namespace
