// The telehandler's boom, inner section and carriage on a bare rig, one
// physics step a frame.
#include "machines/TelehandlerForkliftController.hpp"

#include <gtest/gtest.h>

#include "platform/core/input.hpp"
#include "platform/core/log.hpp"
#include "platform/core/transform.hpp"
#include "platform/core/world.hpp"
#include "register_types_once.hpp"

namespace {

using sw::game::TelehandlerForkliftController;

constexpr double kStep = 1.0 / 50.0;
// At 50 steps a second these come to 0.24 degrees and 0.016 m. They must match ArrowSpeed and
// Arrow2SpeedForward as make() sets them.
constexpr float kD = 12.0f * static_cast<float>(kStep);  // degrees a step
constexpr float kE = 0.8f * static_cast<float>(kStep);   // metres a step

class TelehandlerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test_support::register_types_once();
        sw::log::set_quiet(true);
        sw::input().clear();
    }
    void TearDown() override { sw::input().clear(); }

    // The carriage's local x angle as the scene places it.
    void make(float carriage_x = 0.0f, float boom_x = 0.0f) {
        // Each call adds a new rig and points the members at it. Rigs from earlier calls stay in
        // the world and keep stepping, but the tests read only the newest.
        machine = &w.create_object("Machine");
        boom = &w.create_object("Boom", machine);
        inner = &w.create_object("Inner", boom);
        carriage = &w.create_object("Carriage", inner);
        boom->transform().set_local_euler_angles({boom_x, 0, 0});
        inner->transform().set_local_position({0, 0, 4});
        carriage->transform().set_local_euler_angles({carriage_x, 0, 0});
        c = sw::add_registered<TelehandlerForkliftController>(*machine);
        c->Arrow1 = boom;
        c->Arrow2 = inner;
        c->detail1 = carriage;
        // Raising goes toward the smaller number: -50 is the raised end of the boom and 15 the
        // lowered one.
        c->maxAngleArr = -50;
        c->minAngleArr = 15;
        c->maxAngleDet = 90;
        c->minAngleDet = -20;
        c->ArrowSpeed = 12;
        c->Arrow2SpeedForward = 0.8f;
        c->forwardPos = {0, 0, 6};
        c->rearPos = {0, 0, 4};
        w.run_frame(0.0);  // creation: the carriage's angles are read
    }
    void run(int steps) {
        for (int i = 0; i < steps; ++i) w.run_frame(kStep);
    }
    // The boom's pitch, signed.
    float boom_x() const { return sw::delta_angle(0.0f, boom->transform().local_euler_angles().x); }
    float carriage_x() const {
        return sw::delta_angle(0.0f, carriage->transform().local_euler_angles().x);
    }

    sw::World w;
    sw::SceneObject *machine = nullptr, *boom = nullptr, *inner = nullptr, *carriage = nullptr;
    TelehandlerForkliftController* c = nullptr;
};

TEST_F(TelehandlerTest, RaiseAndLowerTogetherTurnBothWaysAndTheCarriageGainsThenLoses) {
    make(0.0f, 5.0f);
    c->pointerdown1();
    c->pointerdown2();
    // Within the one step the boom goes from 5 to 4.76 and back to 5, while the carriage goes from
    // 0 to 0.24 and back to 0.
    run(1);
    EXPECT_NEAR(boom_x(), 5.0f, 1e-3f) << "toward -50 by d, then toward 15 by d";
    EXPECT_NEAR(c->startRotDet.x, 0.0f, 1e-4f) << "gained d, above 0, lost d";
    c->pointerUp2();
    run(1);
    EXPECT_NEAR(boom_x(), 5.0f - kD, 1e-3f);
    EXPECT_NEAR(c->startRotDet.x, kD, 1e-4f);
}

TEST_F(TelehandlerTest, HoldingLowerEndsTheCarriageJustBelowZeroAndThenLeavesIt) {
    make(1.0f);
    c->pointerdown2();
    // Each step takes 0.24 off while the carriage is above zero: 1, 0.76, 0.52, 0.28, 0.04, -0.20.
    // There it stops, without being set to 0. The boom needs 63 steps for its 15 degrees, fewer
    // than the 70 run in all.
    run(10);
    EXPECT_LT(c->startRotDet.x, 0.0f);
    EXPECT_GT(c->startRotDet.x, -kD);
    const float settled = c->startRotDet.x;
    run(60);
    EXPECT_FLOAT_EQ(c->startRotDet.x, settled);
    EXPECT_NEAR(carriage_x(), settled, 1e-3f);
    EXPECT_NEAR(boom_x(), 15.0f, 1e-3f) << "the boom lands on its lowered angle";
}

