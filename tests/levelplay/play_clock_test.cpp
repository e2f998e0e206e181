// Only play counts: when a level's countdown runs and when it holds, no
// failure before play, the time-out offer (its label, its hold on the HUD,
// once an attempt, No thanks), the failed screen's first moment, the
// complete screen's video reward once and the intro's one Skip.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "levelplay/TimerScript.hpp"
#include "levelplay/gameplay_stage.hpp"
#include "platform/services/ads.hpp"

namespace {

using namespace levelplay_test;
using sw::game::LevelModel_HandlerRoad;
using sw::game::TimerScript;

// The ad service and the settings are process-wide, so state left by one test would reach the
// next. Ads are reset on both sides of a test for that reason, and road mode is chosen because the
// levels built here are road levels.
class PlayClockTest : public ::testing::Test {
  protected:
    void SetUp() override { fresh(); }
    void TearDown() override { sw::ads().reset(); }
    // Static and separate from SetUp so that the table-driven tests can call it again for each
    // row. It has to run before the row's Stage is built, as the stage is then set up on clean
    // settings and the right mode.
    static void fresh() {
        reset_process_state();
        sw::ads().reset();
        ModeSelection::select_mode(GameMode::road);
    }
    // Adds a road level to the stage and hands back its countdown. The setup must have `timed` on,
    // since the level's timer pointer is dereferenced unchecked, and the reference is good only
    // while the stage lives.
    static TimerScript& timed_level(Stage& s, const LevelSetup& setup) {
        return *s.add_level<LevelModel_HandlerRoad>(LevelMode::road, setup)->timerScript;
    }
    static int coins() { return sw::settings().get_int("TotalCoinsEarned", 0); }
};

TEST_F(PlayClockTest, TheCountdownRunsOnlyInPlay) {
    struct Case {
        const char* what;
        bool cutscene;
        std::function<void(Stage&)> to;  // from a level that has just come up
        bool counts;
    };
    // Each row brings a new level to one moment and says whether the clock should run there. The
    // cutscene starts about 3 s in and lasts 8 s, so stopping at 4 s lands inside it; without a
    // cutscene, 3.5 s finds the objective open.
    const Case cases[] = {
        {"loading screen", false, [](Stage& s) { s.frames(2); }, false},
        {"cutscene", true, [](Stage& s) { s.until(4.0); }, false},
        {"objective up", false, [](Stage& s) { s.until(3.5); }, false},
        {"in play", false, [](Stage& s) { s.start_play(); }, true},
        {"pause screen", false,
         [](Stage& s) {
             s.start_play();
             s.gs->pauseGameDialoug();  // this stage's pause screen leaves time running
         },
         false},
        {"time-out offer", false,
         [](Stage& s) {
             s.start_play();
             s.rewarded_ad->set_active(true);
         },
         false},
        {"advert", false,
         [](Stage& s) {
             s.start_play();
             sw::ads().set_visible(true);
             sw::ads().show_rewarded(nullptr);
             // An ASSERT inside a lambda leaves only the lambda: the row is marked failed, but the
             // measuring below still runs.
             ASSERT_TRUE(sw::ads().advert_up());
         },
         false},
        {"decided", false,
         [](Stage& s) {
             s.start_play();
             s.gs->LevelCompleteEvent(5.0f);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        Stage s;
        TimerScript& timer = timed_level(
            s, {.cutscene = c.cutscene, .cutscene_duration = 8.0f, .timed = true, .time = 90.0f});
        c.to(s);
        // Read after the row's steps, so time spent reaching the state is not counted, only the 30
        // frames that follow.
        const float before = timer.time;
        s.frames(30);
        // Thirty frames at 60 a second take 0.5 s off a running clock, give or take float
        // rounding. A held clock must not be touched at all, hence the exact comparison.
        if (c.counts)
            EXPECT_NEAR(before - timer.time, 0.5f, 1e-3);
        else
            EXPECT_EQ(timer.time, before);
        // A null hold means nothing stops the clock, so the controller's own answer has to agree
        // with what was measured.
        EXPECT_EQ(s.gs->countdown_hold() == nullptr, c.counts);
    }
}

TEST_F(PlayClockTest, NothingFailsWhileTheObjectiveIsUp) {
    using Entry = std::function<void(GameplayScript_Handler&)>;
    // The four ways into failure are tried one by one, the direct call to the failed screen
    // included, because each must refuse by itself before play.
    const Entry entries[] = {
        [](GameplayScript_Handler& g) { g.LevelFailedBecause("You touched a barrier!"); },
        [](GameplayScript_Handler& g) { g.levelFail_CompleteStatusEvent(false); },
        [](GameplayScript_Handler& g) { g.LevelFailedEvent(0.5f); },
        [](GameplayScript_Handler& g) { g.levelFailedDialoug(); },
    };
    for (const Entry& fail : entries) {
        fresh();
        Stage s;
        // With 0.2 s on the clock, the 200 frames below (over 3 s) would run it out many times if
        // it counted while the objective is up.
        timed_level(s, {.timed = true, .time = 0.2f});
        s.until(3.5);
        ASSERT_TRUE(s.dialog->active_self());
        fail(*s.gs);
        s.frames(200);
        EXPECT_EQ(s.gs->outcome(), GameplayScript_Handler::Outcome::open);
        EXPECT_FALSE(s.failed->active_self());
        EXPECT_FALSE(s.rewarded_ad->active_self()) << "no time-out before play either";
        EXPECT_TRUE(s.dialog->active_self());
        // Once it is closed the same failure holds, with its own reason.
        s.start_play();
        s.gs->LevelFailedEvent(0.0f);
        s.frames(2);
        EXPECT_TRUE(s.failed->active_self());
    }
}

// The offer's HUD: a button of its own under `hud`, and one already off.
struct HudStage : Stage {
    sw::Button* pause_button = nullptr;
    sw::Button* off_button = nullptr;
    sw::Text* label = nullptr;
    sw::Button* failed_home = nullptr;
    // Wires the offer's label and HUD into the controller before a test adds its level. `Spent` is
    // switched off beforehand so a test can tell restoring each button's earlier state from simply
    // enabling them all.
    HudStage() {
        auto& hud = w.create_object("Hud");
        pause_button = sw::add_registered<sw::Button>(child(hud, "PauseButton"));
        off_button = sw::add_registered<sw::Button>(child(hud, "Spent"));
        off_button->interactable = false;
        gs->hud = &hud;
        label = sw::add_registered<sw::Text>(child(*rewarded_ad, "WatchLabel"));
        gs->extraTimeLabel = label;
        failed_home = sw::add_registered<sw::Button>(child(*failed, "HomeButton"));
    }
};

TEST_F(PlayClockTest, TheOfferNamesItsSecondsAndHoldsTheHudAndThePedals) {
    struct Case {
        float seconds;
        const char* label;
    };
    // A negative or NaN length falls back to 30 s, in the label as well as in the time granted.
    const Case cases[] = {{30.0f, "+30 s Video"},
                          {45.0f, "+45 s Video"},
                          {-5.0f, "+30 s Video"},
                          {std::numeric_limits<float>::quiet_NaN(), "+30 s Video"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        fresh();
        HudStage s;
        s.gs->timeToBeAlotedAfterRewardedVideo = c.seconds;
        TimerScript& timer = timed_level(s, {.timed = true, .time = 1.0f});
        s.start_play();
        s.driving->set_active(true);  // as a driven machine's controls are
        // `until` takes an absolute game time, so the wait is added to the present one. The offer
        // comes with 0.5 s left: a 1 s clock reaches that after 0.5 s of play, and 0.6 s is just
        // past it.
        s.until(s.w.time().game_time + 0.6);
        ASSERT_TRUE(s.rewarded_ad->active_self());
        EXPECT_EQ(s.label->text(), c.label);
        EXPECT_FALSE(s.pause_button->interactable) << "the HUD is held and dimmed";
        EXPECT_FALSE(s.driving->active_self()) << "no driving on a spent clock";
        s.gs->VideoRewarded();
        s.frames(1);
        EXPECT_TRUE(s.pause_button->interactable);
        EXPECT_FALSE(s.off_button->interactable) << "a button that was off stays off";
        EXPECT_FALSE(std::isnan(timer.time));
        const float expected = std::isfinite(c.seconds) && c.seconds > 0 ? c.seconds : 30.0f;
        // The grant is added to the 0.5 s still left, so 45 s gives about 45.5. The tolerance
        // covers the frame played since and the frame on which the offer came up.
        EXPECT_NEAR(timer.time, 0.5f + expected, 0.05f);
    }
}

TEST_F(PlayClockTest, TheOfferComesOnceAnAttempt) {
    HudStage s;
    s.gs->timeToBeAlotedAfterRewardedVideo = 2.0f;
    TimerScript& timer = timed_level(s, {.timed = true, .time = 1.0f});
    s.start_play();
    s.until(s.w.time().game_time + 0.6);
    ASSERT_TRUE(s.rewarded_ad->active_self());
    s.gs->VideoRewarded();
    // The video makes the clock 0.5 + 2 = 2.5 s. After 2.1 s about 0.4 s is left, past the 0.5 s
    // mark where the first offer appeared.
    s.until(s.w.time().game_time + 2.1);
    // Out of time again: no offer, the level fails out of time.
    EXPECT_FALSE(s.rewarded_ad->active_self());
    EXPECT_FALSE(timer.object().active_self());
    EXPECT_EQ(s.gs->outcome(), GameplayScript_Handler::Outcome::failed);
    // The outcome is settled before this wait; the screen is looked for only afterwards, which
    // leaves room for a delay between the two.
    s.until(s.w.time().game_time + 2.05);
    EXPECT_TRUE(s.failed->active_self());
}

TEST_F(PlayClockTest, NoThanksFailsAtOnceAndTheFailedScreenWaitsHalfASecondForTaps) {
    HudStage s;
    timed_level(s, {.timed = true, .time = 1.0f});
    s.start_play();
    s.gs->declineExtraTime();  // no offer up yet: nothing
    EXPECT_EQ(s.gs->outcome(), GameplayScript_Handler::Outcome::open);
    s.until(s.w.time().game_time + 0.6);
    ASSERT_TRUE(s.rewarded_ad->active_self());
    // No frame runs between this call and the checks up to the next wait, so the failed screen,
    // the hidden buttons and the released HUD must all come from the call itself.
    s.gs->declineExtraTime();
    EXPECT_FALSE(s.rewarded_ad->active_self());
    EXPECT_TRUE(s.failed->active_self());
    EXPECT_TRUE(s.buttons_hidden());
    EXPECT_FALSE(s.failed_home->interactable);
    EXPECT_TRUE(s.pause_button->interactable) << "the offer's hold is over";
    s.until(s.w.time().game_time + GameplayScript_Handler::kResultTapLock - 0.05);
    EXPECT_FALSE(s.failed_home->interactable);
    // The wait above stops 0.05 s short of the lock's end; six frames are 0.1 s, enough to cross
    // it.
    s.frames(6);
    EXPECT_TRUE(s.failed_home->interactable);
}

TEST_F(PlayClockTest, TheVideoRewardPaysOncePerResult) {
    Stage s;
    s.w.input_hook = [] { sw::ads().new_frame(); };
    auto* button = sw::add_registered<sw::Button>(s.child(*s.complete, "DoubleButton"));
    s.gs->videoRewardButton = button;
    s.add_level<LevelModel_HandlerRoad>(LevelMode::road);
    s.start_play();
    s.gs->levelCompleteDialoug();
    // Taken after the complete screen has paid for the level, so later differences are the video's
    // reward alone.
    const int paid = coins();
    // Only the first video is queued as not watched. The second try has no queued outcome and pays
    // 500.
    sw::ads().queue_rewarded_outcome(false);
    s.gs->RewardTwoX();
    EXPECT_FALSE(button->interactable) << "held while its video is up";
    s.gs->RewardTwoX();  // a second tap meanwhile asks for nothing
    s.frames(1);
    EXPECT_EQ(sw::ads().rewarded_shown(), 1);
    EXPECT_EQ(coins(), paid);
    EXPECT_TRUE(button->interactable) << "not watched: it may be tried again";
    s.gs->RewardTwoX();
    s.frames(1);
    EXPECT_EQ(coins(), paid + 500);
    EXPECT_FALSE(button->interactable);
    s.gs->RewardTwoX();
    // Calls the reward directly, past the disabled button, to show that the once-only rule does
    // not depend on the button.
    s.gs->reward(true);
    s.frames(2);
    EXPECT_EQ(coins(), paid + 500);
    EXPECT_EQ(sw::ads().rewarded_shown(), 2);
}

TEST_F(PlayClockTest, TheIntroShowsOneSkipAtATime) {
    struct Case {
        const char* what;
        std::function<void(Stage&)> end_intro;
    };
    // Both rows must end alike: objective open, cutscene Skip gone, level Skip shown. The first
    // plays to 11.05 s, just after the 8 s cutscene that began at 3 s.
    const Case cases[] = {
        {"cutscene ends", [](Stage& s) { s.until(3.0 + 8.0 + 0.05); }},
        {"skip button",
         [](Stage& s) {
             s.until(3.0 + 4.0 + 0.05);
             ASSERT_TRUE(s.skip->active_self());
             // What the scene's Skip button calls.
             s.gs->skipButtonPressed();
             s.gs->showButtons();
             s.gs->ObjectiveDialoug();
             s.skip->set_active(false);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        Stage s;
        s.add_level<LevelModel_HandlerRoad>(LevelMode::road,
                                            {.cutscene = true, .cutscene_duration = 8.0f});
        // Halfway through the cutscene, at 7.05 s, its Skip is up and the level's Skip must still
        // be hidden. The skip row waits for this same time, so it acts from here.
        s.until(3.0 + 4.0 + 0.05);
        EXPECT_TRUE(s.skip->active_self());
        EXPECT_FALSE(s.skip_level->active_self());
        c.end_intro(s);
        EXPECT_TRUE(s.dialog->active_self());
        EXPECT_FALSE(s.skip->active_self());
        EXPECT_TRUE(s.skip_level->active_self());
    }
}

}  // namespace
