// The forklift's two-stage lift on a bare rig: the forks and the mast stage
// under a machine that may stand anywhere, stepped one physics step a frame.
#include "machines/ForkController.hpp"

#include <gtest/gtest.h>

#include <string>

#include "platform/core/input.hpp"
#include "platform/core/log.hpp"
#include "platform/core/transform.hpp"
#include "platform/core/world.hpp"
#include "register_types_once.hpp"

namespace {

using sw::game::ForkController;

constexpr double kStep = 1.0 / 50.0;
constexpr float kSpeed = 0.5f;
// 0.5 * 0.02 = 0.01, at least a hundred times the tolerances it is checked with (1e-4 and 1e-5),
// so a part one step past a limit can't pass for one resting on it.
constexpr float kS = kSpeed * static_cast<float>(kStep);  // one step's travel

// Forks and stage are siblings under the machine, so moving one never carries the other: if both
// rise in a step, the controller moved both. The limits are world heights, which is why the tests
// set and read world y throughout.
class ForkControllerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test_support::register_types_once();
        sw::log::set_quiet(true);
        sw::input().clear();
        machine = &w.create_object("Machine");
        fork = &w.create_object("Forks", machine);
        mast = &w.create_object("Stage", machine);
        // Both parts start exactly on their floors, the same 0.1 and 0.2 as minY.y and minYmast.y
        // below, so a step without input has nothing to clamp.
        set_y(*fork, 0.1f);
        set_y(*mast, 0.2f);
        c = sw::add_registered<ForkController>(*machine);
        c->fork = fork;
        c->mast = mast;
        c->speedTranslate = kSpeed;
        c->minY = {0, 0.1f, 0};
        c->maxY = {0, 3.3f, 0};
        c->minYmast = {0, 0.2f, 0};
        c->maxYmast = {0, 1.6f, 0};
        // Taken last, so that the log counts leave out whatever the setup itself wrote.
        from = sw::log::line_count();
    }
    void TearDown() override { sw::input().clear(); }

    // Writes the world position, keeping world x and z. Under a tilted machine this changes more
    // than the local y.
    static void set_y(sw::SceneObject& o, float y) {
        glm::vec3 p = o.transform().position();
        o.transform().set_position({p.x, y, p.z});
    }
    // As the input stage sees it: held from the next physics step on.
    static void hold(const char* key, bool on) {
        sw::input().set_key(key, on);
        sw::input().new_frame();
    }
    static float y(const sw::SceneObject& o) { return o.transform().position().y; }
    void run(int steps) {
        for (int i = 0; i < steps; ++i) w.run_frame(kStep);
    }
    // Counts whole-line matches only, so a longer line that merely contains "Up" isn't counted.
    int logged(const std::string& line) const {
        int n = 0;
        for (auto& l : sw::log::lines_since(from)) n += l == line;
        return n;
    }

    sw::World w;
    sw::SceneObject* machine = nullptr;
    sw::SceneObject* fork = nullptr;
    sw::SceneObject* mast = nullptr;
    ForkController* c = nullptr;
    std::size_t from = 0;
};

TEST_F(ForkControllerTest, ForksExactlyAtTheMastsTopLiftAlone) {
    set_y(*fork, 1.6f);
    c->pointerdown1();
    // Coupling is decided from the height before the move. This step sees 1.6, which is not above
    // 1.6, and leaves the forks at 1.61; the next sees 1.61 and takes the mast from 0.2 to 0.21.
    run(1);
    EXPECT_FALSE(c->mast_coupled()) << "not strictly above";
    EXPECT_NEAR(y(*fork), 1.6f + kS, 1e-5f);
    EXPECT_FLOAT_EQ(y(*mast), 0.2f);
    run(1);
    EXPECT_TRUE(c->mast_coupled());
    EXPECT_NEAR(y(*mast), 0.2f + kS, 1e-5f) << "coupled from the next step";
}

TEST_F(ForkControllerTest, LiftingFromTheBottomRaisesTheForksAloneThenBothThenTheForks) {
    c->pointerdown1();
    // Negative means not recorded yet; the mast never gets that low here, so only the first step
    // that starts with the forks above 1.6 fills it in.
    float mast_when_forks_passed = -1.0f;
    bool mast_moved_early = false;
    // 400 steps are 4.0 of travel. The forks need about 150 to reach the mast's top and about 320
    // to reach 3.3, and the mast needs about 140 once coupled, so both spend the last steps at
    // their ceilings.
    for (int i = 0; i < 400; ++i) {
        const float before = y(*fork);
        run(1);
        if (before <= 1.6f && y(*mast) != 0.2f) mast_moved_early = true;
        if (before > 1.6f && mast_when_forks_passed < 0.0f) mast_when_forks_passed = y(*mast);
    }
    EXPECT_FALSE(mast_moved_early) << "the forks rise alone up to the mast's top";
    EXPECT_GT(mast_when_forks_passed, 0.2f) << "then the mast goes with them";
    // At the ceilings: each part one step above, put back at the next step.
    EXPECT_NEAR(y(*fork), 3.3f + kS, 1e-4f);
    EXPECT_NEAR(y(*mast), 1.6f + kS, 1e-4f);
    // One line for each step with lift held, including those where the ceiling lets the forks gain
    // nothing.
    EXPECT_EQ(logged("Up"), 400);
}