// The decided bound: raising adds what the boom really turned, so the forks
// keep level, and nothing once the boom stands at its raised angle.
TEST_F(TelehandlerTest, RaisingAddsOnlyWhatTheBoomTurned) {
    struct Case {
        float boom_start;
        float want_gain;
    };
    // The second row leaves the boom 0.12 degrees before -50, half a step, and the carriage gains
    // just that. The third starts at the end and gains nothing.
    const Case cases[] = {{0.0f, kD}, {-50.0f + kD / 2.0f, kD / 2.0f}, {-50.0f, 0.0f}};
    for (const Case& k : cases) {
        make(0.0f, k.boom_start);
        c->pointerdown1();
        run(1);
        EXPECT_NEAR(c->startRotDet.x, k.want_gain, 1e-3f) << "boom from " << k.boom_start;
        const float level = boom_x() + carriage_x();
        // From 0 the boom turns 48.24 degrees in 201 steps, still short of -50; the other two rows
        // spend these steps standing at the end.
        run(200);
        EXPECT_NEAR(boom_x() + carriage_x(), level, 1e-2f) << "the forks keep their pitch";
    }
}

TEST_F(TelehandlerTest, TiltKeysStopAtTheirBoundsAndDoNothingExactlyThere) {
    struct Case {
        const char* key;
        float start;
        float want;
    };
    // The bound is tested before the step and the result is not clamped: from -19.9 the Home key
    // still takes a full step to -20.14, while at exactly -20 it does nothing.
    const Case cases[] = {
        {"Home", -20.0f, -20.0f},       // exactly at minAngleDet
        {"End", 90.0f, 90.0f},          // exactly at maxAngleDet
        {"Home", 0.0f, -kD},            // one step down
        {"End", 0.0f, kD},              // one step up
        {"Home", -19.9f, -19.9f - kD},  // passes its bound by less than d
    };
    for (const Case& k : cases) {
        make(k.start);
        sw::input().set_key(k.key, true);
        // This fixture sets no input hook on the world, so the input frame is advanced by hand.
        sw::input().new_frame();  // the input stage: held from the next step on
        const float before = c->startRotDet.x;
        run(1);
        sw::input().set_key(k.key, false);
        sw::input().new_frame();
        EXPECT_NEAR(before, k.start, 1e-3f) << k.key << " from " << k.start;
        EXPECT_NEAR(c->startRotDet.x, k.want, 1e-3f) << k.key << " from " << k.start;
    }
}

TEST_F(TelehandlerTest, ACarriageJustUnderLevelIsReadSignedAndLoweringLeavesIt) {
    make(-0.5f);
    EXPECT_NEAR(carriage->transform().local_euler_angles().x, 359.5f, 1e-3f);
    EXPECT_NEAR(c->startRotDet.x, -0.5f, 1e-3f) << "not 359.5: no full turn down to 0";
    c->pointerdown2();
    // Read as 359.5, the angle would count as above zero and lose 12 degrees in these 50 steps.
    run(50);
    EXPECT_NEAR(c->startRotDet.x, -0.5f, 1e-3f);
    EXPECT_NEAR(carriage_x(), -0.5f, 1e-3f);
}

TEST_F(TelehandlerTest, ExtendAndRetractTogetherMoveOutThenBackInOneStep) {
    struct Case {
        float start_z;
        float want_z;
    };
    // The rows also fix the order. From 5.992 the section goes out to 6, is held there and comes
    // back to 5.984; retracting first would end at 5.992. From 4, retracting first would end at
    // 4.016.
    const Case cases[] = {
        {4.0f, 4.0f},                   // out by e, back by e
        {5.0f, 5.0f},                   // in the middle: the same
        {6.0f - kE / 2.0f, 6.0f - kE},  // lands on forwardPos, then back by e
    };
    make();
    c->Pointerdown3();
    c->Pointerdown4();
    for (const Case& k : cases) {
        inner->transform().set_local_position({0, 0, k.start_z});
        run(1);
        EXPECT_NEAR(inner->transform().local_position().z, k.want_z, 1e-5f) << k.start_z;
    }
    c->Pointerup4();
    inner->transform().set_local_position({0, 0, 4});
    run(200);
    EXPECT_EQ(inner->transform().local_position(), glm::vec3(0, 0, 6)) << "lands exactly";
}

TEST_F(TelehandlerTest, WithNothingHeldTheCarriageIsWrittenBackEveryStep) {
    make(10.0f);
    // A turn made from outside does not last: the whole rotation is written from startRotDet, so
    // the 20 degrees about y go as well.
    carriage->transform().set_local_euler_angles({40, 20, 0});
    run(1);
    EXPECT_NEAR(carriage_x(), 10.0f, 1e-3f);
    EXPECT_NEAR(carriage->transform().local_euler_angles().y, 0.0f, 1e-3f);
}

TEST_F(TelehandlerTest, AMissingCarriageIsLoggedAndNothingElseBreaks) {
    sw::log::set_quiet(true);
    const std::size_t from = sw::log::line_count();
    make();
    // The carriage is taken away after the creation frame has read its angles, so the error arises
    // in the stepping. Two steps log two errors: a failed step does not keep the next from
    // running.
    c->detail1 = nullptr;
    c->pointerdown1();
    run(2);
    int errors = 0;
    for (auto& l : sw::log::lines_since(from))
        errors += l.find("TelehandlerForkliftController.fixed_update") != std::string::npos;
    EXPECT_EQ(errors, 2);
}

}  // namespace
