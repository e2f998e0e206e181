// The level countdown: its text and colour, one cycle per frame, and the
// level model's set-up of timed and untimed levels.
#include "levelplay/TimerScript.hpp"

#include <gtest/gtest.h>

#include <string>

#include "levelplay/gameplay_stage.hpp"

namespace {

using namespace levelplay_test;
using sw::game::TimerScript;

const sw::Color kWhite{1, 1, 1, 1};
const sw::Color kRed{1, 0, 0, 1};

struct TextCase {
    float seconds;
    const char* text;
};

TEST(TimerScriptText, MinutesAndRoundedSeconds) {
    const TextCase cases[] = {
        {125.0f, "Time Left: 02:05"},
        {600.0f, "Time Left: 10:00"},
        {1200.0f, "Time Left: 20:00"},
        // The remainder is rounded, not truncated: 59.5 and up shows as 60.
        {59.6f, "Time Left: 00:60"},
        {119.7f, "Time Left: 01:60"},
        {59.5f, "Time Left: 00:60"},
        {59.4f, "Time Left: 00:59"},
        {9.4f, "Time Left: 00:09"},
        {10.0f, "Time Left: 00:10"},
        {0.5f, "Time Left: 00:01"},  // halves away from zero
        {0.0f, "Time Left: 00:00"},
        // Minutes are never cut to two digits.
        {6000.0f, "Time Left: 100:00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TimerScript::time_left_text(c.seconds), c.text) << c.seconds << " s";
}

class TimerScriptTest : public ::testing::Test {
  protected:
    void SetUp() override { reset_process_state(); }
};

// A bare timer on an active object, as a timed level leaves it.
struct LoneTimer {
    sw::World w;
    TimerScript* timer = nullptr;
    sw::Text* text = nullptr;
    explicit LoneTimer(float seconds) {
        auto& o = w.create_object("Timer");
        timer = sw::add_registered<TimerScript>(o);
        text = sw::add_registered<sw::Text>(w.create_object("TimerText"));
        timer->timerText = text;
        timer->time = seconds;
    }
};

TEST_F(TimerScriptTest, CountsOneFrameOfGameTimePerFrameAndWritesTheText) {
    LoneTimer t(125.0f);
    t.w.run_frame(kFrame);  // first frame: the first cycle subtracts, then waits
    EXPECT_NEAR(t.timer->time, 125.0f - kFrame, 1e-4);
    EXPECT_EQ(t.text->text(), "");  // nothing written until a cycle completes
    for (int i = 0; i < 59; ++i) t.w.run_frame(kFrame);
    EXPECT_NEAR(t.timer->time, 124.0f, 1e-3);
    EXPECT_EQ(t.text->text(), "Time Left: 02:04");
    EXPECT_EQ(t.text->color, kWhite);
    // Exactly one cycle runs at a time.
    EXPECT_EQ(t.timer->routine_count(), 1u);
}

TEST_F(TimerScriptTest, TurnsRedBelowTenSecondsAndStaysRedAfterMoreTime) {
    LoneTimer t(100.0f);
    t.w.run_frame(kFrame);
    // The cycle now waiting writes the time as it finds it, then the next
    // cycle takes off a frame.
    t.timer->time = 10.0f;
    t.w.run_frame(kFrame);
    EXPECT_EQ(t.text->text(), "Time Left: 00:10");
    EXPECT_EQ(t.text->color, kWhite) << "exactly 10 s is not red";
    t.w.run_frame(kFrame);
    EXPECT_EQ(t.text->color, kRed);
    t.timer->time = 300.0f;  // extra time leaves the colour alone
    t.w.run_frame(kFrame);
    EXPECT_EQ(t.text->text(), "Time Left: 05:00");
    EXPECT_EQ(t.text->color, kRed);
}

TEST_F(TimerScriptTest, WritesNineSecondsInRed) {
    LoneTimer t(100.0f);
    t.w.run_frame(kFrame);
    t.timer->time = 9.4f;
    t.w.run_frame(kFrame);
    EXPECT_EQ(t.text->text(), "Time Left: 00:09");
    EXPECT_EQ(t.text->color, kRed);
}

TEST_F(TimerScriptTest, StopTimerEndsTheCountdown) {
    LoneTimer t(100.0f);
    t.w.run_frame(kFrame);
    t.timer->stopTimer = true;
    t.w.run_frame(kFrame);  // the running cycle completes and starts the next, which ends
    float frozen = t.timer->time;
    for (int i = 0; i < 30; ++i) t.w.run_frame(kFrame);
    EXPECT_EQ(t.timer->time, frozen);
    EXPECT_EQ(t.timer->routine_count(), 0u);
}

TEST_F(TimerScriptTest, FreezesWithGameTime) {
    LoneTimer t(100.0f);
    t.w.run_frame(kFrame);
    sw::set_time_scale(0.0f);
    float before = t.timer->time;
    for (int i = 0; i < 30; ++i) t.w.run_frame(kFrame);
    EXPECT_EQ(t.timer->time, before);
    sw::set_time_scale(1.0f);
}

class LevelCountdownTest : public ::testing::Test {
  protected:
    void SetUp() override {
        reset_process_state();
        ModeSelection::select_mode(GameMode::road);
    }
};

TEST_F(LevelCountdownTest, TimedLevelShowsTheBarAndCountsFromItsTime) {
    Stage s;
    s.time_bar->set_active(false);
    auto* model = s.add_level<sw::game::LevelModel_HandlerRoad>(
        LevelMode::road, {.objective = "go", .timed = true, .time = 90.0f});
    TimerScript& timer = *model->timerScript;
    timer.stopTimer = timer.stopSpinner = true;
    s.frames(2);  // spawn, then the level's first frame
    EXPECT_TRUE(timer.object().active_self());
    EXPECT_TRUE(s.time_bar->active_self());
    EXPECT_FALSE(timer.stopTimer);
    EXPECT_FALSE(timer.stopSpinner);
    EXPECT_EQ(timer.timerText.get(), s.timer_text);
    s.start_play();
    EXPECT_NEAR(timer.time, 90.0f, 0.05f) << "held until play";
    s.frames(60);
    EXPECT_NEAR(timer.time, 89.0f, 0.05f);
    EXPECT_EQ(s.timer_text->text(), "Time Left: 01:29");
    EXPECT_EQ(timer.routine_count(), 1u);
}

TEST_F(LevelCountdownTest, ActiveTimerIsNeverStartedTwice) {
    Stage s;
    auto* model = s.add_level<sw::game::LevelModel_HandlerRoad>(LevelMode::road,
                                                                {.timed = true, .time = 90.0f});
    TimerScript& timer = *model->timerScript;
    timer.object().set_active(true);  // scene data left the timer shown
    s.frames(2);
    // Shown again, and hidden and shown: still the one countdown.
    timer.object().set_active(true);
    s.frames(1);
    EXPECT_EQ(timer.routine_count(), 1u);
    s.start_play();
    float before = timer.time;
    s.frames(60);
    EXPECT_NEAR(before - timer.time, 1.0f, 1e-3) << "one frame's time per frame";
}

TEST_F(LevelCountdownTest, UntimedLevelHidesTheBarAndNeverCounts) {
    Stage s;
    auto* model = s.add_level<sw::game::LevelModel_HandlerRoad>(LevelMode::road,
                                                                {.timed = false, .time = 45.0f});
    TimerScript& timer = *model->timerScript;
    timer.object().set_active(true);  // even a timer scene data left shown
    s.frames(2);
    EXPECT_FALSE(timer.object().active_self());
    EXPECT_FALSE(s.time_bar->active_self());
    EXPECT_TRUE(timer.stopTimer);
    EXPECT_TRUE(timer.stopSpinner);
    s.frames(600);
    EXPECT_EQ(timer.time, 45.0f);
    EXPECT_EQ(timer.routine_count(), 0u);
    EXPECT_EQ(s.timer_text->text(), "");
}

TEST_F(LevelCountdownTest, ParkingLevelRunsOnLevelStartBeforeItsSetUp) {
    ModeSelection::select_mode(GameMode::parking);
    Stage s;
    auto* model = s.add_level<sw::game::LevelModel_Handler>(LevelMode::parking,
                                                            {.timed = true, .time = 30.0f});
    float seen = -1.0f;
    model->OnLevelStart.add([&] { seen = model->timerScript->time; });
    s.frames(2);
    EXPECT_EQ(seen, 1200.0f) << "OnLevelStart runs before the timer gets its time";
    EXPECT_NEAR(model->timerScript->time, 30.0f, 0.05f);
}

}  // namespace
