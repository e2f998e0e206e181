/*
 * Runs line renderers, particle systems and animators in a small world at a fixed frame time, so
 * ages, positions and poses can be worked out by hand and compared. The tests set up components,
 * run one frame to bring them to life, call play and then step a known number of frames.
 * EffectsTest holds the world, a seeded random source and a cursor into the log through which
 * warnings are checked. AnimatorTest adds an object with two clips on top of it. The last test
 * builds the same components from scene text and checks that their references and values arrive.
 */
#include "platform/render/effects.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/core/log.hpp"
#include "platform/core/world.hpp"
#include "platform/data/registry.hpp"
#include "platform/data/scene_loader.hpp"
#include "platform/services/app_services.hpp"

namespace {

using glm::vec3;

// Sixty frames make one second, which is how the frame counts below turn into times: 15 frames are
// 0.25 s.
constexpr double kDt = 1.0 / 60.0;

class EffectsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        sw::register_effects_types(sw::types());
        sw::log::set_quiet(true);
        // Particle directions are random, so a fixed seed gives each test the same run each time.
        sw::seed_random(1234);
        // The log is shared between tests, so counting starts from its present end and earlier
        // lines cannot match.
        log_from = sw::log::line_count();
    }
    void TearDown() override { sw::log::set_quiet(false); }

    void frames(int n) {
        for (int i = 0; i < n; ++i) w.run_frame(kDt);
    }
    // Log lines that contain every part, since the last call that moved on.
    std::vector<std::string> logged(const std::vector<std::string>& parts, bool move_on = true) {
        // All parts have to occur in the same line, in any order. Callers mostly compare the
        // number of hits with 1, so a warning that is missing and one that is repeated both fail.
        std::vector<std::string> hits;
        for (auto& line : sw::log::lines_since(log_from)) {
            bool all = true;
            for (auto& p : parts) all = all && line.find(p) != std::string::npos;
            if (all) hits.push_back(line);
        }
        // Moving the cursor drops the lines that did not match as well. Pass false when a second
        // check has to look at the same stretch of log.
        if (move_on) log_from = sw::log::line_count();
        return hits;
    }

    sw::ParticleSystem* emitter(const std::string& name = "Dust") {
        auto& o = w.create_object(name);
        auto* p = sw::add_registered<sw::ParticleSystem>(o);
        // A long lifetime and no burst keep deaths and unasked particles out of the counts; a test
        // that wants either sets it after this.
        p->lifetime = 100.0f;
        p->burst_count = 0;
        return p;
    }

    sw::World w;
    // The number of log lines already dealt with; logged() looks at those after it.
    std::size_t log_from = 0;
};

void expect_vec(vec3 got, vec3 want, const std::string& what, float tol = 1e-4f) {
    EXPECT_NEAR(got.x, want.x, tol) << what;
    EXPECT_NEAR(got.y, want.y, tol) << what;
    EXPECT_NEAR(got.z, want.z, tol) << what;
}

// --- LineRenderer ---------------------------------------------------------------

TEST_F(EffectsTest, LineEndsFollowTheirObjectsAndFallBackToPoints) {
    auto& jib = w.create_object("Jib");
    jib.transform().set_position({0, 10, 0});
    auto& hook = jib.create_child("Hook");
    // Local to the jib: with the jib at (0, 10, 0) the hook is at (0, 6, 2) in the world, which is
    // what the line has to report.
    hook.transform().set_local_position({0, -4, 2});
    auto& cable = w.create_object("Cable");
    auto* line = sw::add_registered<sw::LineRenderer>(cable);
    line->start = {1, 1, 1};
    line->end = {2, 2, 2};
    frames(1);

    expect_vec(line->start_point(), {1, 1, 1}, "unset start object: the point");
    line->start_object = &jib;
    line->end_object = &hook;
    expect_vec(line->start_point(), {0, 10, 0}, "start object");
    expect_vec(line->end_point(), {0, 6, 2}, "end object, in world space");

    // Moving the parent moves the hook too, so the end point changes with no call on the line and
    // no frame in between.
    jib.transform().set_position({3, 10, 0});
    expect_vec(line->end_point(), {3, 6, 2}, "follows the object as it moves");

    w.destroy(hook);
    // The frame lets the destruction take effect before the line is asked again.
    frames(1);
    expect_vec(line->end_point(), {2, 2, 2}, "destroyed end object: the point");
    expect_vec(line->start_point(), {3, 10, 0}, "the other end still follows");

    // The jib is still alive and still set as the start object here, so this shows that explicit
    // points replace a working reference and not just a lost one.
    line->set_positions({5, 0, 0}, {6, 0, 0});
    expect_vec(line->start_point(), {5, 0, 0}, "set_positions wins over the object");
    expect_vec(line->end_point(), {6, 0, 0}, "set_positions end");

    line->width = std::numeric_limits<float>::quiet_NaN();
    // A width that is not a number or is below zero is drawn as 0, while the field keeps what was
    // put in it.
    EXPECT_EQ(line->drawn_width(), 0.0f);
    line->width = -1.0f;
    EXPECT_EQ(line->drawn_width(), 0.0f);
}

