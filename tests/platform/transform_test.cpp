/*
 * Checks rotation, angle and hierarchy math against hand-worked values, first through free
 * functions on quaternions and vectors, then through Transform objects linked as parent and child.
 * The helpers return an AssertionResult, so a failure prints both values and the test can append
 * the case that broke. Rotations are compared up to sign, because a quaternion and its negative
 * turn things alike; bitwise comparison is kept for results that must be the target itself. Tests
 * of rejected input count log lines from a mark taken just before the calls.
 */
#include "platform/core/transform.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "platform/core/log.hpp"

namespace {

using sw::Transform;
using Space = sw::Transform::Space;

// Bounds a vector distance or a quaternion distance. For unit quaternions the distance is about
// half the angle in radians, so 1e-4 lets through roughly 0.01 degrees.
constexpr float kTol = 1e-4f;
// In degrees, and looser than kTol because floats near 360 are already about 3e-5 apart.
constexpr float kDegTol = 1e-3f;
const glm::vec3 kRight{1, 0, 0};
const glm::vec3 kUp{0, 1, 0};
const glm::vec3 kForward{0, 0, 1};
// The constructor takes w first, so this is w = 1 with a zero vector part.
const glm::quat kIdentity{1, 0, 0, 0};

// Normalizing lets callers pass axes such as {1, 2, 3}. A zero axis has no direction and must not
// be passed.
glm::quat about(glm::vec3 axis, float degrees) {
    return glm::angleAxis(glm::radians(degrees), glm::normalize(axis));
}

std::string str(glm::vec3 v) {
    char text[96];
    // %g keeps six significant digits, so two values that differ in their last bits print alike in
    // a failure message.
    std::snprintf(text, sizeof text, "(%g, %g, %g)", v.x, v.y, v.z);
    return text;
}

std::string str(glm::quat q) {
    char text[128];
    std::snprintf(text, sizeof text, "(w %g, %g, %g, %g)", q.w, q.x, q.y, q.z);
    return text;
}

::testing::AssertionResult near(glm::vec3 got, glm::vec3 want, float tol = kTol) {
    // Measures straight-line distance, not the difference per component. A NaN makes the
    // comparison false and so counts as a failure.
    if (glm::length(got - want) <= tol) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << str(got) << ", want " << str(want);
}

// q and -q are the same rotation.
::testing::AssertionResult same_rotation(glm::quat got, glm::quat want, float tol = kTol) {
    // Copied into vec4 so that plain lengths can be taken. For q against -q, the difference has
    // length 2 and the sum has length 0; the smaller one decides. With a tolerance of 0 the
    // components must match exactly, apart from a common sign.
    glm::vec4 g(got.x, got.y, got.z, got.w), w(want.x, want.y, want.z, want.w);
    if (std::min(glm::length(g - w), glm::length(g + w)) <= tol) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "got " << str(got) << ", want " << str(want);
}

::testing::AssertionResult euler_near(glm::vec3 got, glm::vec3 want) {
    for (int i = 0; i < 3; ++i) {
        // Written as a negated range test so that NaN, which fails both comparisons, is reported
        // as outside.
        if (!(got[i] >= 0.0f && got[i] < 360.0f)) {
            return ::testing::AssertionFailure()
                   << "component " << i << " of " << str(got) << " is outside [0, 360)";
        }
        // Compares around the circle, so 359.9999 matches a wanted 0. Tests that need the exact
        // end value add their own EXPECT_EQ.
        if (std::fabs(sw::delta_angle(got[i], want[i])) > kDegTol) {
            return ::testing::AssertionFailure() << "got " << str(got) << ", want " << str(want);
        }
    }
    return ::testing::AssertionSuccess();
}

// Stricter than ==: it tells 0 from -0, and q from -q. The stepping tests use it to prove that the
// target came back untouched.
bool bitwise_equal(glm::quat a, glm::quat b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}
bool bitwise_equal(glm::vec3 a, glm::vec3 b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// --- Euler angles ---

TEST(TransformEuler, KnownRotationsMoveAxesAsExpected) {
    struct Case {
        glm::vec3 euler, in, out;
    };
    // Angles are given as (pitch, yaw, roll) about x, y and z. The mixed rows fix the order: for
    // {0, 90, 90}, roll takes +x to +y and yaw then leaves it there. Yaw first would send +x to
    // -z, where roll could not move it.
    const Case cases[] = {
        {{0, 90, 0}, kForward, {1, 0, 0}},   // yaw right: forward turns to +x
        {{0, 90, 0}, kRight, {0, 0, -1}},    // ...and right turns to back
        {{90, 0, 0}, kForward, {0, -1, 0}},  // pitch +90: nose down
        {{-90, 0, 0}, kForward, {0, 1, 0}},
        {{0, 0, 90}, kRight, {0, 1, 0}},
        // Order: roll, then pitch, then yaw, about fixed axes.
        {{0, 90, 90}, kRight, {0, 1, 0}},
        {{90, 0, 90}, kRight, {0, 0, 1}},
        {{90, 90, 0}, kForward, {0, -1, 0}},
        {{90, 90, 0}, kRight, {0, 0, -1}},
        {{30, 0, 0}, kUp, {0, std::cos(glm::radians(30.0f)), std::sin(glm::radians(30.0f))}},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(near(sw::euler_to_quat(c.euler) * c.in, c.out)) << "euler " << str(c.euler);
    }
    // Ties the Euler convention to glm's axis-angle one, so later tests can mix euler_to_quat and
    // about() freely.
    EXPECT_TRUE(same_rotation(sw::euler_to_quat({0, 90, 0}), about(kUp, 90)));
}

TEST(TransformEuler, ReadsBackKnownRotations) {
    struct Case {
        glm::quat q;
        glm::vec3 euler;
    };
    // Pitch reads back within 90 degrees of level, which is why -30 appears as 330 and a pitch of
    // 180 has to be expressed through the other two angles: yaw and roll of 180 together flip y
    // and z and leave x alone, just as the half pitch does.
    const Case cases[] = {
        {kIdentity, {0, 0, 0}},
        {about(kUp, 90), {0, 90, 0}},
        {about(kUp, -0.5f), {0, 359.5f, 0}},
        {about(kUp, 180), {0, 180, 0}},
        {about(kRight, 30), {30, 0, 0}},
        {about(kRight, -30), {330, 0, 0}},
        {about(kForward, -30), {0, 0, 330}},
        {about(kRight, 180), {0, 180, 180}},  // a half pitch is yaw and roll of 180
        {-about(kUp, 90), {0, 90, 0}},        // the other sign of the same rotation
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(euler_near(sw::quat_to_euler(c.q), c.euler)) << "quat " << str(c.q);
    }
}

TEST(TransformEuler, CanonicalAnglesReadBackWrapped) {
    struct Case {
        glm::vec3 in, out;
    };
    // With pitch strictly between -90 and 90 the three angles are unique up to whole turns, so
    // they can be compared directly: 725 - 720 = 5 and -370 + 720 = 350. The 89.9 rows sit close
    // to gimbal lock, yet yaw and roll must still come out separately.
    const Case cases[] = {
        {{30, 45, 60}, {30, 45, 60}},       {{-30, -45, -60}, {330, 315, 300}},
        {{0, -0.5f, 0}, {0, 359.5f, 0}},    {{0, 360, 0}, {0, 0, 0}},
        {{-360, 720, -720}, {0, 0, 0}},     {{10, 725, -370}, {10, 5, 350}},
        {{89.9f, 30, 40}, {89.9f, 30, 40}}, {{-89.9f, 200, 300}, {270.1f, 200, 300}},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(euler_near(sw::quat_to_euler(sw::euler_to_quat(c.in)), c.out))
            << "euler " << str(c.in);
    }
    // Exact at the ends of the range, not just close.
    EXPECT_EQ(sw::quat_to_euler(sw::euler_to_quat({0, 360, 0})).y, 0.0f);
    EXPECT_EQ(sw::quat_to_euler(kIdentity), glm::vec3(0.0f));
}

TEST(TransformEuler, GimbalLockPutsTheTurnInYaw) {
    struct Case {
        glm::vec3 in, out;
    };
    // At a pitch of 90 the rotation depends on yaw minus roll, at -90 on yaw plus roll. So {90,
    // 30, 20} reads as yaw 30 - 20 = 10, {-90, 30, 20} as 30 + 20 = 50, and {90, 0, -100} as 0 +
    // 100 = 100.
    const Case cases[] = {
        {{90, 0, 0}, {90, 0, 0}},
        {{90, 30, 0}, {90, 30, 0}},
        {{90, 30, 20}, {90, 10, 0}},    // pitched up, yaw and roll oppose
        {{-90, 30, 20}, {270, 50, 0}},  // pitched down, they add
        {{270, 0, 45}, {270, 45, 0}},
        {{90, 0, -100}, {90, 100, 0}},
        {{89.9999f, 30, 20}, {90, 10, 0}},  // within rounding of the lock
        {{-89.9999f, 30, 20}, {270, 50, 0}},
    };
    for (const Case& c : cases) {
        glm::vec3 got = sw::quat_to_euler(sw::euler_to_quat(c.in));
        EXPECT_TRUE(euler_near(got, c.out)) << "euler " << str(c.in);
        // Exact zero, not merely close: at the lock the split between yaw and roll is arbitrary,
        // and the convention is to give roll nothing.
        EXPECT_EQ(got.z, 0.0f) << "euler " << str(c.in);
    }
}

TEST(TransformEuler, RoundTripIsTheSameRotation) {
    // The values around 90 lie on both sides of the lock and at several distances from it, where
    // switching between the normal and the locked formula could lose part of the turn.
    std::vector<glm::vec3> angles = {
        {0, 0, 0},          {90, 0, 0},          {0, 90, 0},          {0, 0, 90},
        {180, 0, 0},        {0, 180, 0},         {0, 0, 180},         {270, 270, 270},
        {-45, -30, -60},    {30, 400, -725},     {360, 360, 360},     {123.4f, 234.5f, 345.6f},
        {90, 30, 20},       {-90, 30, 20},       {89.9f, 30, 40},     {89.999f, 10, 20},
        {90.001f, 5, 5},    {-89.9999f, 70, 80}, {90.00001f, 50, 60}, {89.99999f, -50, 60},
        {179.9f, 1, 1e-3f}, {89.95f, 10, 120},   {-89.97f, 200, 75},
    };
    // Plus a sweep of every combination on a 15 degree grid.
    for (int x = -180; x <= 180; x += 15) {
        for (int y = -180; y <= 180; y += 15) {
            for (int z = -180; z <= 180; z += 15) angles.push_back(glm::vec3(x, y, z));
        }
    }
    // Angles are not compared with the input, because several triples name one rotation: {180, 0,
    // 0} reads as {0, 180, 180}. Rebuilding a quaternion from the reading compares what matters.
    // ASSERT stops at the first bad triple instead of printing thousands.
    for (glm::vec3 e : angles) {
        glm::quat q = sw::euler_to_quat(e);
        glm::vec3 read = sw::quat_to_euler(q);
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(read[i] >= 0.0f && read[i] < 360.0f) << str(e) << " read " << str(read);
        }
        ASSERT_TRUE(same_rotation(sw::euler_to_quat(read), q)) << str(e) << " read " << str(read);
    }
}

// --- Angle helpers ---

TEST(TransformAngles, WrapDegrees) {
    struct Case {
        float in, out;
    };
    // Compared exactly. 725 loses two turns to give 5, and -725 gains three to give 355. The 1e-6
    // row must survive unchanged; adding 360 and taking it off again would round it to 0.
    const Case cases[] = {
        {0, 0},   {-0.5f, 359.5f}, {360, 0},         {720, 0},   {-360, 0},
        {725, 5}, {-725, 355},     {359.5f, 359.5f}, {180, 180}, {1e-6f, 1e-6f},
    };
    for (const Case& c : cases) EXPECT_EQ(sw::wrap_degrees(c.in), c.out) << c.in;
    // A hair below 0 rounds to 360 in float; it must still read inside the range.
    EXPECT_LT(sw::wrap_degrees(-1e-6f), 360.0f);
    EXPECT_GE(sw::wrap_degrees(-1e-6f), 0.0f);
    // -0 equals 0 under EXPECT_EQ, so the sign bit has to be examined directly.
    EXPECT_FALSE(std::signbit(sw::wrap_degrees(-0.0f)));
}

TEST(TransformAngles, DeltaAngleIsShortestSigned) {
    struct Case {
        float a, b, delta;
    };
    // The result is b - a brought into (-180, 180]. From 350 to 10 is -340 + 360 = 20, and 0 to
    // 190 becomes -170. An exact half turn is +180 in either direction, as the {0, 180} and {180,
    // 0} rows show.
    const Case cases[] = {
        {10, 20, 10},  {350, 10, 20},  {10, 350, -20}, {0, 180, 180},
        {180, 0, 180}, {0, 190, -170}, {-720, 5, 5},   {90, 90, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(sw::delta_angle(c.a, c.b), c.delta) << c.a << " " << c.b;
}

TEST(TransformAngles, AngleBetween) {
    EXPECT_NEAR(sw::angle_between(kIdentity, about(kUp, 90)), 90.0f, kDegTol);
    EXPECT_NEAR(sw::angle_between(kIdentity, about(kUp, 180)), 180.0f, kDegTol);
    EXPECT_NEAR(sw::angle_between(kIdentity, about(kUp, 270)), 90.0f, kDegTol);  // shorter way
    glm::quat q = sw::euler_to_quat({10, 20, 30});
    // Exact zero is required even though the two quaternions differ in every component's sign.
    EXPECT_EQ(sw::angle_between(q, -q), 0.0f);
    // Multiplying on the right adds a 40 degree turn in q's own frame, so the relative angle is 40
    // whatever q is.
    EXPECT_NEAR(sw::angle_between(q, q * about({1, 2, 3}, 40)), 40.0f, kDegTol);
    // Small angles stay accurate.
    EXPECT_NEAR(sw::angle_between(kIdentity, about(kUp, 0.01f)), 0.01f, 1e-5f);
}

// --- rotate_toward / move_toward ---

TEST(TransformRotateToward, LandsExactlyOnTarget) {
    const glm::quat from = sw::euler_to_quat({-20, 10, 5});
    const glm::quat to = sw::euler_to_quat({30, 100, 10});
    const float start = sw::angle_between(from, to);
    glm::quat q = from;
    int steps = 0;
    // The step cap keeps a result that never matches the target bit for bit from hanging the test.
    while (!bitwise_equal(q, to) && steps < 100) {
        glm::quat next = sw::rotate_toward(q, to, 7.0f);
        EXPECT_LE(sw::angle_between(q, next), 7.0f + kDegTol);
        // Strictly closer after each step, so stalling short of the target fails as well as
        // turning away from it.
        EXPECT_LT(sw::angle_between(next, to), sw::angle_between(q, to));
        q = next;
        ++steps;
    }
    EXPECT_TRUE(bitwise_equal(q, to));
    // Full steps of 7 degrees, then one shorter step that lands on the target; hence the quotient
    // rounded up.
    EXPECT_EQ(steps, int(std::ceil(start / 7.0f)));
}

TEST(TransformRotateToward, NinetyDegreesAtTenPerStepTakesNineSteps) {
    const glm::quat to = about(kUp, 90);
    glm::quat q = kIdentity;
    int steps = 0;
    // Eight steps leave about 10 degrees, give or take rounding. The ninth must land anyway and
    // not leave a sliver for a tenth.
    while (!bitwise_equal(q, to) && steps < 20) {
        q = sw::rotate_toward(q, to, 10.0f);
        ++steps;
        // Checks the direction and size of a single step, which the step count alone would not
        // reveal.
        if (steps == 1) {
            EXPECT_TRUE(same_rotation(q, about(kUp, 10)));
        }
    }
    EXPECT_EQ(steps, 9);
}

TEST(TransformRotateToward, EdgeCases) {
    const glm::quat q = sw::euler_to_quat({10, 20, 30});
    // Already there, in either sign: the target comes back as given.
    EXPECT_TRUE(bitwise_equal(sw::rotate_toward(q, q, 5.0f), q));
    EXPECT_TRUE(bitwise_equal(sw::rotate_toward(q, -q, 5.0f), -q));
    // With no angle left to cover, even a step of 0 returns the target, including its sign.
    EXPECT_TRUE(bitwise_equal(sw::rotate_toward(q, -q, 0.0f), -q));
    // A target stored with the other sign still takes the short way.
    glm::quat step = sw::rotate_toward(kIdentity, -about(kUp, 90), 10.0f);
    EXPECT_TRUE(same_rotation(step, about(kUp, 10)));
    // Half a turn away: any axis is shortest, but the step is exact and no NaN.
    glm::quat half = sw::rotate_toward(kIdentity, about(kUp, 180), 90.0f);
    // Being 90 from both ends puts the result midway along a half turn, without saying which axis
    // was picked.
    EXPECT_NEAR(sw::angle_between(kIdentity, half), 90.0f, kDegTol);
    EXPECT_NEAR(sw::angle_between(half, about(kUp, 180)), 90.0f, kDegTol);
    // No step, or a negative one, stays put.
    EXPECT_TRUE(same_rotation(sw::rotate_toward(q, kIdentity, 0.0f), q));
    // A negative step must not turn away from the target.
    EXPECT_TRUE(same_rotation(sw::rotate_toward(q, kIdentity, -5.0f), q));
    // A big step lands at once.
    EXPECT_TRUE(bitwise_equal(sw::rotate_toward(q, kIdentity, 1000.0f), kIdentity));
}

TEST(TransformMoveToward, LandsExactlyAndNeverOvershoots) {
    const glm::vec3 from{1.1f, -2.3f, 0.7f};
    // The offset is (3, 4, 0), length 5, so unit steps should take exactly five moves.
    const glm::vec3 to{4.1f, 1.7f, 0.7f};  // 5 away
    glm::vec3 p = from;
    int steps = 0;
    while (!bitwise_equal(p, to) && steps < 20) {
        glm::vec3 next = sw::move_toward(p, to, 1.0f);
        EXPECT_LE(glm::length(next - p), 1.0f + kTol);
        // On the segment, short of or at the target.
        float along = glm::dot(next - from, to - from) / glm::dot(to - from, to - from);
        EXPECT_LE(along, 1.0f);
        EXPECT_TRUE(near(next, from + along * (to - from)));
        p = next;
        ++steps;
    }
    EXPECT_TRUE(bitwise_equal(p, to));
    EXPECT_EQ(steps, 5);

    EXPECT_TRUE(bitwise_equal(sw::move_toward(from, to, 100.0f), to));
    // Far apart, from + (to - from) rounds away from to; the target itself comes back.
    const glm::vec3 far_from{0.1f, 1000.3f, -7.3f}, far_to{1000.7f, 0.3f, 0.1f};
    EXPECT_TRUE(bitwise_equal(sw::move_toward(far_from, far_to, 1e6f), far_to));
    // Zero distance and zero step together: dividing by the distance here would produce NaN.
    EXPECT_TRUE(bitwise_equal(sw::move_toward(to, to, 0.0f), to));
    EXPECT_TRUE(near(sw::move_toward(from, to, 0.0f), from));
    EXPECT_TRUE(near(sw::move_toward(from, to, -1.0f), from));
}

// --- look_rotation / look_at ---

TEST(TransformLook, LookRotation) {
    // The second check, at zero tolerance, also admits -0 components or the negated identity,
    // which memcmp would reject.
    EXPECT_TRUE(bitwise_equal(sw::look_rotation(kForward), kIdentity) ||
                same_rotation(sw::look_rotation(kForward), kIdentity, 0.0f));
    EXPECT_TRUE(same_rotation(sw::look_rotation({1, 0, 0}), about(kUp, 90)));
    EXPECT_TRUE(same_rotation(sw::look_rotation({0, 0, -5}), about(kUp, 180)));
    // A direction without length, or one holding NaN, gives the identity instead of passing NaN
    // on.
    EXPECT_TRUE(same_rotation(sw::look_rotation(glm::vec3(0)), kIdentity, 0.0f));
    EXPECT_TRUE(same_rotation(sw::look_rotation({std::numeric_limits<float>::quiet_NaN(), 0, 1}),
                              kIdentity, 0.0f));

    // General case: +z on forward, +y as close to up as it can be.
    const glm::vec3 dirs[] = {{1, 2, 3}, {-4, -1, 0.5f}, {0, 0.3f, -1}};
    for (glm::vec3 d : dirs) {
        glm::quat q = sw::look_rotation(d);
        EXPECT_TRUE(near(q * kForward, glm::normalize(d))) << str(d);
        EXPECT_NEAR((q * kRight).y, 0.0f, kTol) << str(d);  // no roll
        // A level right axis alone would also fit an upside-down result; requiring up to have a
        // positive y excludes that.
        EXPECT_GT((q * kUp).y, 0.0f) << str(d);
    }
    // This up is already perpendicular to forward, so it has to be met exactly, not just
    // approached.
    EXPECT_TRUE(near(sw::look_rotation(kForward, {1, 0, 0}) * kUp, {1, 0, 0}));
}

TEST(TransformLook, ForwardAlongUpFallsBack) {
    struct Case {
        glm::vec3 forward, up, want_up;
    };
    // Forward and up are parallel here, or up is zero, so their cross product gives no right axis.
    // The expected up for straight down is what pitching 90 from +z produces: +y swings to +z. The
    // longer vectors show that length plays no part.
    const Case cases[] = {
        {{0, -1, 0}, kUp, {0, 0, 1}},  // straight down: top of the head faces forward
        {{0, 1, 0}, kUp, {0, 0, -1}},  // straight up
        {{0, -3, 0}, {0, -2, 0}, {0, 0, 1}},
        {{0, 0, 1}, {0, 0, 7}, kUp},     // up along forward: plain identity
        {{0, 0, -1}, {0, 0, 1}, kUp},    // behind: half turn about y
        {{1, 0, 0}, glm::vec3(0), kUp},  // no up at all
    };
    for (const Case& c : cases) {
        glm::quat q = sw::look_rotation(c.forward, c.up);
        EXPECT_TRUE(near(q * kForward, glm::normalize(c.forward))) << str(c.forward);
        EXPECT_TRUE(near(q * kUp, c.want_up)) << str(c.forward) << " up " << str(c.up);
    }
}

TEST(TransformLook, LookAtPointsForwardAtTarget) {
    // The turned and scaled parent makes world and local rotation differ, so look_at has to
    // convert its world-space result before storing it.
    Transform parent;
    parent.set_position({3, 0, 0});
    parent.set_rotation(sw::euler_to_quat({20, 70, -10}));
    parent.set_local_scale({2, 2, 2});
    Transform t;
    t.set_parent(&parent, false);
    t.set_position({1, 2, 3});

    t.look_at({1, 2, 10});
    EXPECT_TRUE(near(t.forward(), kForward));
    EXPECT_TRUE(near(t.up(), kUp));
    t.look_at({4, 2, 3});
    EXPECT_TRUE(near(t.forward(), {1, 0, 0}));
    EXPECT_TRUE(near(t.up(), kUp));
    // With no direction to take, the facing from the previous call, +x, has to remain.
    t.look_at({1, 2, 3}, kUp);  // at the position: nothing to look at
    EXPECT_TRUE(near(t.forward(), {1, 0, 0}));
    t.look_at({5, 6, 7}, {1, 0, 0});
    EXPECT_TRUE(near(t.forward(), glm::normalize(glm::vec3(4, 4, 4))));
    // The up hint is not perpendicular to (4, 4, 4), so it cannot be met exactly. What must hold
    // is that right stays perpendicular to the hint.
    EXPECT_NEAR(glm::dot(t.right(), glm::vec3(1, 0, 0)), 0.0f, kTol);
    EXPECT_TRUE(near(t.position(), {1, 2, 3}));
}

// --- Transform hierarchy ---

TEST(Transform, DefaultsAndRoot) {
    Transform t;
    EXPECT_EQ(t.parent(), nullptr);
    EXPECT_EQ(t.position(), glm::vec3(0));
    EXPECT_TRUE(bitwise_equal(t.rotation(), kIdentity));
    EXPECT_EQ(t.local_scale(), glm::vec3(1));
    // Exact equality holds because nothing has been set yet, so no rounding is involved.
    EXPECT_EQ(t.local_to_world_matrix(), glm::mat4(1.0f));
    t.set_euler_angles({0, -0.5f, 0});
    EXPECT_TRUE(euler_near(t.euler_angles(), {0, 359.5f, 0}));
    EXPECT_TRUE(euler_near(t.local_euler_angles(), {0, 359.5f, 0}));
}

// Parent at (10,0,0), turned 90 about y, scaled (2,3,4); child under it.
struct Rig {
    Transform parent, child;
    explicit Rig(glm::vec3 parent_scale) {
        parent.set_position({10, 0, 0});
        parent.set_rotation(about(kUp, 90));
        parent.set_local_scale(parent_scale);
        // Linked without keeping world values; the local setters that follow then define the child
        // entirely relative to the parent.
        child.set_parent(&parent, false);
        child.set_local_position({1, 1, 1});
        child.set_local_rotation(about(kUp, 90));  // world: half turn, faces -z
    }
};

TEST(Transform, WorldValuesWalkTheChain) {
    Rig rig({2, 3, 4});
    // Local (1,1,1) scaled to (2,3,4), turned to (4,3,-2), moved by (10,0,0).
    EXPECT_TRUE(near(rig.child.position(), {14, 3, -2}));
    EXPECT_TRUE(same_rotation(rig.child.rotation(), about(kUp, 180)));
    EXPECT_TRUE(near(rig.child.forward(), {0, 0, -1}));
    EXPECT_TRUE(near(rig.child.right(), {-1, 0, 0}));
    EXPECT_TRUE(near(rig.child.up(), kUp));
    EXPECT_TRUE(euler_near(rig.child.euler_angles(), {0, 180, 0}));
    EXPECT_TRUE(euler_near(rig.child.local_euler_angles(), {0, 90, 0}));
    // Child x runs along parent z (scale 4), y along y (3), z along x (2).
    EXPECT_TRUE(near(rig.child.lossy_scale(), {4, 3, 2}));

    const glm::vec3 p{0.5f, -2, 3};
    // w = 1 makes the matrix apply its translation, as transform_point does.
    glm::vec4 by_matrix = rig.child.local_to_world_matrix() * glm::vec4(p, 1);
    EXPECT_TRUE(near(glm::vec3(by_matrix), rig.child.transform_point(p)));
    EXPECT_TRUE(near(rig.child.inverse_transform_point(rig.child.transform_point(p)), p));
    EXPECT_TRUE(near(rig.child.inverse_transform_vector(rig.child.transform_vector(p)), p));
    // Directions are turned but not scaled, so the length stays 1 under this uneven parent.
    EXPECT_TRUE(near(rig.child.transform_direction(kForward), {0, 0, -1}));
    EXPECT_TRUE(near(rig.child.inverse_transform_direction({0, 0, -1}), kForward));
    // Vectors are scaled but not moved: the child turns (0, 0, 1) to (1, 0, 0), the parent scales
    // that to (2, 0, 0) and turns it to (0, 0, -2).
    EXPECT_TRUE(near(rig.child.transform_vector(kForward), {0, 0, -2}));

    Transform mirrored;  // a negative scale keeps its sign
    mirrored.set_rotation(sw::euler_to_quat({10, 20, 30}));
    mirrored.set_local_scale({-2, 3, 1});
    EXPECT_TRUE(near(mirrored.lossy_scale(), {-2, 3, 1}));
}

TEST(Transform, TranslateSelfVersusWorld) {
    Transform t;
    t.set_rotation(about(kUp, 90));
    t.translate(kForward);  // own forward is world +x
    EXPECT_TRUE(near(t.position(), {1, 0, 0}));
    t.translate(kForward, Space::world);
    EXPECT_TRUE(near(t.position(), {1, 0, 1}));
    t.set_local_scale({5, 5, 5});  // own scale does not stretch the move
    // Own right is world -z after the yaw, so z goes from 1 back to 0. Applying the scale of 5
    // would have ended at -4.
    t.translate(kRight, Space::self);
    EXPECT_TRUE(near(t.position(), {1, 0, 0}));
}

TEST(Transform, TranslateUnderRotatedScaledParent) {
    struct Case {
        glm::vec3 parent_scale, v;
        Space space;
        glm::vec3 world_delta;
    };
    // Distances are in world units whatever the parent's scale. For {2, 3, 4} and a world move of
    // (1, 2, 3), undoing the parent's turn gives (-3, 2, 1), and dividing by the scale gives a
    // local change of (-1.5, 0.667, 0.25). The self rows just pass through the child's half turn,
    // which negates x and z.
    const Case cases[] = {
        {{2, 2, 2}, {0, 0, 1}, Space::self, {0, 0, -1}},  // child faces -z
        {{2, 2, 2}, {1, 0, 0}, Space::self, {-1, 0, 0}},
        {{2, 2, 2}, {0, 0, 1}, Space::world, {0, 0, 1}},
        {{2, 3, 4}, {1, 2, 3}, Space::self, {-1, 2, -3}},
        {{2, 3, 4}, {1, 2, 3}, Space::world, {1, 2, 3}},
        {{0.5f, -1, 2}, {1, 2, 3}, Space::world, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        Rig rig(c.parent_scale);
        glm::vec3 before = rig.child.position();
        glm::quat rotation = rig.child.rotation();
        rig.child.translate(c.v, c.space);
        EXPECT_TRUE(near(rig.child.position() - before, c.world_delta))
            << "scale " << str(c.parent_scale) << " v " << str(c.v);
        EXPECT_TRUE(same_rotation(rig.child.rotation(), rotation));
    }
}

TEST(Transform, RotateSelfVersusWorldOnTiltedObject) {
    // Pitched nose down; a yaw about its own up differs from a yaw about world up.
    Transform self_turn, world_turn, axis_turn;
    // All three now face -y with up along +z.
    for (Transform* t : {&self_turn, &world_turn, &axis_turn}) t->set_rotation(about(kRight, 90));
    self_turn.rotate({0, 90, 0});
    world_turn.rotate({0, 90, 0}, Space::world);
    // No space is given here; the comparison with self_turn below fixes self as the default for
    // this overload.
    axis_turn.rotate(kUp, 90.0f);
    EXPECT_TRUE(near(self_turn.forward(), {1, 0, 0}));
    EXPECT_TRUE(near(world_turn.forward(), {0, -1, 0}));
    EXPECT_TRUE(near(world_turn.up(), {1, 0, 0}));
    EXPECT_TRUE(same_rotation(axis_turn.rotation(), self_turn.rotation()));

    // Under a turned parent, world rotation still means world axes.
    Rig rig({2, 2, 2});
    // The axis is not unit length. about() normalizes it, so the checks below require rotate() to
    // do the same.
    glm::quat q = about({1, 1, 0}, 30);
    glm::quat before = rig.child.rotation();
    rig.child.rotate({1, 1, 0}, 30.0f, Space::world);
    // A world turn multiplies on the left of the old rotation, a self turn on the right. The old
    // value is read again between the two because the first turn changed it.
    EXPECT_TRUE(same_rotation(rig.child.rotation(), q * before));
    before = rig.child.rotation();
    rig.child.rotate({1, 1, 0}, 30.0f, Space::self);
    EXPECT_TRUE(same_rotation(rig.child.rotation(), before * q));
}

TEST(Transform, SetParentKeepWorld) {
    // Uniform, uneven and mirrored parents; the inverse has to undo scale and sign as well as the
    // turn.
    const glm::vec3 scales[] = {{2, 2, 2}, {2, 3, 4}, {-1, 1, 0.5f}};
    for (glm::vec3 s : scales) {
        Transform parent, child;
        parent.set_position({5, 5, 5});
        parent.set_euler_angles({0, 90, 45});
        parent.set_local_scale(s);
        child.set_position({1, 2, 3});
        child.set_euler_angles({10, 20, 30});
        const glm::quat rotation = child.rotation();

        child.set_parent(&parent, true);
        EXPECT_EQ(child.parent(), &parent);
        EXPECT_TRUE(near(child.position(), {1, 2, 3})) << str(s);
        EXPECT_TRUE(same_rotation(child.rotation(), rotation)) << str(s);
        // Guards against a false pass: the local position must really have been recomputed for the
        // new parent.
        EXPECT_FALSE(near(child.local_position(), {1, 2, 3}));

        // Without a parent, local and world values coincide, so the local getters should now show
        // the original pose.
        child.set_parent(nullptr, true);
        EXPECT_TRUE(near(child.local_position(), {1, 2, 3})) << str(s);
        EXPECT_TRUE(same_rotation(child.local_rotation(), rotation)) << str(s);
    }

    // Without keep_world the local values stay and the world ones move.
    Transform parent, child;
    parent.set_position({5, 0, 0});
    child.set_local_position({1, 0, 0});
    child.set_parent(&parent, false);
    EXPECT_TRUE(near(child.local_position(), {1, 0, 0}));
    EXPECT_TRUE(near(child.position(), {6, 0, 0}));
}

TEST(Transform, SetParentRefusesLoops) {
    sw::log::set_quiet(true);
    Transform a, b, c;
    b.set_parent(&a, false);
    c.set_parent(&b, false);
    // Quiet mode still counts lines, so the difference from this mark shows how many the refused
    // calls logged.
    std::size_t mark = sw::log::line_count();
    // c already hangs below a through b, so accepting this would close a ring and a walk up the
    // parents would not end. The next call is the shortest such ring.
    a.set_parent(&c, true);
    a.set_parent(&a, false);
    EXPECT_EQ(a.parent(), nullptr);
    EXPECT_EQ(sw::log::lines_since(mark).size(), 2u);
    a.set_position({1, 2, 3});
    EXPECT_TRUE(near(c.position(), {1, 2, 3}));  // the chain still ends
}

TEST(Transform, BadValuesAreIgnoredWithAWarning) {
    sw::log::set_quiet(true);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    Transform t;
    t.set_position({1, 2, 3});
    t.set_rotation(about(kUp, 30));
    // Taken after the valid setup calls, so that the ten rejected calls below account for the
    // whole count. A setter that passes bad input on to another must not log twice.
    std::size_t mark = sw::log::line_count();
    t.set_position({nan, 0, 0});
    t.set_local_position({0, inf, 0});
    // A zero quaternion is finite but cannot be normalized into a rotation; the zero axis further
    // down fails in the same way.
    t.set_rotation(glm::quat(0, 0, 0, 0));
    t.set_local_rotation(glm::quat(nan, 0, 0, 0));
    t.set_euler_angles({0, nan, 0});
    t.set_local_scale({inf, 1, 1});
    t.translate({nan, 0, 0});
    t.rotate(glm::vec3(0), 45.0f);
    t.rotate(kUp, inf);
    t.look_at({nan, 0, 0});
    EXPECT_EQ(sw::log::lines_since(mark).size(), 10u);
    // Rejected calls must leave the earlier state whole, with no component half written.
    EXPECT_TRUE(near(t.position(), {1, 2, 3}));
    EXPECT_TRUE(same_rotation(t.rotation(), about(kUp, 30)));
    EXPECT_EQ(t.local_scale(), glm::vec3(1));
    EXPECT_EQ(sw::quat_to_euler(glm::quat(nan, 0, 0, 0)), glm::vec3(0));

    // A flattened parent: world values stay finite.
    Transform flat, child;
    // A y scale of 0 has no inverse. Plain division would store infinity locally, and infinity
    // times 0 is NaN in world space. The world y can be nothing but 0 under this parent, while x
    // and z are still reached.
    flat.set_local_scale({1, 0, 1});
    child.set_parent(&flat, false);
    child.set_position({1, 2, 3});
    glm::vec3 local = child.local_position();
    EXPECT_TRUE(std::isfinite(local.x) && std::isfinite(local.y) && std::isfinite(local.z));
    EXPECT_TRUE(near(child.position(), {1, 0, 3}));
}

}  // namespace