TEST_F(ForkControllerTest, HoldingLiftAtTheCeilingGoesOneStepOverAndBackEachStep) {
    set_y(*fork, 3.3f);
    c->pointerdown1();
    // The clamp comes before the move within a step: from 3.31 the forks are put back to 3.3 and
    // then lifted to 3.31 again. Clamping after the move would show 3.3 here.
    for (int i = 0; i < 5; ++i) {
        run(1);
        EXPECT_NEAR(y(*fork), 3.3f + kS, 1e-5f) << "step " << i;
    }
    c->pointerup1();
    run(1);
    EXPECT_FLOAT_EQ(y(*fork), 3.3f) << "let go: the clamp leaves it on the limit";
}

TEST_F(ForkControllerTest, LoweringFromTheTopTakesTheMastDownOnlyWhileTheForksAreAboveIt) {
    set_y(*fork, 3.3f);
    set_y(*mast, 1.6f);
    c->pointerdown2();
    for (int i = 0; i < 400; ++i) {
        const float before = y(*fork), mast_before = y(*mast);
        run(1);
        if (before <= 1.6f && mast_before > 0.2f) {
            EXPECT_EQ(y(*mast), mast_before) << "the mast stays once the forks are at its top";
        }
    }
    // The floor works like the ceiling: the 3.2 down takes about 320 of the 400 steps, and from
    // then on each step clamps to 0.1 and lowers to 0.09.
    EXPECT_NEAR(y(*fork), 0.1f - kS, 1e-4f);
    EXPECT_EQ(logged("down"), 400);
}

TEST_F(ForkControllerTest, LiftAndLowerTogetherCancelAndLogBoth) {
    // Forks above 1.6 keep the mast coupled, and both heights are well inside their limits, so the
    // result comes from the two moves cancelling and not from a clamp.
    set_y(*fork, 2.0f);
    set_y(*mast, 1.0f);
    c->pointerdown1();
    c->pointerdown2();
    run(3);
    EXPECT_NEAR(y(*fork), 2.0f, 1e-5f);
    EXPECT_NEAR(y(*mast), 1.0f, 1e-5f);
    EXPECT_EQ(logged("Up"), 3);
    EXPECT_EQ(logged("down"), 3);
}

// Wherever the machine stands and however it is turned, a clamp moves a
// part straight up or down in the world.
TEST_F(ForkControllerTest, ClampsKeepWorldXAndZ) {
    struct Case {
        glm::vec3 at;
        glm::vec3 euler;
        float fork_y, mast_y;  // world heights set before the step
        float want_fork, want_mast;
    };
    const Case cases[] = {
        {{5, 0, -3}, {0, 30, 0}, 0.05f, 0.1f, 0.1f, 0.2f},    // both under their floors
        {{-40, 2, 17}, {0, 200, 0}, 3.5f, 1.9f, 3.3f, 1.6f},  // both over their ceilings
        {{0, 0, 0}, {8, 45, 5}, 3.4f, 0.1f, 3.3f, 0.2f},      // on a slope
    };
    for (const Case& k : cases) {
        machine->transform().set_position(k.at);
        machine->transform().set_euler_angles(k.euler);
        // Put back for every case, because the last clamp may have left a sideways local offset
        // under a tilted machine. The world heights must be set after this and after the machine
        // is placed, as both change them.
        fork->transform().set_local_position({0.3f, 0, 1.0f});
        mast->transform().set_local_position({0, 0, 0.2f});
        set_y(*fork, k.fork_y);
        set_y(*mast, k.mast_y);
        // No control is held, so the step only clamps. On the slope, sliding the forks 0.1 down
        // their own tilted axis would shift them over 0.01 sideways, far outside the 1e-4 allowed.
        const glm::vec3 f = fork->transform().position(), m = mast->transform().position();
        run(1);
        const glm::vec3 f2 = fork->transform().position(), m2 = mast->transform().position();
        EXPECT_NEAR(f2.x, f.x, 1e-4f);
        EXPECT_NEAR(f2.z, f.z, 1e-4f);
        EXPECT_NEAR(m2.x, m.x, 1e-4f);
        EXPECT_NEAR(m2.z, m.z, 1e-4f);
        EXPECT_NEAR(f2.y, k.want_fork, 1e-4f);
        EXPECT_NEAR(m2.y, k.want_mast, 1e-4f);
    }
}

TEST_F(ForkControllerTest, KeysLiftABareRig) {
    hold("R", true);
    run(2);
    EXPECT_GT(y(*fork), 0.1f);
    hold("R", false);
    // R has to be let go first, or the two would cancel. Four steps down more than undo the two
    // up, so the forks end in the floor's cycle at 0.09.
    hold("F", true);
    run(4);
    EXPECT_NEAR(y(*fork), 0.1f - kS, 1e-5f);
}

TEST_F(ForkControllerTest, AMissingForkStopsTheStepWithALogLine) {
    c->fork = nullptr;
    c->pointerdown1();
    run(2);
    // Two errors for two steps: the controller is tried again after failing. The lower-case "fork"
    // can't match the class name in the same line, so the message must name the missing field.
    int errors = 0;
    for (auto& l : sw::log::lines_since(from))
        errors += l.find("ERROR /Machine ForkController.fixed_update") != std::string::npos &&
                  l.find("fork") != std::string::npos;
    EXPECT_EQ(errors, 2);
    EXPECT_FLOAT_EQ(y(*mast), 0.2f);
}

}  // namespace