// --- ParticleSystem ---------------------------------------------------------------

TEST_F(EffectsTest, BurstParticlesAgeShrinkFadeAndDieAfterTheirLifetime) {
    auto* p = emitter();
    p->burst_count = 25;
    p->lifetime = 0.5f;
    p->start_size = 1.0f;
    p->end_size = 0.0f;
    p->start_color = {1, 0, 0, 1};
    p->end_color = {1, 0, 0, 0};
    p->duration = 0.0f;
    // One frame first, so that the new component is running before play is called.
    frames(1);
    p->play();
    EXPECT_EQ(p->particles().size(), 25u) << "the burst leaves at play";

    // 15 frames are 0.25 s, half of the 0.5 s lifetime, so size and alpha are both half way from 1
    // to 0.
    frames(15);
    ASSERT_EQ(p->particles().size(), 25u);
    for (auto& q : p->particles()) {
        EXPECT_NEAR(q.age, 0.25f, 1e-4f);
        EXPECT_NEAR(q.size, 0.5f, 1e-4f);
        EXPECT_NEAR(q.color.a, 0.5f, 1e-4f);
    }
    EXPECT_FALSE(p->is_playing()) << "a burst with no duration is over at once";
    // That makes 29 frames, or about 0.483 s. The thirtieth brings the age to 0.5 s, and a
    // particle is removed on reaching its lifetime.
    frames(14);
    EXPECT_EQ(p->particles().size(), 25u) << "alive just before the end of their lifetime";
    frames(1);
    EXPECT_TRUE(p->particles().empty()) << "gone at the end of their lifetime";
}

TEST_F(EffectsTest, ParticlesLeaveInAConeAroundTheObjectsUpAndFall) {
    auto* p = emitter();
    p->object().transform().set_position({0, 2, 0});
    p->object().transform().set_euler_angles({0, 0, 90});  // up now points along -x
    p->burst_count = 200;
    p->speed = 3.0f;
    p->spread = 20.0f;
    frames(1);
    p->play();
    vec3 up = p->transform().up();
    float widest = 0.0f;
    for (auto& q : p->particles()) {
        expect_vec(q.position, {0, 2, 0}, "starts at the object");
        EXPECT_NEAR(glm::length(q.velocity), 3.0f, 1e-4f);
        // Rounding can push the dot product of two unit vectors slightly past 1, where acos would
        // return NaN, so it is clamped first.
        float angle = glm::degrees(
            std::acos(std::clamp(glm::dot(glm::normalize(q.velocity), up), -1.0f, 1.0f)));
        EXPECT_LE(angle, 20.0f + 1e-2f);
        widest = std::max(widest, angle);
    }
    EXPECT_GT(widest, 15.0f) << "the cone is filled, not a single ray";

    // Straight up with no speed: only gravity moves them, integrated per frame.
    p->clear();
    p->speed = 0.0f;
    p->spread = 0.0f;
    p->gravity = 9.8f;
    p->burst_count = 1;
    p->play();
    // Moved after the burst has left: the particle has to fall from (0, 2, 0), where it started,
    // and not follow its emitter.
    p->object().transform().set_position({50, 0, 0});  // particles stay where they left
    frames(30);
    ASSERT_EQ(p->particles().size(), 1u);
    float dt = static_cast<float>(kDt);
    // Gravity acts along world y even though the object's up is turned to the side. Half a second
    // at 9.8 gives -4.9.
    EXPECT_NEAR(p->particles()[0].velocity.y, -9.8f * dt * 30, 1e-3f);
    // Each frame changes the velocity first and then moves by the new velocity, so the steps add
    // up as 1 + 2 + ... + 30 = 465. The fall is 9.8 * 465 / 3600, about 1.266, which ends near y =
    // 0.734. Moving before accelerating would give 435 and miss the tolerance.
    expect_vec(p->particles()[0].position, {0, 2 - 9.8f * dt * dt * 30 * 31 / 2, 0},
               "fell from where it left", 1e-3f);
}

struct EmissionCase {
    const char* name;
    bool loop;
    int burst;
    float rate;
    float duration;
    // Frames run after play, on top of the one before it.
    int frames;
    std::size_t count;
    bool playing;
};

// A rate of 30 for 0.5 s gives 15 particles, and a burst of 4 makes it 19. A loop repeats its
// burst at the start of each cycle, including one that begins on the last frame: over 2 s a 1 s
// cycle bursts at 0, 1 and 2, so 3 * 5 + 60 = 75. A 0.25 s cycle over 1 s bursts five times, so
// 50.
const EmissionCase kEmission[] = {
    {"burst only", false, 12, 0, 0, 10, 12, false},
    {"rate for the duration", false, 0, 30, 0.5f, 120, 15, false},
    {"burst and rate", false, 4, 30, 0.5f, 120, 19, false},
    {"loop without duration: rate for ever", true, 3, 30, 0, 120, 63, true},
    {"loop repeats its burst each cycle", true, 5, 30, 1, 120, 75, true},
    {"loop of bursts", true, 10, 0, 0.25f, 60, 50, true},
};

TEST_F(EffectsTest, EmissionFollowsBurstRateDurationAndLoop) {
    for (const auto& c : kEmission) {
        // A world for each case, so that no earlier emitter runs along. The long lifetime makes
        // the particle count equal to the number emitted.
        sw::World world;
        auto& o = world.create_object("Dust");
        auto* p = sw::add_registered<sw::ParticleSystem>(o);
        p->lifetime = 1000.0f;
        p->loop = c.loop;
        p->burst_count = c.burst;
        p->rate = c.rate;
        p->duration = c.duration;
        world.run_frame(kDt);
        p->play();
        for (int i = 0; i < c.frames; ++i) world.run_frame(kDt);
        EXPECT_EQ(p->particles().size(), c.count) << c.name;
        EXPECT_EQ(p->is_playing(), c.playing) << c.name;
    }
}

TEST_F(EffectsTest, StopEndsEmissionWhileParticlesLiveOut) {
    auto* p = emitter();
    p->loop = true;
    // One particle a frame, each living 60 frames, so counts can be read as frames.
    p->rate = 60.0f;
    p->lifetime = 1.0f;
    frames(1);
    p->play();
    frames(30);
    EXPECT_EQ(p->particles().size(), 30u);
    p->stop();
    EXPECT_FALSE(p->is_playing());
    frames(20);
    EXPECT_EQ(p->particles().size(), 30u) << "none emitted, none died yet";
    // 70 frames after play, the particles from the first ten frames have reached 1 s. The other
    // twenty follow within the next twenty frames.
    frames(20);
    EXPECT_EQ(p->particles().size(), 20u) << "the ten oldest reached their lifetime";
    frames(20);
    EXPECT_TRUE(p->particles().empty());

    p->play();
    frames(10);
    p->clear();
    EXPECT_TRUE(p->particles().empty());
    EXPECT_TRUE(p->is_playing()) << "clear removes particles, not the emission";
    frames(10);
    EXPECT_EQ(p->particles().size(), 10u);
}

TEST_F(EffectsTest, BadNumbersAreCappedNotFollowed) {
    auto* p = emitter();
    p->loop = true;
    // The burst alone fills the system to its limit, and the huge but finite rate then may not
    // push it any further.
    p->burst_count = INT_MAX;
    p->rate = 1e30f;
    frames(1);
    p->play();
    EXPECT_EQ(p->particles().size(), sw::ParticleSystem::kMaxParticles);
    frames(5);
    EXPECT_EQ(p->particles().size(), sw::ParticleSystem::kMaxParticles);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    p->clear();
    p->burst_count = -5;
    // An infinite rate emits nothing, unlike the large finite one above: after the burst of 3 and
    // three frames there are still 3 particles.
    p->rate = std::numeric_limits<float>::infinity();
    p->speed = nan;
    p->spread = nan;
    p->gravity = nan;
    p->start_size = nan;
    p->play();
    EXPECT_TRUE(p->particles().empty()) << "a negative burst is none";
    p->burst_count = 3;
    // The loop is still playing, and calling play again sends out a new burst.
    p->play();
    frames(3);
    ASSERT_EQ(p->particles().size(), 3u);
    for (auto& q : p->particles()) {
        EXPECT_TRUE(std::isfinite(q.position.x) && std::isfinite(q.position.y));
        EXPECT_TRUE(std::isfinite(q.size));
    }
    // A lifetime that is not a number counts as none, so the burst is removed at the first step
    // and does not stay for ever.
    p->lifetime = nan;
    p->clear();
    p->play();
    frames(1);
    EXPECT_TRUE(p->particles().empty()) << "no lifetime: gone at the next step";
}

TEST_F(EffectsTest, TimeScaleZeroFreezesParticles) {
    auto* p = emitter();
    p->loop = true;
    p->rate = 30.0f;
    p->speed = 1.0f;
    p->gravity = 2.0f;
    frames(1);
    p->play();
    frames(10);
    // A copy, not a reference, or the comparison below would set the list against itself.
    auto before = p->particles();
    ASSERT_FALSE(before.empty());
    w.time().time_scale = 0.0f;
    frames(30);
    auto after = p->particles();
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].position, before[i].position);
        EXPECT_EQ(after[i].age, before[i].age);
    }
    w.time().time_scale = 1.0f;
    // Two frames at 30 a second are worth one more particle, enough to see that emission picks up
    // again.
    frames(2);
    EXPECT_GT(p->particles().size(), before.size());
}

std::vector<vec3> particle_run(std::uint32_t seed) {
    // The random source is shared by the whole program, so it is seeded before anything in this
    // world can draw from it. Without that the second run would continue where the first left off.
    sw::seed_random(seed);
    sw::World world;
    auto& o = world.create_object("Sparks");
    auto* p = sw::add_registered<sw::ParticleSystem>(o);
    p->loop = true;
    p->burst_count = 20;
    p->rate = 50.0f;
    p->spread = 60.0f;
    p->gravity = 9.8f;
    // Emission begins when the world brings the component to life, with no call to play.
    p->play_on_awake = true;
    for (int i = 0; i < 40; ++i) world.run_frame(kDt);
    std::vector<vec3> out;
    for (auto& q : p->particles()) out.push_back(q.position);
    return out;
}

TEST_F(EffectsTest, ASeedReplaysTheSameParticles) {
    auto a = particle_run(7);
    auto b = particle_run(7);
    ASSERT_FALSE(a.empty());
    // Exact equality, with no tolerance: the same seed and the same frame times have to give
    // identical positions.
    EXPECT_EQ(a, b);
    EXPECT_NE(a, particle_run(8));
}

TEST_F(EffectsTest, DeactivatingClearsAndStopsAndPlayOnAwakeReplays) {
    auto* p = emitter();
    p->play_on_awake = true;
    p->loop = true;
    p->burst_count = 5;
    p->rate = 60.0f;
    frames(10);
    EXPECT_TRUE(p->is_playing()) << "played when it came to life";
    EXPECT_GT(p->particles().size(), 5u);

    p->object().set_active(false);
    EXPECT_FALSE(p->is_playing());
    EXPECT_TRUE(p->particles().empty());
    // On an inactive object play does nothing but log a line; the emitter does not remember the
    // request.
    p->play();
    EXPECT_FALSE(p->is_playing());
    EXPECT_EQ(logged({"/Dust ParticleSystem", "not active"}).size(), 1u);

    p->object().set_active(true);
    EXPECT_TRUE(p->is_playing());
    // Activation plays at once, before a frame has run, so just the burst is there and nothing yet
    // from the rate.
    EXPECT_EQ(p->particles().size(), 5u) << "a fresh burst";
}

// --- Animator ---------------------------------------------------------------------

class AnimatorTest : public EffectsTest {
  protected:
    // /Arm with an Animator; its child Open holds a clip named after it.
    // Keys at 0.5, 1 and 2 s; the yaw goes 0 -> 90 -> 350, whose short way
    // is back through 40 at 1.5 s, not forward through 220.
    void SetUp() override {
        // The base has to run first: it registers the types that the add_registered calls below
        // depend on.
        EffectsTest::SetUp();
        arm = &w.create_object("Arm");
        animator = sw::add_registered<sw::Animator>(*arm);
        open = add_clip("Open");
        open->times = {0.5f, 1.0f, 2.0f};
        open->positions = {{0, 0, 0}, {10, 0, 0}, {10, 20, 0}};
        open->eulers = {{0, 0, 0}, {0, 90, 0}, {0, 350, 0}};
        open->scales = {{1, 1, 1}, {3, 3, 3}, {1, 1, 1}};
        auto* loop = add_clip("Spin");
        loop->times = {0.0f, 1.0f};
        loop->positions = {{0, 0, 0}, {1, 0, 0}};
        loop->loop = true;
    }
    sw::AnimationClip* add_clip(const std::string& name) {
        auto* c = sw::add_registered<sw::AnimationClip>(arm->create_child(name));
        // The order of calls decides the index in clips: Open is 0 and Spin is 1, so whatever a
        // test appends starts at 2. Needs animator to be set already.
        animator->clips.push_back(c);
        return c;
    }
    void expect_pose(vec3 pos, float yaw, vec3 scale, const std::string& what) {
        expect_vec(arm->transform().local_position(), pos, what + ": position", 1e-3f);
        // Compares rotations by the angle between them, since one rotation can be written as
        // different Euler angles, such as 350 and -10.
        EXPECT_LT(
            sw::angle_between(arm->transform().local_rotation(), sw::euler_to_quat({0, yaw, 0})),
            0.05f)
            << what << ": yaw " << arm->transform().local_euler_angles().y << ", want " << yaw;
        expect_vec(arm->transform().local_scale(), scale, what + ": scale", 1e-3f);
    }

    sw::SceneObject* arm = nullptr;
    sw::Animator* animator = nullptr;
    sw::AnimationClip* open = nullptr;
};

struct SampleCase {
    // Frames since play, not since the previous row.
    int frames;
    float time;
    vec3 position;
    float yaw;
    vec3 scale;
    bool playing;
};

// At 0.75 s the state is half way between the keys at 0.5 s and 1 s: x is 5, yaw 45 and scale 2.
// At 1.5 s the yaw is half way along the 100 degrees back from 90 to 350, which is 40. The time
// stops at the last key, so the row at 180 frames still reads 2 s.
const SampleCase kSamples[] = {
    {0, 0.0f, {0, 0, 0}, 0, {1, 1, 1}, true},         // at play: before the first key
    {15, 0.25f, {0, 0, 0}, 0, {1, 1, 1}, true},       // still before the first key
    {30, 0.5f, {0, 0, 0}, 0, {1, 1, 1}, true},        // first key
    {45, 0.75f, {5, 0, 0}, 45, {2, 2, 2}, true},      // half way to the second
    {60, 1.0f, {10, 0, 0}, 90, {3, 3, 3}, true},      // second key
    {90, 1.5f, {10, 10, 0}, 40, {2, 2, 2}, true},     // the short way round
    {120, 2.0f, {10, 20, 0}, 350, {1, 1, 1}, false},  // last key: done
    {180, 2.0f, {10, 20, 0}, 350, {1, 1, 1}, false},  // holds the last pose
};

TEST_F(AnimatorTest, SamplesKeysAndBetweenThemAndHoldsTheLastPose) {
    frames(1);
    int ran = 0;
    animator->play("Open");
    for (const auto& c : kSamples) {
        // Runs just the difference to the row before. For the first row that is zero frames, so
        // play itself has to have set the pose.
        frames(c.frames - ran);
        ran = c.frames;
        std::string what = "after " + std::to_string(c.frames) + " frames";
        EXPECT_EQ(animator->current_state(), "Open") << what;
        EXPECT_NEAR(animator->state_time(), c.time, 1e-4f) << what;
        EXPECT_EQ(animator->is_playing(), c.playing) << what;
        expect_pose(c.position, c.yaw, c.scale, what);
    }
}

TEST_F(AnimatorTest, PlayAlwaysRestartsFromTheStart) {
    frames(1);
    animator->play("Open");
    frames(75);
    EXPECT_NEAR(animator->state_time(), 1.25f, 1e-4f);
    animator->play("Open");
    EXPECT_EQ(animator->state_time(), 0.0f);
    // No frame has run since play, so without an immediate pose the object would show the old one
    // for a frame.
    expect_pose({0, 0, 0}, 0, {1, 1, 1}, "restarted: first pose at once");
    frames(1);
    EXPECT_NEAR(animator->state_time(), kDt, 1e-6);

    // More than three seconds, well past the last key at 2 s, so the state has ended.
    frames(200);
    EXPECT_FALSE(animator->is_playing());
    animator->play("Open");
    EXPECT_TRUE(animator->is_playing()) << "a finished state plays again";

    animator->play("Spin");
    EXPECT_EQ(animator->current_state(), "Spin");
    EXPECT_EQ(animator->state_time(), 0.0f);
}

TEST_F(AnimatorTest, LoopingStateWraps) {
    frames(1);
    // With a limited rate the pose could lag behind the state time, and the position check below
    // needs the two to agree.
    animator->loop_frame_rate = 0.0f;  // every frame
    animator->play("Spin");
    frames(90);
    EXPECT_TRUE(animator->is_playing());
    // 90 frames are 1.5 s; taking off one turn of 1 s leaves 0.5.
    EXPECT_NEAR(animator->state_time(), 0.5f, 1e-4f);
    expect_vec(arm->transform().local_position(), {0.5f, 0, 0}, "wrapped", 1e-3f);
    for (int i = 0; i < 240; ++i) {
        frames(1);
        ASSERT_GE(animator->state_time(), 0.0f);
        // Over four turns the time has to stay below the clip's length: the end counts as the
        // start of the next turn.
        ASSERT_LT(animator->state_time(), 1.0f);
    }
    animator->stop();
    EXPECT_FALSE(animator->is_playing());
    vec3 held = arm->transform().local_position();
    frames(10);
    EXPECT_EQ(arm->transform().local_position(), held) << "stop holds the pose";
}

// A looping state is shown at its frame rate, posed at the time it has
// reached, and in the same frames as every other loop at that rate; a
// one-shot state is shown every frame.
TEST_F(AnimatorTest, LoopingStatesAreShownAtTheirFrameRateInStep) {
    auto& other = w.create_object("Other");
    auto* second = sw::add_registered<sw::Animator>(other);
    auto* clip = sw::add_registered<sw::AnimationClip>(other.create_child("Spin"));
    clip->times = {0.0f, 1.0f};
    clip->positions = {{0, 0, 0}, {0, 1, 0}};
    clip->loop = true;
    second->clips.push_back(clip);
    frames(1);
    animator->play("Spin");
    // Offsets the two starts by an odd number of frames. If each animator counted its frames from
    // its own play, the two would change in alternate frames and together would stay at 0.
    frames(7);  // out of step with the first on purpose
    second->play("Spin");
    int shown = 0, together = 0;
    for (int i = 0; i < 60; ++i) {
        const vec3 a = arm->transform().local_position(), b = other.transform().local_position();
        frames(1);
        const bool moved = arm->transform().local_position() != a;
        shown += moved;
        together += moved && other.transform().local_position() != b;
        if (moved) {
            // Spin goes from x = 0 to 1 in one second, so x equals the state time. The time runs
            // on in the frames that are not shown, and a shown frame has to catch up with it.
            EXPECT_NEAR(arm->transform().local_position().x, animator->state_time(), 1e-3f)
                << "posed at the time reached, frame " << i;
        }
    }
    // Neither animator sets loop_frame_rate, so this depends on the default being 30.
    EXPECT_EQ(shown, 30) << "30 a second of 60 frames";
    EXPECT_EQ(together, 30) << "both change in the same frames";

    animator->play("Open");
    // Skips the first 0.5 s, where the pose rests on the first key. In the 30 frames after it x
    // runs from 0 to 10 and changes in each one.
    frames(30);
    int open_shown = 0;
    for (int i = 0; i < 30; ++i) {
        const vec3 a = arm->transform().local_position();
        frames(1);
        open_shown += arm->transform().local_position() != a;
    }
    EXPECT_EQ(open_shown, 30) << "a one-shot state moves every frame";
}

TEST_F(AnimatorTest, SpeedAndTimeScaleScaleTheStateTime) {
    struct Case {
        float speed, time_scale;
        int frames;
        float time;
    };
    // State time is frames / 60 * speed * time scale: 30 frames at speed 2 give 1 s. A negative
    // speed leaves the time at 0 and does not play backwards.
    const Case cases[] = {{2, 1, 30, 1.0f},
                          {0.5f, 1, 60, 0.5f},
                          {0, 1, 30, 0.0f},
                          {1, 0, 30, 0.0f},
                          {-3, 1, 30, 0.0f}};
    for (const auto& c : cases) {
        animator->speed = c.speed;
        // Undoes the time scale of the case before, so that the frame ahead of play runs as usual.
        w.time().time_scale = 1.0f;
        frames(1);
        animator->play("Open");
        w.time().time_scale = c.time_scale;
        frames(c.frames);
        EXPECT_NEAR(animator->state_time(), c.time, 1e-4f)
            << "speed " << c.speed << ", time scale " << c.time_scale;
    }
}

TEST_F(AnimatorTest, UnknownStateIsLoggedAndChangesNothing) {
    frames(1);
    animator->play("Open");
    frames(45);
    vec3 pos = arm->transform().local_position();
    animator->play("Opne");
    EXPECT_EQ(logged({"WARNING", "/Arm Animator", "'Opne'"}).size(), 1u);
    EXPECT_EQ(animator->current_state(), "Open");
    // 45 frames are 0.75 s: the misspelt name neither restarted nor stopped the running state.
    EXPECT_NEAR(animator->state_time(), 0.75f, 1e-4f);
    EXPECT_TRUE(animator->is_playing());
    EXPECT_EQ(arm->transform().local_position(), pos);
}

struct BadClip {
    const char* name;
    std::vector<float> times;
    std::vector<vec3> positions, eulers, scales;
    // A part of the warning that tells this fault from the others. Values are named by their index
    // from 0, so a bad second position is reported as value 1.
    const char* reason;
};

const float kNan = std::numeric_limits<float>::quiet_NaN();
const BadClip kBadClips[] = {
    {"descending", {0, 2, 1}, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {}, {}, "not ascending"},
    {"repeated time", {0, 1, 1}, {}, {{0, 0, 0}, {0, 1, 0}, {0, 2, 0}}, {}, "not ascending"},
    {"no keys", {}, {}, {}, {}, "no key times"},
    {"negative time", {-1, 1}, {{0, 0, 0}, {1, 0, 0}}, {}, {}, "key time 0"},
    {"short positions", {0, 1, 2}, {{0, 0, 0}, {1, 0, 0}}, {}, {}, "positions has 2 values"},
    {"long eulers", {0, 1}, {}, {{0, 0, 0}, {0, 1, 0}, {0, 2, 0}}, {}, "eulers has 3 values"},
    {"short scales", {0, 1}, {}, {}, {{1, 1, 1}}, "scales has 1 values"},
    {"not a number", {0, 1}, {{0, 0, 0}, {kNan, 0, 0}}, {}, {}, "positions value 1"},
};

TEST_F(AnimatorTest, BadClipsAreReportedAndIgnored) {
    for (const auto& c : kBadClips) {
        auto* bad = add_clip("Bad");
        bad->times = c.times;
        bad->positions = c.positions;
        bad->eulers = c.eulers;
        bad->scales = c.scales;
        auto* named = sw::add_registered<sw::Animator>(w.create_object("Other"));
        // A second animator gets the bad clip next to a good one, to show that one bad entry does
        // not cost the others.
        named->clips = {bad, open};
        frames(1);
        // The clips are checked when the animator comes to life, before anything is played. The
        // warning names both the animator and the clip's own path, so the faulty object can be
        // found.
        EXPECT_EQ(logged({"WARNING", "/Other Animator", "'Bad'", "/Arm/Bad", c.reason}).size(), 1u)
            << c.name;

        arm->transform().set_local_position({7, 7, 7});
        named->play("Bad");
        EXPECT_FALSE(named->is_playing()) << c.name;
        EXPECT_EQ(logged({"/Other Animator", "no playable state 'Bad'"}).size(), 1u) << c.name;
        // Sampling the clip directly, without an animator, yields no position either.
        EXPECT_EQ(bad->sample(0.5f).has_position, false) << c.name;
        frames(2);
        expect_vec(arm->transform().local_position(), {7, 7, 7}, c.name);
        named->play("Open");
        EXPECT_TRUE(named->is_playing()) << c.name << ": the good clip still plays";

        w.destroy(named->object());
        w.destroy(bad->object());
        // Takes off the entry that add_clip appended, so the list is back to Open and Spin for the
        // next case. The frame after it completes the two destructions.
        animator->clips.pop_back();
        frames(1);
    }
}

TEST_F(AnimatorTest, MissingClipsAndTargetsAreLoggedNotFatal) {
    auto& door = w.create_object("Door");
    open->set_target(&door);
    // Lands at index 2, after Open and Spin, and Twin follows at 3; the warnings below quote those
    // numbers.
    animator->clips.push_back(nullptr);
    auto* twin = add_clip("Twin");
    // A state name set on the clip takes the place of its object's name, which is how Twin
    // collides with Open.
    twin->state_name = "Open";
    twin->times = {0};
    twin->positions = {{-1, -1, -1}};
    frames(1);
    // Keeps the cursor in place, because the warning about Twin checked next was logged in the
    // same frame.
    EXPECT_EQ(logged({"/Arm Animator: clips[2] is not set"}, false).size(), 1u);
    EXPECT_EQ(logged({"/Arm Animator: clips[3]", "/Arm/Twin", "repeats state 'Open'"}).size(), 1u);

    animator->play("Open");
    frames(60);
    // 60 frames reach the key at 1 s. An x of 10 and not -1 also shows that the first clip keeps a
    // name that is used twice.
    expect_vec(door.transform().local_position(), {10, 0, 0}, "the clip moves its target");
    expect_vec(arm->transform().local_position(), {0, 0, 0}, "not the animator's object");

    // Losing the target ends the running state with one warning, and a later play is refused with
    // another, so neither writes to an object that is gone.
    w.destroy(door);
    frames(2);
    EXPECT_FALSE(animator->is_playing());
    EXPECT_EQ(logged({"/Arm Animator", "'Open' stopped", "target is gone"}).size(), 1u);
    animator->play("Open");
    EXPECT_FALSE(animator->is_playing());
    EXPECT_EQ(logged({"/Arm Animator", "'Open' not played", "gone"}).size(), 1u);

    animator->play("Spin");
    frames(1);
    // Here the clip itself goes, not its target, and the warning gives that as the reason.
    w.destroy(*arm->find_child("Spin"));
    frames(2);
    EXPECT_FALSE(animator->is_playing());
    EXPECT_EQ(logged({"/Arm Animator", "'Spin' stopped", "clip is gone"}).size(), 1u);
}

TEST_F(EffectsTest, SceneFileWiresAnimatorClipsAndEffects) {
    const char* scene = R"({"objects": [
      {"name": "Crane",
       "components": [{"type": "Animator", "clips": ["Boom", "Hook#AnimationClip"],
                       "defaultState": "Raise", "speed": 2}],
       "children": [
         {"name": "Boom", "transform": {"position": [0, 8, 0]},
          "components": [{"type": "AnimationClip", "stateName": "Raise", "times": [0, 1],
                          "eulers": [[0, 0, 0], [-30, 0, 0]]}]},
         {"name": "Hook",
          "components": [{"type": "AnimationClip", "target": "../Boom", "times": [0, 2],
                          "positions": [[0, 8, 0], [0, 3, 0]], "loop": true}]},
         {"name": "Cable",
          "components": [{"type": "LineRenderer", "startObject": "../Boom", "endObject": null,
                          "start": [0, 0, 0], "end": [0, -1, 0], "width": 0.1,
                          "color": "#202020"}]},
         {"name": "Dust",
          "components": [{"type": "ParticleSystem", "playOnAwake": true, "loop": false,
                          "burstCount": 8, "rate": 0, "lifetime": 2, "speed": 1,
                          "spread": 45, "gravity": 1, "startSize": 0.3, "endSize": 0.1,
                          "startColor": [1, 1, 1, 1], "endColor": "#ffffff00",
                          "duration": 0}]}
       ]}
    ]})";
    auto loaded = sw::load_scene_text(scene, "scenes/effects.json", {});
    ASSERT_FALSE(loaded.error) << loaded.error->message();
    // The loaded tree is moved into the world, so from here on it is reached through crane and no
    // longer through loaded.
    auto& crane = w.add_root(std::move(loaded.roots[0]));
    auto* animator = crane.get_component<sw::Animator>();
    ASSERT_NE(animator, nullptr);

    frames(16);  // the first frame starts the default state; 15 count at speed 2
    EXPECT_EQ(animator->current_state(), "Raise");
    EXPECT_NEAR(animator->state_time(), 0.5f, 1e-4f);
    // The state is half way from 0 to -30 degrees of pitch.
    EXPECT_LT(sw::angle_between(crane.transform().local_rotation(), sw::euler_to_quat({-15, 0, 0})),
              0.05f)
        << "a clip without a target moves the animator's object";

    // Through the registered operation, as an action list or a script calls it.
    const sw::OpInfo* play = sw::types().find("Animator")->op("Play");
    ASSERT_NE(play, nullptr);
    sw::OpArg arg;
    arg.kind = sw::Kind::text;
    arg.s = "Hook";  // no stateName: the clip's object name
    play->invoke(*animator, arg);
    // 30 frames at speed 2 are 1 s, half of the clip's 2 s, so y is half way from 8 to 3.
    frames(30);
    {
        sw::SceneObject* boom = crane.find_child("Boom");
        expect_vec(boom->transform().local_position(), {0, 5.5f, 0}, "the clip's target moves");
        auto* line = crane.find_child("Cable")->get_component<sw::LineRenderer>();
        // The line was given Boom by a relative path in the scene, so this shows that the
        // reference was resolved and reads its current position.
        EXPECT_EQ(line->start_point(), boom->transform().position());
        expect_vec(line->end_point(), {0, -1, 0}, "null end object: the point");
        EXPECT_EQ(line->width, 0.1f);
        // The hex pair 20 is 32 out of 255.
        EXPECT_NEAR(line->color.r, 32.0f / 255.0f, 1e-6f);
    }
    auto* dust = crane.find_child("Dust")->get_component<sw::ParticleSystem>();
    // 46 frames have run, less than 0.8 s of the 2 s lifetime, so the whole burst is still there.
    EXPECT_EQ(dust->particles().size(), 8u) << "played on awake";
    // The last pair of the eight-digit colour is its alpha, here 00.
    EXPECT_EQ(dust->end_color.a, 0.0f);

    std::vector<const sw::LineRenderer*> lines;
    sw::visit_line_renderers(w, [&](const sw::LineRenderer& l) { lines.push_back(&l); });
    EXPECT_EQ(lines.size(), 1u);
    crane.find_child("Cable")->set_active(false);
    lines.clear();
    sw::visit_line_renderers(w, [&](const sw::LineRenderer& l) { lines.push_back(&l); });
    EXPECT_TRUE(lines.empty()) << "inactive lines are not drawn";
}

}  // namespace
