// How a level ends (dialogs, unlock rule, payments, buttons, the time-out
// watch) and the controls around play (pause, back key, skip, extra time),
// the free-mode pickers and the player placement.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "levelplay/TimerScript.hpp"
#include "levelplay/gameplay_stage.hpp"
#include "platform/core/input.hpp"
#include "platform/services/ads.hpp"
#include "progress/Score.hpp"
#include "progress/StoreScriptHandler.hpp"
#include "progress/StoredKeys.hpp"

namespace {

using namespace levelplay_test;
using sw::game::LevelModel_Handler;
using sw::game::LevelModel_HandlerDestructable;
using sw::game::LevelModel_HandlerHouse;
using sw::game::LevelModel_HandlerRoad;
using sw::game::SelectionStoreHandler;
using sw::game::StoreScriptHandler;
using sw::game::TimerScript;

// A scene list whose scenes build at once and hold nothing, so loads can be
// watched without scene files.
class EmptyJob : public sw::SceneBuildJob {
  public:
    // The third call finishes the job, so a load takes three steps with progress 1/3, 2/3 and 1.
    // Thirds give uneven percentages (33.3..., 66.6...), which is what the restart test needs to
    // see that the loading text is cut to whole numbers.
    bool step() override { return ++steps_ >= 3; }
    float progress() const override { return static_cast<float>(steps_) / 3.0f; }
    bool failed() const override { return false; }
    std::vector<std::unique_ptr<sw::SceneObject>> take_roots() override { return {}; }

  private:
    int steps_ = 0;
};

// Shared ground for the outcome tests: process-wide state is cleared before a test, and helpers
// fill a Stage with levels, a wallet and a scene list. Settings, ads, input and the log live
// outside the Stage, so a test that builds several stages in a loop has to clear what it depends
// on itself.
class OutcomeTest : public ::testing::Test {
  protected:
    // The log position is taken last, so lines written by the resets above it do not count towards
    // a test's expectations.
    void SetUp() override {
        reset_process_state();
        sw::ads().reset();
        sw::input().clear();
        log_from = sw::log::line_count();
    }
    // Ads are process-wide, and a queued video outcome that a test did not use up would otherwise
    // be handed to whichever test runs next.
    void TearDown() override { sw::ads().reset(); }

    // A wallet with a reward table of `levels` entries, 100 + 10 x index.
    StoreScriptHandler* add_wallet(Stage& s, int levels = 10) {
        auto& o = s.w.create_object("Wallet");
        auto* wallet = sw::add_registered<StoreScriptHandler>(o);
        for (int i = 0; i < levels; ++i) wallet->rewardPerLevels.push_back(100 + 10 * i);
        return wallet;
    }
    // Model has to be the handler class that belongs to `mode`; the template leaves that pairing
    // to the caller. Levels get indices in the order they are added, so n = 3 gives 0 to 2, and 2
    // is the last level for the unlock rule.
    template <class Model>
    void add_levels(Stage& s, LevelMode mode, int n, const LevelSetup& setup = {}) {
        for (int i = 0; i < n; ++i) s.add_level<Model>(mode, setup);
    }
    // Five scenes with indices 0 to 4: Scene0 to Scene3, then Gameplay. Tests that leave the level
    // need this list, and some check the index they land on: 1 is the main menu and 3 the level
    // selection. Changing the order or the count breaks those checks.
    static void use_scene_list(sw::World& w) {
        std::vector<sw::SceneInfo> scenes;
        for (int i = 0; i < 5; ++i)
            scenes.push_back({i, i == 4 ? "Gameplay" : "Scene" + std::to_string(i), ""});
        w.set_scene_list(std::move(scenes),
                         [](const sw::SceneInfo&) { return std::make_unique<EmptyJob>(); });
    }
    static void use_scene_list(Stage& s) { use_scene_list(s.w); }
    // Reads the stored balance, not a copy held by the wallet, so payments made without a wallet
    // show up too. A balance that was not written reads as 0.
    int coins() const { return sw::settings().get_int("TotalCoinsEarned", 0); }

    std::size_t log_from = 0;
};

// ---- unlock rule and payments -------------------------------------------------------

TEST_F(OutcomeTest, CompleteDialogPaysBonusAndRewardAndUnlocksOnlyTheHighestLevel) {
    // coins_after is written as a sum to keep the three parts apart: the 1000 already owned, the
    // flat bonus of 200 and the wallet's entry for the selected level.
    struct Case {
        int levels, selected, unlocked, reward_at_selected;
        int coins_after, unlocked_after;
    };
    // Balance 1000, reward table entry 3 = 150 (others 100 + 10 x index).
    const Case cases[] = {
        {10, 3, 3, 150, 1000 + 200 + 150, 4},  // the highest unlocked level
        {10, 2, 4, 120, 1000 + 200 + 120, 4},  // a replay unlocks nothing
        {10, 9, 9, 190, 1000 + 200 + 190, 9},  // the last level stays the last
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selected);
        // Cases share the process-wide settings, so without this reset the coins and unlocked
        // levels of one case would carry over into the next.
        reset_process_state();
        ModeSelection::select_mode(GameMode::parking);
        sw::settings().set_int("SelectedLevel", c.selected);
        sw::settings().set_int("TotalLevelsUnlocked", c.unlocked);
        sw::settings().set_int("TotalCoinsEarned", 1000);
        Stage s;
        auto* wallet = add_wallet(s);
        // Entry 3 would be 100 + 10 x 3 = 130. Raising it to 150 shows that the amount is looked
        // up in the wallet's table rather than worked out from the level index.
        wallet->rewardPerLevels[3] = 150;
        add_levels<LevelModel_Handler>(s, LevelMode::parking, c.levels);
        s.frames(1);
        s.gs->levelCompleteDialoug();
        EXPECT_EQ(coins(), c.coins_after);
        // A level opens when selected == unlocked and that is below the last index. With ten
        // levels: 3 == 3 < 9 gives 4; 2 against 4 fails the equality and stays 4; 9 == 9 is not
        // below 9 and stays 9.
        EXPECT_EQ(sw::settings().get_int("TotalLevelsUnlocked", -1), c.unlocked_after);
        // The handler's own field has to agree with the stored value, or code reading the one
        // would see a different unlock state from code reading the other.
        EXPECT_EQ(s.gs->unlockedLevel, c.unlocked_after);
        EXPECT_TRUE(s.complete->active_self());
        EXPECT_TRUE(s.particles->active_self());
    }
}

TEST_F(OutcomeTest, EachModeUnlocksItsOwnKeyAndLogsItsText) {
    struct Case {
        GameMode mode;
        const char *unlocked_key, *selected_key, *text;
    };
    // The keys are matched by their exact text, including "SelectedLevelDestuctable". With another
    // spelling the handler would find no selected level, take 0 against 1 unlocked, and open
    // nothing.
    const Case cases[] = {
        {GameMode::parking, "TotalLevelsUnlocked", "SelectedLevel", "ParkingComplete"},
        {GameMode::road, "TotalLevelsUnlockedRoad", "SelectedLevelRoad", "RoadComplete"},
        {GameMode::house, "TotalLevelsUnlockedHouse", "SelectedLevelHouse", "HouseComplete"},
        {GameMode::destructable, "TotalLevelsUnlockedDestructable", "SelectedLevelDestuctable",
         "DestComplete"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        reset_process_state();
        ModeSelection::select_mode(c.mode);
        sw::settings().set_int(c.selected_key, 1);
        sw::settings().set_int(c.unlocked_key, 1);
        Stage s;
        add_wallet(s);
        // All four modes get levels whatever the case, so a handler that worked on the wrong mode
        // would find levels there and write that mode's key, which the loop over the cases below
        // would catch.
        add_levels<LevelModel_Handler>(s, LevelMode::parking, 3);
        add_levels<LevelModel_HandlerRoad>(s, LevelMode::road, 3);
        add_levels<LevelModel_HandlerHouse>(s, LevelMode::house, 3);
        add_levels<LevelModel_HandlerDestructable>(s, LevelMode::destructable, 3);
        s.frames(1);
        const std::size_t from = sw::log::line_count();
        s.gs->levelCompleteDialoug();
        // The case's own key goes from 1 to 2. The others are read with -1 as default, so getting
        // -1 back shows that they were not written at all, not even with an unchanged value.
        for (const Case& other : cases)
            EXPECT_EQ(sw::settings().get_int(other.unlocked_key, -1),
                      &other == &c ? 2 : (other.unlocked_key == c.unlocked_key ? 2 : -1));
        // Level 1 is selected, so the wallet adds entry 1: 100 + 10 x 1 = 110, on top of the bonus
        // of 200.
        EXPECT_EQ(coins(), 200 + 110);
        // "ParkingComplete" is written whatever the mode, then the mode's own text.
        EXPECT_EQ(log_lines_with(from, c.text), c.mode == GameMode::parking ? 2 : 1);
        EXPECT_EQ(log_lines_with(from, "ParkingComplete"), c.mode == GameMode::parking ? 2 : 1);
    }
}

TEST_F(OutcomeTest, NoWalletStillPaysTheBonus) {
    ModeSelection::select_mode(GameMode::road);
    Stage s;
    add_levels<LevelModel_HandlerRoad>(s, LevelMode::road, 3);
    s.frames(1);
    s.gs->levelCompleteDialoug();
    // Without a wallet there is no reward table to read, so the bonus of 200 is the whole payment.
    // Completion must not depend on the wallet: the unlock below still goes through, from 0 to 1.
    EXPECT_EQ(coins(), 200);
    EXPECT_EQ(sw::settings().get_int("TotalLevelsUnlockedRoad", -1), 1);
}

TEST_F(OutcomeTest, ParkingCompletionWithoutBonusUsesTheParkingKeysInAnyMode) {
    ModeSelection::select_mode(GameMode::road);
    // Road values of 2 are stored so that a mix-up would show: the parking keys are unset and
    // count as 0, which leads to a different unlock and a different payment.
    sw::settings().set_int("SelectedLevelRoad", 2);
    sw::settings().set_int("TotalLevelsUnlockedRoad", 2);
    Stage s;
    add_wallet(s);
    add_levels<LevelModel_Handler>(s, LevelMode::parking, 3);
    add_levels<LevelModel_HandlerRoad>(s, LevelMode::road, 3);
    s.frames(1);
    s.gs->LevelCompleteTemp();
    EXPECT_TRUE(s.complete->active_self());
    // The particles belong to levelCompleteDialoug; this completion shows the screen without them.
    EXPECT_FALSE(s.particles->active_self());
    EXPECT_EQ(sw::settings().get_int("TotalLevelsUnlocked", -1), 1);  // 0 == 0 < 2
    EXPECT_EQ(sw::settings().get_int("TotalLevelsUnlockedRoad", -1), 2);
    // Taking the road level by mistake would pay entry 2, which is 120, and the bonus would add
    // another 200.
    EXPECT_EQ(coins(), 100);  // entry selectedLevel = 0: no bonus
}

// ---- timed entry points ---------------------------------------------------------------

TEST_F(OutcomeTest, TwoDelayedCompletionsEachShowAndPay) {
    ModeSelection::select_mode(GameMode::parking);
    Stage s;
    add_wallet(s);
    add_levels<LevelModel_Handler>(s, LevelMode::parking, 3);
    s.frames(1);
    const double t0 = s.w.time().game_time;
    // Each call runs its own delay from the moment it is made. The first is due at t0 + 2.0 and
    // the second, made at t0 + 0.5, at t0 + 2.5; the later call neither replaces nor postpones the
    // earlier one.
    s.gs->LevelCompleteEvent(2.0f);
    s.until(t0 + 0.5);
    s.gs->LevelCompleteEvent(2.0f);
    // until() takes an absolute game time, not a duration. Checking 0.02 s before and after the
    // due time pins the moment down while leaving room for the length of a frame.
    s.until(t0 + 2.0 - 0.02);
    EXPECT_FALSE(s.complete->active_self());
    s.until(t0 + 2.0 + 0.02);
    EXPECT_TRUE(s.complete->active_self());
    EXPECT_EQ(coins(), 300);
    s.until(t0 + 2.5 - 0.02);
    EXPECT_EQ(coins(), 300);
    s.until(t0 + 2.5 + 0.02);
    // A second completion is not turned away by the first, so another 200 + 100 for level 0 is
    // paid. What the first outcome shuts out is the opposite outcome, as
    // TheFirstOutcomeHoldsAndTheOtherDoesNothing shows.
    EXPECT_EQ(coins(), 600);
}

TEST_F(OutcomeTest, FailStatusHidesButtonsAtOnceAndFailsTwoSecondsLater) {
    ModeSelection::select_mode(GameMode::parking);
    Stage s;
    add_levels<LevelModel_Handler>(s, LevelMode::parking, 3);
    // The buttons must be up beforehand, or finding them hidden after the call would prove
    // nothing.
    s.start_play();  // buttons up
    const double t0 = s.w.time().game_time;
    // The status event works in two stages: the buttons go within the call itself, so the player
    // cannot act on a decided level, and the failed screen follows after a two-second delay.
    s.gs->levelFail_CompleteStatusEvent(false);
    EXPECT_TRUE(s.buttons_hidden());
    s.until(t0 + 2.0 - 0.02);
    EXPECT_FALSE(s.failed->active_self());
    s.until(t0 + 2.0 + 0.02);
    EXPECT_TRUE(s.failed->active_self());
    EXPECT_FALSE(s.complete->active_self());
    EXPECT_EQ(coins(), 0);
}

TEST_F(OutcomeTest, DelayedFailureShowsTheFailedScreenOnly) {
    ModeSelection::select_mode(GameMode::parking);
    Stage s;
    add_levels<LevelModel_Handler>(s, LevelMode::parking, 3);
    s.frames(1);
    const double t0 = s.w.time().game_time;
    s.gs->LevelFailedEvent(1.0f);
    s.until(t0 + 1.02);
    EXPECT_TRUE(s.failed->active_self());
    EXPECT_EQ(coins(), 0);
    // With -1 as the default, this shows that a failure does not write the unlock key at all.
    EXPECT_EQ(sw::settings().get_int("TotalLevelsUnlocked", -1), -1);
}

// ---- next, restart, home ---------------------------------------------------------------

TEST_F(OutcomeTest, NextStoresTheNextLevelAndReloadsTheScene) {
    ModeSelection::select_mode(GameMode::house);
    sw::settings().set_int("SelectedLevelHouse", 1);
    Stage s;
    use_scene_list(s);
    add_levels<LevelModel_HandlerHouse>(s, LevelMode::house, 3);
    s.frames(1);
    // Time is stopped first so that the scale of 1 expected below has to come from next() itself.
    // Left at 0, the scene that comes up would start frozen.
    sw::set_time_scale(0.0f);
    s.gs->next();
    // Level 1 of three is not the last (1 < 2), so the next index is stored before the scene
    // reloads; the reloaded scene finds its level through this key. The last level takes another
    // path, tested further down.
    EXPECT_EQ(sw::settings().get_int("SelectedLevelHouse", -1), 2);
    EXPECT_EQ(sw::time().time_scale, 1.0f);
    EXPECT_EQ(sw::ads().interstitials_requested(), 1);
    EXPECT_EQ(log_lines_with(log_from, "HouseNext"), 1);
}

// Follows one run from the objective coming up to the complete screen and checks the three results
// it leaves: the time text, the lit stars and the stored rating.
TEST_F(OutcomeTest, TheRunIsTimedFromTheObjectiveAndRatedByTheLevelsStarTimes) {
    struct Case {
        std::vector<float> star_times;
        double play_seconds;
        int stars;
        const char* time_text;
    };
    // Two limits give three ratings: within the first is 3 stars, within the second 2, beyond both
    // 1. With limits 5 and 12, a run of 4.0 s earns 3, 10.0 s earns 2 and 12.5 s earns 1. The text
    // has minutes, two-digit seconds and tenths, so 70 s reads 1:10.0.
    const Case cases[] = {
        {{5.0f, 12.0f}, 10.0, 2, "Time 0:10.0"},
        {{5.0f, 12.0f}, 4.0, 3, "Time 0:04.0"},
        {{5.0f, 12.0f}, 12.5, 1, "Time 0:12.5"},
        {{}, 70.0, 2, "Time 1:10.0"},  // the default: 60 s and 120 s
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.play_seconds);
        reset_process_state();
        ModeSelection::select_mode(GameMode::road);
        Stage s;
        auto* model = s.add_level<LevelModel_HandlerRoad>(LevelMode::road);
        model->starTimes = c.star_times;
        // A second level keeps level 0 from being the last of its mode, so this run ends as an
        // ordinary level does.
        s.add_level<LevelModel_HandlerRoad>(LevelMode::road);
        auto& time = s.child(*s.complete, "RunTime");
        s.gs->runTimeText = sw::add_registered<sw::Text>(time);
        auto& row = s.child(*s.complete, "Stars");
        // Every Gold starts switched off, so a lit one has to be the handler's doing. The handler
        // finds them by position: child i of the row, then that star's first child.
        for (int i = 0; i < 3; ++i) s.child(s.child(row, "Star"), "Gold", false);
        s.gs->completeStars = &row;
        // The loading screen's 3 s are not play; a pause in the middle is not
        // either.
        s.until(3.0 + kFrame);
        ASSERT_TRUE(s.dialog->active_self());
        // The wait above ends one frame after the objective came up, so the run's start lies one
        // frame back. Without this correction the run would measure a frame too long and the
        // tenths in the text could differ.
        const double started = s.w.time().game_time - kFrame;
        s.until(started + c.play_seconds / 2);
        // Game time stands still at scale 0, so these 120 frames must add nothing to the run. The
        // second until() below still counts from `started`, which gives play_seconds of real play
        // in two halves.
        sw::set_time_scale(0.0f);
        s.frames(120);
        sw::set_time_scale(1.0f);
        s.until(started + c.play_seconds);
        s.gs->levelCompleteDialoug();
        EXPECT_EQ(s.gs->runTimeText->text(), c.time_text);
        // Stars light up from the left: with 2 stars, children 0 and 1 are on and 2 is off.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(row.child(static_cast<std::size_t>(i))->child(0)->active_self(), i < c.stars)
                << "star " << i;
        // The rating is stored under a key made of the mode and the level index, here Road and
        // level 0, so ratings of other levels are not overwritten.
        EXPECT_EQ(sw::settings().get_int("Stars_Road_0", -1), c.stars);
    }
}

TEST_F(OutcomeTest, TheLastLevelSaysTheModeIsDoneAndNextLeadsToLevelSelection) {
    struct Case {
        GameMode mode;
        LevelMode levels;
        int count, selected;
        const char* selected_key;
        bool last;
        const char* done_text;
    };
    // The last level is count - 1: 9 of 10, 8 of 9 and 2 of 3. The road case selects 1 of 3, which
    // has a level after it and so takes the ordinary path with no closing text.
    const Case cases[] = {
        {GameMode::parking, LevelMode::parking, 10, 9, "SelectedLevel", true,
         "All Parking levels done!"},
        {GameMode::house, LevelMode::house, 9, 8, "SelectedLevelHouse", true,
         "All House levels done!"},
        {GameMode::destructable, LevelMode::destructable, 3, 2, "SelectedLevelDestuctable", true,
         "All Destructable levels done!"},
        {GameMode::road, LevelMode::road, 3, 1, "SelectedLevelRoad", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selected_key);
        reset_process_state();
        sw::ads().reset();
        ModeSelection::select_mode(c.mode);
        sw::settings().set_int(c.selected_key, c.selected);
        Stage s;
        use_scene_list(s);
        // Built switched off, so finding it on later means that the handler showed it, and finding
        // it off in the road case means that it was left alone.
        auto& done = s.child(*s.complete, "ModeDone", false);
        s.gs->modeDoneText = sw::add_registered<sw::Text>(done);
        for (int i = 0; i < c.count; ++i) {
            if (c.levels == LevelMode::house)
                s.add_level<LevelModel_HandlerHouse>(c.levels);
            else if (c.levels == LevelMode::road)
                s.add_level<LevelModel_HandlerRoad>(c.levels);
            else if (c.levels == LevelMode::destructable)
                s.add_level<LevelModel_HandlerDestructable>(c.levels);
            else
                s.add_level<LevelModel_Handler>(c.levels);
        }
        s.frames(1);
        s.gs->levelCompleteDialoug();
        EXPECT_EQ(done.active_self(), c.last);
        if (c.last) {
            EXPECT_EQ(s.gs->modeDoneText->text(), c.done_text);
        }
        s.gs->next();
        // The empty job needs three steps before its scene can take over; six frames leave room
        // for the load and the switch.
        s.frames(6);
        if (c.last) {
            // The stored selection stays on the last level. Storing count would point past the end
            // of the levels at the next start.
            EXPECT_EQ(sw::settings().get_int(c.selected_key, -1), c.selected);
            // Two requests are counted here, against the single one that next() makes when there
            // is a level to go on to.
            EXPECT_EQ(sw::ads().interstitials_requested(), 2);
            EXPECT_EQ(s.w.active_scene_index(), 3);
        } else {
            EXPECT_EQ(sw::settings().get_int(c.selected_key, -1), c.selected + 1);
        }
    }
}

TEST_F(OutcomeTest, NextInFreeModeOnlyAsksForAnInterstitial) {
    ModeSelection::select_mode(GameMode::free);
    Stage s;
    s.frames(1);
    s.gs->next();
    EXPECT_EQ(sw::ads().interstitials_requested(), 1);
    // The mode-specific texts, such as HouseNext, all carry "Next", so a count of 0 shows that
    // free mode took none of the level paths.
    EXPECT_EQ(log_lines_with(log_from, "Next"), 0);
}

TEST_F(OutcomeTest, RestartShowsWholePercentagesWhileTheSceneLoadsAgain) {
    ModeSelection::select_mode(GameMode::parking);
    // A plain stage has no active scene. Loading Gameplay (index 4) before the stage is set up
    // gives the restart a scene to load again, and the stage's objects an owner that goes away
    // when the new scene takes over.
    Stage s(3, [](sw::World& w) {
        use_scene_list(w);
        ASSERT_TRUE(w.load_scene_now(4));
    });
    add_levels<LevelModel_Handler>(s, LevelMode::parking, 3);
    s.frames(1);
    sw::set_time_scale(0.0f);
    s.gs->restartGame();
    EXPECT_TRUE(s.loading->active_self());
    EXPECT_EQ(sw::time().time_scale, 1.0f);
    EXPECT_EQ(sw::ads().interstitials_requested(), 1);
    // The old scene, its text with it, goes once the new one is built.
    sw::Ref<sw::Text> text(s.loading_text);
    std::vector<std::string> texts;
    // The loop ends when the old scene takes its text along. The limit of 10 frames keeps a load
    // that does not finish from hanging the test; the check after the loop then reports it.
    for (int i = 0; i < 10 && text; ++i) {
        texts.push_back(text->text());
        s.frames(1);
    }
    EXPECT_FALSE(text);
    ASSERT_FALSE(texts.empty());
    // Progress in thirds would print a decimal point if it were not cut to a whole number, so the
    // search for '.' has something to find.
    for (const std::string& t : texts) {
        ASSERT_FALSE(t.empty());
        EXPECT_EQ(t.back(), '%') << t;
        EXPECT_EQ(t.find('.'), std::string::npos) << t;
    }
}

TEST_F(OutcomeTest, ResetInALevelStartsItAgainAndInFreeModeWithNothingDrivenOnlyLogs) {
    ModeSelection::select_mode(GameMode::parking);
    {
        Stage s(3, [](sw::World& w) {
            use_scene_list(w);
            ASSERT_TRUE(w.load_scene_now(4));
        });
        add_levels<LevelModel_Handler>(s, LevelMode::parking, 3);
        s.frames(1);
        s.gs->resetButtonPressed();
        EXPECT_TRUE(s.loading->active_self()) << "the level loads again";
        EXPECT_EQ(sw::ads().interstitials_requested(), 1);
    }
    reset_process_state();
    ModeSelection::select_mode(GameMode::free);
    Stage s;
    s.frames(1);
    const std::size_t from = sw::log::line_count();
    // The restart above has already counted an interstitial, so the free-mode half compares with
    // the count taken here instead of assuming 0.
    const auto interstitials = sw::ads().interstitials_requested();
    s.gs->resetButtonPressed();
    EXPECT_EQ(sw::ads().interstitials_requested(), interstitials) << "no restart";
    EXPECT_EQ(
        log_lines_with(from, "GameplayScript_Handler.resetButtonPressed: no machine is driven"), 1);
    EXPECT_EQ(log_lines_with(from, "ERROR"), 0);
}

// ---- rewarded videos ---------------------------------------------------------------------

TEST_F(OutcomeTest, DoubleRewardPaysAFlat500OnlyWhenWatched) {
    ModeSelection::select_mode(GameMode::parking);
    Stage s;
    add_levels<LevelModel_Handler>(s, LevelMode::parking, 3);
    // The hook runs with the frames and moves the ads on, which delivers a finished video to its
    // caller. That is why each RewardTwoX below is followed by a frame before the coins are
    // checked.
    s.w.input_hook = [] { sw::ads().new_frame(); };
    s.frames(1);
    // Queues a video that is not watched to its end. The queue holds just this one outcome, so the
    // second RewardTwoX gets the default, a watched video, and pays.
    sw::ads().queue_rewarded_outcome(false);
    s.gs->RewardTwoX();
    s.frames(1);
    EXPECT_EQ(coins(), 0);
    EXPECT_EQ(log_lines_with(log_from, "Video Unavailable"), 1);
    s.gs->RewardTwoX();
    s.frames(1);
    // 500 comes from the handler itself: there is no wallet on this stage, and no level has been
    // completed.
    EXPECT_EQ(coins(), 500);
}

TEST_F(OutcomeTest, SkipByVideoOpensTheLevelSkippedTo) {
    // A skip has to do two things: move the selection on and, when the level skipped was the
    // newest, open the one it leads to. The three cases take these apart: 4 to 5 does both, 2 to 3
    // with 6 unlocked does the first alone, and level 9 of ten does neither.
    struct Case {
        int selected, unlocked, levels;
        int want_selected, want_unlocked;
    } cases[] = {
        {4, 4, 10, 5, 5},  // the newest level: the next one opens
        {2, 6, 10, 3, 6},  // an older level: nothing to open
        {9, 9, 10, 9, 9},  // the last level goes home, nothing to open
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("selected " + std::to_string(c.selected) + " unlocked " +
                     std::to_string(c.unlocked));
        ModeSelection::select_mode(GameMode::parking);
        // Both keys that a case checks are written again here, so results of the case before do
        // not reach it.
        sw::settings().set_int("SelectedLevel", c.selected);
        sw::settings().set_int("TotalLevelsUnlocked", c.unlocked);
        Stage s;
        use_scene_list(s);
        add_levels<LevelModel_Handler>(s, LevelMode::parking, c.levels);
        s.w.input_hook = [] { sw::ads().new_frame(); };
        s.frames(1);
        s.gs->skipLevelReward();
        s.frames(1);
        EXPECT_EQ(sw::settings().get_int("SelectedLevel", -1), c.want_selected);
        EXPECT_EQ(sw::settings().get_int("TotalLevelsUnlocked", -1), c.want_unlocked);
    }
}

// Shows why the skip has to raise the unlocked level. Skipping 4 stores 5 as selected and as
// unlocked, so completing 5 meets 5 == 5 < 9 and opens 6. Had unlocked stayed at 4, the equality
// would fail, and no completion of level 5 could open the next.
TEST_F(OutcomeTest, CompletingASkippedToLevelOpensTheNext) {
    ModeSelection::select_mode(GameMode::parking);
    sw::settings().set_int("SelectedLevel", 4);
    sw::settings().set_int("TotalLevelsUnlocked", 4);
    {
        Stage s;
        use_scene_list(s);
        add_levels<LevelModel_Handler>(s, LevelMode::parking, 10);
        s.w.input_hook = [] { sw::ads().new_frame(); };
        s.frames(1);
        s.gs->skipLevelReward();
        s.frames(1);
    }
    // A new stage stands for the reloaded scene. It shares nothing with the first except the
    // stored settings, which is how the real game passes the skip on.
    Stage s;
    add_levels<LevelModel_Handler>(s, LevelMode::parking, 10);
    s.frames(1);
    s.gs->levelCompleteDialoug();
    EXPECT_EQ(sw::settings().get_int("TotalLevelsUnlocked", -1), 6);
}

// ---- one outcome ---------------------------------------------------------------------

TEST_F(OutcomeTest, TheFirstOutcomeHoldsAndTheOtherDoesNothing) {
    using Entry = std::function<void(GameplayScript_Handler&)>;
    struct Case {
        const char* what;
        Entry first, second;
        bool complete_shown;
        // 300 is the bonus of 200 plus entry 0, which is 100. LevelCompleteTemp pays no bonus,
        // hence its 100. Failure cases leave the default of 0.
        int coins = 0;  // paid once on completion, never after a failure
    };
    const Entry complete_now = [](GameplayScript_Handler& g) { g.levelCompleteDialoug(); };
    const Entry complete_later = [](GameplayScript_Handler& g) { g.LevelCompleteEvent(1.0f); };
    const Entry fail_now = [](GameplayScript_Handler& g) { g.levelFailedDialoug(); };
    const Entry fail_later = [](GameplayScript_Handler& g) {
        g.levelFail_CompleteStatusEvent(false);
    };
    const Case cases[] = {
        {"the bay, then the cones behind it", complete_later, fail_later, true, 300},
        {"completed, then a failed dialog", complete_now, fail_now, true, 300},
        {"completed, then a delayed failure", complete_now,
         [](GameplayScript_Handler& g) { g.LevelFailedEvent(0.5f); }, true, 300},
        {"the parking completion, then a barrier",
         [](GameplayScript_Handler& g) { g.LevelCompleteTemp(); },
         [](GameplayScript_Handler& g) { g.LevelFailedBecause("You touched a barrier!"); }, true,
         100},
        {"failed, then the goal", fail_later, complete_later, false},
        {"failed, then a complete dialog", fail_now, complete_now, false},
        {"failed, then the status event's completion", fail_now,
         [](GameplayScript_Handler& g) { g.levelFail_CompleteStatusEvent(true); }, false},
        {"failed, then the parking completion", fail_later,
         [](GameplayScript_Handler& g) { g.LevelCompleteTemp(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset_process_state();
        ModeSelection::select_mode(GameMode::parking);
        Stage s;
        add_wallet(s);
        add_levels<LevelModel_Handler>(s, LevelMode::parking, 3);
        s.frames(1);
        c.first(*s.gs);
        // Six frames are far fewer than the delays of complete_later and fail_later, so in those
        // cases the second call arrives while the first one's screen is still pending. The outcome
        // has to be fixed at the call, not when the screen appears.
        s.frames(6);
        c.second(*s.gs);
        // Three seconds outlast the longest delay used here, the two seconds of a failure, so a
        // late second outcome would have shown itself by now.
        s.until(s.w.time().game_time + 3.0);
        EXPECT_EQ(s.complete->active_self(), c.complete_shown);
        EXPECT_EQ(s.failed->active_self(), !c.complete_shown);
        EXPECT_EQ(coins(), c.coins);
        // Level 0 of three is selected with nothing unlocked, so a completion stores 0 + 1 = 1,
        // while after a failure the key is unset and reads as the default 0.
        EXPECT_EQ(sw::settings().get_int("TotalLevelsUnlocked", 0), c.complete_shown ? 1 : 0);
        EXPECT_FALSE(s.dialog->active_self()) << "the objective goes with the outcome";
        EXPECT_EQ(s.gs->outcome(), c.complete_shown ? GameplayScript_Handler::Outcome::complete
                                                    : GameplayScript_Handler::Outcome::failed);
    }
}

TEST_F(OutcomeTest, TheFailedScreenSaysWhy) {
    // Puts a text under the failed screen and hands it to the handler. It is called before the
    // first frame in both halves, so the handler has its text in place when the level begins.
    auto reason = [&](Stage& s) {
        auto* t = sw::add_registered<sw::Text>(s.w.create_object("Reason", s.failed));
        s.gs->failedReasonText = t;
        return t;
    };
    {
        ModeSelection::select_mode(GameMode::parking);
        Stage s;
        sw::Text* text = reason(s);
        add_levels<LevelModel_Handler>(s, LevelMode::parking, 1);
        s.frames(1);
        s.gs->LevelFailedBecause("You touched a barrier!");
        s.gs->LevelFailedBecause("Out of time!");
        // The second call comes straight after the first, while the screen is still on its way.
        // Waiting past the delay makes sure that the text is read after both had their chance to
        // write it.
        s.until(s.w.time().game_time + 2.1);
        EXPECT_EQ(text->text(), "You touched a barrier!") << "the first reason holds";
    }
    reset_process_state();
    ModeSelection::select_mode(GameMode::parking);
    Stage s;
    sw::Text* text = reason(s);
    add_levels<LevelModel_Handler>(s, LevelMode::parking, 1);
    s.frames(1);
    s.gs->LevelFailedEvent(0.1f);
    s.until(s.w.time().game_time + 0.2);
    EXPECT_EQ(text->text(), "The job is not done.") << "a failure with no reason given";
}

// Two displays with different timing: the total jumps to the new balance at once, while the earned
// amount counts up through Score. Both must go on correctly when the video pays later on the same
// screen.
TEST_F(OutcomeTest, TheCompleteScreenCountsUpWhatItPaidAndTheVideoOnTop) {
    ModeSelection::select_mode(GameMode::parking);
    sw::settings().set_int("TotalCoinsEarned", 1000);
    sw::settings().set_int("SelectedLevel", 2);
    sw::settings().set_int("TotalLevelsUnlocked", 2);
    Stage s;
    use_scene_list(s);
    s.w.input_hook = [] { sw::ads().new_frame(); };
    add_wallet(s);
    add_levels<LevelModel_Handler>(s, LevelMode::parking, 5);
    auto& earned = s.w.create_object("CoinsEarned", s.complete);
    auto* earned_text = sw::add_registered<sw::Text>(earned);
    auto* score = sw::add_registered<sw::game::Score>(earned);
    score->field = earned_text;
    // At 600 a second, 320 coins take a little over half a second: still counting after three
    // frames, finished after one second. The further 500 take about 0.83 s, within the 1.5 s
    // waited for them.
    score->scoreSpeed = 600.0f;
    auto* total = sw::add_registered<sw::Text>(s.w.create_object("Total", s.complete));
    s.gs->coinsEarned = score;
    s.gs->coinsTotalText = total;
    s.frames(1);
    s.gs->levelCompleteDialoug();
    // 1000 in the balance, the bonus of 200 and entry 2 at 120 make 1320. It is checked without
    // running a frame, so the text has to be set within the call.
    EXPECT_EQ(total->text(), "Total: 1320");
    s.frames(3);
    const float shown = std::stof(earned_text->text());
    EXPECT_GT(shown, 0.0f) << "counting up from 0";
    EXPECT_LT(shown, 320.0f);
    s.until(s.w.time().game_time + 1.0);
    EXPECT_EQ(earned_text->text(), "320") << "200 bonus + 120 for level 2";

    s.gs->RewardTwoX();
    s.frames(2);
    // The video's flat 500 on top of 1320. The frames before this let the hook deliver the watched
    // video.
    EXPECT_EQ(total->text(), "Total: 1820");
    s.until(s.w.time().game_time + 1.5);
    // The count resumes from the 320 already shown and ends at 320 + 500 = 820; it does not start
    // over from 0.
    EXPECT_EQ(earned_text->text(), "820") << "the watched video counts on";
}

TEST_F(OutcomeTest, BackOnThePauseScreenResumesAndThePauseHoldsTheOfferSpinner) {
    ModeSelection::select_mode(GameMode::parking);
    Stage s;
    s.w.input_hook = [] { sw::input().new_frame(); };
    // Half a second is short enough for the offer to come up as soon as play begins, so the
    // spinner is already filling when the pause screen opens.
    add_levels<LevelModel_Handler>(s, LevelMode::parking, 1, {.timed = true, .time = 0.5f});
    s.start_play();
    s.frames(1);
    ASSERT_TRUE(s.rewarded_ad->active_self());
    // One complete press. The frame after the release matters: a key still held counts as the same
    // press, so the second call would otherwise not be taken as a new one.
    auto back = [&] {
        sw::input().set_key("Escape", true);
        s.frames(1);
        sw::input().set_key("Escape", false);
        s.frames(1);
    };
    back();
    ASSERT_TRUE(s.pause_screen->active_self());
    const float held = s.spinner->fill_amount();
    s.frames(300);
    // The back key does not change the time scale, so stopped time cannot be what holds the
    // spinner; the pause itself has to. Exact equality is meant: not one step may be added in 300
    // frames.
    EXPECT_EQ(s.spinner->fill_amount(), held) << "no time-out behind the pause screen";
    EXPECT_FALSE(s.failed->active_self());
    back();
    EXPECT_FALSE(s.pause_screen->active_self()) << "back does what Resume does";
    s.frames(3);
    EXPECT_GT(s.spinner->fill_amount(), held);
}

// ---- time-out watch and extra time ---------------------------------------------------

class TimeOutTest : public OutcomeTest {
  protected:
    // A timed level of `mode` with `seconds` on the clock, past its start.
    template <class Model>
    TimerScript& timed_level(Stage& s, LevelMode mode, float seconds) {
        add_levels<Model>(s, mode, 1, {.timed = true, .time = seconds});
        s.start_play();
        return *s.gs->level_model(mode)->timerScript;
    }
    // Frames until the failed screen shows (at most `limit`).
    static int frames_until_fail_call(Stage& s, TimerScript& timer, int limit) {
        // The sign watched for is the timer's object switching off, which happens when the grace
        // time runs out, two seconds ahead of the failed screen. The result is the number of
        // frames run, from 1, or -1 if the timer is still on after `limit` frames.
        for (int n = 1; n <= limit; ++n) {
            s.frames(1);
            if (!timer.object().active_self()) return n;
        }
        return -1;
    }
};

// Traces the time-out from the offer to the failed screen: the countdown stops and the offer
// appears, the spinner fills, the timer and the buttons go, and after two more seconds the failed
// screen shows.
TEST_F(TimeOutTest, TheOfferFillsInSecondsAndFailsTwoSecondsLater) {
    // The grace time is the same at any frame rate.
    for (const double frame : {1.0 / 60.0, 1.0 / 30.0}) {
        SCOPED_TRACE(frame);
        reset_process_state();
        ModeSelection::select_mode(GameMode::parking);
        Stage s;
        TimerScript& timer = timed_level<LevelModel_Handler>(s, LevelMode::parking, 0.5f);
        // The watch ran in the first frame of play already.
        EXPECT_TRUE(timer.stopTimer);
        EXPECT_TRUE(s.rewarded_ad->active_self());
        const double offered = s.w.time().game_time;
        // Ends when the timer switches off. The limit of 10 s of game time stops the loop if that
        // does not happen, and the check below then fails on the time measured.
        while (timer.object().active_self() && s.w.time().game_time < offered + 10.0)
            s.w.run_frame(frame);
        // The spinner fills by elapsed time, so the expected wait is its full amount divided by
        // its rate. The end can be noticed up to one frame late, hence a tolerance of one frame
        // plus a little for rounding; a fill counted in frames would miss at one of the two rates.
        EXPECT_NEAR(s.w.time().game_time - offered,
                    TimerScript::kSpinnerFull / TimerScript::kSpinnerPerSecond, frame + 1e-6);
        EXPECT_TRUE(s.buttons_hidden());
        EXPECT_FALSE(s.rewarded_ad->active_self());
        EXPECT_FALSE(s.failed->active_self());
        s.until(s.w.time().game_time + 2.05);
        EXPECT_TRUE(s.failed->active_self());
    }
}

TEST_F(TimeOutTest, ExtraTimeSavesTheLevelInEveryMode) {
    struct Case {
        GameMode mode;
        LevelMode levels;
    };
    const Case cases[] = {{GameMode::parking, LevelMode::parking},
                          {GameMode::road, LevelMode::road},
                          {GameMode::house, LevelMode::house},
                          {GameMode::destructable, LevelMode::destructable}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        reset_process_state();
        ModeSelection::select_mode(c.mode);
        Stage s;
        s.gs->timeToBeAlotedAfterRewardedVideo = 30.0f;
        TimerScript* timer = nullptr;
        // The model class is a template argument and has to be known at compile time, so the mode
        // held in the case is turned into a type here.
        switch (c.levels) {
            case LevelMode::parking:
                timer = &timed_level<LevelModel_Handler>(s, c.levels, 1.0f);
                break;
            case LevelMode::road:
                timer = &timed_level<LevelModel_HandlerRoad>(s, c.levels, 1.0f);
                break;
            case LevelMode::house:
                timer = &timed_level<LevelModel_HandlerHouse>(s, c.levels, 1.0f);
                break;
            case LevelMode::destructable:
                timer = &timed_level<LevelModel_HandlerDestructable>(s, c.levels, 1.0f);
                break;
        }
        s.until(s.w.time().game_time + 1.0);
        ASSERT_TRUE(timer->stopTimer);
        // Lets the spinner fill part of the way, so that the 0 expected after the reward shows a
        // real reset.
        s.frames(30);
        const float left = timer->time;
        // Calls the reward directly, with no video in between: this test is about what the reward
        // does to the timer, and the button that asks for the video has its own test.
        s.gs->VideoRewarded();
        // The 30 s are added to what was left on the clock, not put in its place.
        EXPECT_NEAR(timer->time, left + 30.0f, 0.05f);  // its first cycle runs at once
        EXPECT_FALSE(timer->stopTimer);
        EXPECT_FALSE(s.rewarded_ad->active_self());
        EXPECT_EQ(s.spinner->fill_amount(), 0.0f);
        s.until(s.w.time().game_time + 10.0);
        EXPECT_TRUE(timer->object().active_self());
        EXPECT_FALSE(s.failed->active_self());
        // Ten seconds later, left + 30 has gone down to left + 20. Together with the timer still
        // being on, this shows that the countdown, not the spinner, is running again.
        EXPECT_NEAR(timer->time, left + 20.0f, 0.2f);  // counting again
    }
}

TEST_F(TimeOutTest, OfferButtonHoldsTheSpinnerWhileTheVideoIsUp) {
    ModeSelection::select_mode(GameMode::road);
    Stage s;
    s.w.input_hook = [] { sw::ads().new_frame(); };
    TimerScript& timer = timed_level<LevelModel_HandlerRoad>(s, LevelMode::road, 0.2f);
    ASSERT_TRUE(s.rewarded_ad->active_self());
    sw::ads().queue_rewarded_outcome(false);
    // The spinner is stopped within the call, before the video has any result. Otherwise the grace
    // time could run out behind the video and fail the level while the player is watching.
    s.gs->ExtraTimeVideo();
    EXPECT_TRUE(timer.stopSpinner);
    s.frames(1);  // declined: the grace time runs on
    EXPECT_FALSE(timer.stopSpinner);
    EXPECT_TRUE(s.rewarded_ad->active_self());
    s.gs->ExtraTimeVideo();
    s.frames(1);  // watched
    EXPECT_FALSE(s.rewarded_ad->active_self());
    // The clock began at 0.2 s, so a value above 29 can only come from the extra time.
    EXPECT_GT(timer.time, 29.0f);
}

TEST_F(TimeOutTest, CompletedTimedLevelNeverTimesOut) {
    ModeSelection::select_mode(GameMode::parking);
    Stage s;
    TimerScript& timer = timed_level<LevelModel_Handler>(s, LevelMode::parking, 1.0f);
    s.gs->levelCompleteDialoug();
    EXPECT_TRUE(timer.stopTimer) << "the countdown stops with the outcome";
    // 400 frames run well past the one second on the clock, and -1 means that the timer did not
    // switch off in them. The wait after this covers the two-second delay of a failure that might
    // have been started unseen.
    EXPECT_EQ(frames_until_fail_call(s, timer, 400), -1);
    s.until(s.w.time().game_time + 2.02);
    EXPECT_FALSE(s.failed->active_self());
    EXPECT_FALSE(s.rewarded_ad->active_self());
    EXPECT_TRUE(s.complete->active_self());
}

// ---- pause, back key, skip, countdown display --------------------------------------------

TEST_F(OutcomeTest, BackKeyPausesWithoutStoppingTimeAndResumeGoesOn) {
    ModeSelection::select_mode(GameMode::parking);
    Stage s;
    s.w.input_hook = [] { sw::input().new_frame(); };
    add_levels<LevelModel_Handler>(s, LevelMode::parking, 1);
    s.frames(1);
    // 0.5 is neither stopped nor normal speed, so it shows whether the key touches the scale. It
    // must not, while resumeGameplay sets 1 whatever the scale was before.
    sw::set_time_scale(0.5f);
    sw::input().set_key("Escape", true);
    s.frames(1);
    sw::input().set_key("Escape", false);
    EXPECT_TRUE(s.pause_screen->active_self());
    EXPECT_EQ(sw::time().time_scale, 0.5f);
    s.gs->resumeGameplay();
    EXPECT_FALSE(s.pause_screen->active_self());
    EXPECT_EQ(sw::time().time_scale, 1.0f);
    // One request covers the whole round of pausing and resuming.
    EXPECT_EQ(sw::ads().interstitials_requested(), 1);
}

TEST_F(OutcomeTest, BackGoesHomeFromAResultAndOpensNothingOverTheObjectiveOrADecidedLevel) {
    // The back key depends on the state of the level: a result screen leads home, while the
    // objective or a level decided but not yet showing its result ignores the key. `before` brings
    // a new stage into one of these states.
    struct Case {
        const char* what;
        std::function<void(Stage&)> before;  // from a level that has just come up
        bool home;                           // else: nothing at all
    };
    const Case cases[] = {
        {"objective up", [](Stage& s) { s.until(3.5); }, false},
        {"failed, its screen not up yet",
         [](Stage& s) {
             s.start_play();
             s.gs->levelFail_CompleteStatusEvent(false);
             // 30 frames fall short of the two-second delay, so the level is already decided while
             // its screen is still missing.
             s.frames(30);
         },
         false},
        {"complete screen",
         [](Stage& s) {
             s.start_play();
             s.gs->levelCompleteDialoug();
         },
         true},
        {"failed screen",
         [](Stage& s) {
             s.start_play();
             s.gs->LevelFailedEvent(0.0f);
             // Even with a delay of 0 the screen comes up through the timed path, so it needs
             // frames to run before it can be seen.
             s.frames(2);
             ASSERT_TRUE(s.failed->active_self());
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset_process_state();
        sw::ads().reset();
        ModeSelection::select_mode(GameMode::parking);
        Stage s;
        use_scene_list(s);
        s.w.input_hook = [] { sw::input().new_frame(); };
        add_levels<LevelModel_Handler>(s, LevelMode::parking, 1);
        c.before(s);
        // Remembered rather than assumed, because the objective is up in one of the refusing cases
        // and gone in the other; the key must change neither.
        const bool objective = s.dialog->active_self();
        sw::input().set_key("Escape", true);
        s.frames(1);
        EXPECT_EQ(s.loading->active_self(), c.home);
        EXPECT_EQ(sw::ads().interstitials_requested(), c.home ? 1 : 0);
        // Home's main menu replaces this scene from the next frame on.
        if (c.home) {
            // The input outlives the stage, so the key is released before moving on. The rest of
            // the loop is skipped because it runs more frames, in which the main menu takes over
            // and the stage's objects go.
            sw::input().set_key("Escape", false);
            continue;
        }
        s.frames(2);  // held: one press only
        sw::input().set_key("Escape", false);
        s.frames(1);
        EXPECT_FALSE(s.pause_screen->active_self());
        EXPECT_EQ(s.dialog->active_self(), objective) << "the objective stays as it was";
        EXPECT_FALSE(s.loading->active_self());
        EXPECT_EQ(sw::ads().interstitials_requested(), 0);
        // The pause button is refused the same way.
        s.gs->pauseGameDialoug();
        EXPECT_FALSE(s.pause_screen->active_self());
    }
}

TEST_F(OutcomeTest, SkipButtonMarksTheModelAndShowsNothing) {
    ModeSelection::select_mode(GameMode::road);
    Stage s;
    add_levels<LevelModel_HandlerRoad>(s, LevelMode::road, 1,
                                       {.cutscene = true, .cutscene_duration = 4.0f});
    // The loading screen takes 3 s and the cutscene the next 4, so it ends at about 7.0. 3.5 is
    // inside it, and 8.0 further down is past its end.
    s.until(3.5);  // loading screen gone, cutscene running
    ASSERT_TRUE(s.buttons_hidden());
    s.gs->skipButtonPressed();
    // The button leaves a mark on the model and does no more by itself; buttons and objective stay
    // hidden even after the cutscene's time is over.
    EXPECT_TRUE(s.gs->returnLevelModelHandlerroad()->skipCutScene);
    EXPECT_TRUE(s.buttons_hidden());
    s.until(8.0);  // the cutscene's end brings nothing back
    EXPECT_TRUE(s.buttons_hidden());
    EXPECT_FALSE(s.dialog->active_self());
}

TEST_F(OutcomeTest, DisplayTimerShowsOnlyATimedLevelsCountdown) {
    for (bool timed : {false, true}) {
        SCOPED_TRACE(timed);
        reset_process_state();
        ModeSelection::select_mode(GameMode::house);
        Stage s;
        add_levels<LevelModel_HandlerHouse>(s, LevelMode::house, 1,
                                            {.timed = timed, .time = 60.0f});
        s.frames(1);
        TimerScript& timer = *s.gs->returnLevelModelHandlerHouse()->timerScript;
        // Switched off by hand first, so that the state afterwards is the work of
        // displayTimerScript alone.
        timer.object().set_active(false);
        s.gs->displayTimerScript();
        EXPECT_EQ(timer.object().active_self(), timed);
    }
}

// ---- free-mode pickers ---------------------------------------------------------------------

struct PickerCase {
    const char* name;
    // A plain function pointer is enough: the lambdas in the table capture nothing and convert to
    // it.
    void (*pick)(GameplayScript_Handler&);
    int machine;  // index into the stage's machines
    bool fades;
};

TEST_F(OutcomeTest, EachPickerBringsUpItsMachineAndAllButTheStoneLifterFade) {
    const PickerCase cases[] = {
        {"Roller", [](GameplayScript_Handler& g) { g.Roller(); }, 0, true},
        {"StoneLifter", [](GameplayScript_Handler& g) { g.StoneLifter(); }, 1, false},
        {"Picker", [](GameplayScript_Handler& g) { g.Picker(); }, 2, true},
        {"Cement", [](GameplayScript_Handler& g) { g.Cement(); }, 3, true},
        {"ForkLifter", [](GameplayScript_Handler& g) { g.ForkLifter(); }, 4, true},
        {"Telehandler", [](GameplayScript_Handler& g) { g.Telehandler(); }, 5, true},
        {"Loader", [](GameplayScript_Handler& g) { g.Loader(); }, 6, true},
    };
    for (const PickerCase& c : cases) {
        SCOPED_TRACE(c.name);
        reset_process_state();
        ModeSelection::select_mode(GameMode::free);
        Stage s;
        std::vector<sw::SceneObject*> machines = s.add_free_machines();
        s.frames(1);
        ASSERT_TRUE(s.free_camera->active_self());
        c.pick(*s.gs);
        // Checks all seven machines, not just the chosen one, so a picker that left a second
        // machine on would be noticed.
        for (int i = 0; i < 7; ++i) EXPECT_EQ(machines[i]->active_self(), i == c.machine) << i;
        EXPECT_FALSE(s.free_camera->active_self());
        EXPECT_FALSE(s.picker->active_self());
        EXPECT_TRUE(s.dummies->active_self());
        EXPECT_EQ(s.fade_played(), c.fades);
    }
}

// The picker buttons: an owned machine starts; one not owned leads to the
// main menu, whose store then opens on it; an index past the machines stops
// the step and changes nothing.
TEST_F(OutcomeTest, APickerButtonStartsAnOwnedMachineAndLeadsALockedOneToTheStore) {
    struct Case {
        const char* name;
        int machine;
        bool owned;
        int started;  // machine shown, -1: none
        int asked;    // the store's machine to open on, -1: none
    };
    const Case cases[] = {
        {"the first, always owned", 0, false, 0, -1},
        {"a bought machine", 4, true, 4, -1},
        {"a machine not owned", 5, false, -1, 5},
        {"no such machine", 7, true, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_process_state();
        ModeSelection::select_mode(GameMode::free);
        // The case "always owned" writes no key, so machine 0 has to be let through without one.
        // Index 7 is marked as owned, which makes the missing machine the one reason it can fail.
        if (c.owned) sw::settings().set_int(sw::game::unlocked_player_key(c.machine), 1);
        Stage s;
        use_scene_list(s);
        std::vector<sw::SceneObject*> machines = s.add_free_machines();
        // Past the 3 s of the loading screen, so that a loading screen seen after the pick has to
        // be the one on the way to the main menu.
        s.until(3.2);
        ASSERT_FALSE(s.loading->active_self());
        const std::size_t from = sw::log::line_count();
        // The guard catches what the step throws and logs it as an ERROR line. With index 7 this
        // lets the test go on and check that nothing changed.
        sw::guarded_step(*s.gs, "pickMachine", [&] { s.gs->pickMachine(c.machine); });
        for (int i = 0; i < 7; ++i) EXPECT_EQ(machines[i]->active_self(), i == c.started) << i;
        // This value is static and so outlives the scene change: it is how the store in the main
        // menu learns which machine to open on. -1 means that nothing was asked for.
        EXPECT_EQ(SelectionStoreHandler::openOnMachine, c.asked);
        EXPECT_EQ(s.picker->active_self(), c.started < 0);
        EXPECT_EQ(s.loading->active_self(), c.asked >= 0) << "the way to the main menu";
        EXPECT_EQ(log_lines_with(from, "ERROR"), c.machine == 7 ? 1 : 0);
        s.frames(5);
        // 1 is the main menu, reached through the load started by the pick; -1 means that no scene
        // was loaded at all.
        EXPECT_EQ(s.w.active_scene_index(), c.asked >= 0 ? 1 : -1);
    }
}

// Free mode entered through the store's Select brings up the store's pick
// once the loading screen goes, in place of the picker; a pick that cannot
// be driven gives the first machine; the next Free mode shows the picker.
TEST_F(OutcomeTest, FreeModeFromTheStoreStartsItsPickOnce) {
    struct Case {
        const char* name;
        int stored;
        bool owned;
        int started;
    };
    const Case cases[] = {
        {"an owned pick", 3, true, 3},
        {"a pick not owned", 3, false, 0},
        {"no such machine", 9, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_process_state();
        ModeSelection::select_mode(GameMode::free);
        sw::settings().set_int(sw::game::kCurrentSelectedPlayer, c.stored);
        if (c.owned) sw::settings().set_int(sw::game::unlocked_player_key(c.stored), 1);
        // Stands for the store's Select. The flag is static, so it survives the change of scene,
        // and it has to be used up by the first Free mode or the next one would skip the picker as
        // well.
        SelectionStoreHandler::drivePick = true;
        const std::size_t from = sw::log::line_count();
        {
            Stage s;
            std::vector<sw::SceneObject*> machines = s.add_free_machines();
            // 2.9 and 3.1 lie on either side of the moment the loading screen goes, at 3 s.
            s.until(2.9);
            for (auto* m : machines)
                EXPECT_FALSE(m->active_self()) << "not behind the loading screen";
            s.until(3.1);
            for (int i = 0; i < 7; ++i) EXPECT_EQ(machines[i]->active_self(), i == c.started) << i;
            EXPECT_FALSE(s.picker->active_self());
            EXPECT_FALSE(s.free_camera->active_self());
            EXPECT_TRUE(s.buttons_active());
            // Falling back to machine 0 is reported with one warning; a pick that could be used
            // gives none.
            EXPECT_EQ(log_lines_with(from, "WARNING"), c.started == c.stored ? 0 : 1);
        }
        EXPECT_FALSE(SelectionStoreHandler::drivePick);
        // A second stage in the same process state, with the stored pick still there but the flag
        // used up: no machine starts, and the picker is shown.
        Stage again;
        std::vector<sw::SceneObject*> machines = again.add_free_machines();
        again.until(3.2);
        for (auto* m : machines) EXPECT_FALSE(m->active_self());
        EXPECT_TRUE(again.picker->active_self());
    }
}

// ---- player placement ------------------------------------------------------------------------

TEST_F(OutcomeTest, RoadPlacementSharesTheLastSpawnFromLevelFiveAndIgnoresOthers) {
    struct Case {
        int stored;
        int spawn;  // -1: no move
    };
    // Levels 0 to 4 have spawn points of their own, and 5 to 9 share number 9. Outside 0 to 9, on
    // either side, the player is not moved.
    const Case cases[] = {{0, 0}, {4, 4}, {5, 9}, {7, 9}, {9, 9}, {12, -1}, {-1, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        reset_process_state();
        ModeSelection::select_mode(GameMode::parking);  // no flag test on road placement
        Stage s;
        sw::SceneObject& player = s.add_player_and_spawns();
        s.frames(1);
        // Written after the stage's first frame, so RoadConstruction has to read the stored level
        // when it is called and not rely on a value taken at the start.
        sw::settings().set_int("SelectedLevelRoad", c.stored);
        s.gs->RoadConstruction();
        const glm::vec3 expected =
            c.spawn < 0 ? glm::vec3(-5.0f, 0.0f, 0.0f) : Stage::road_spawn_position(c.spawn);
        EXPECT_EQ(player.transform().position(), expected);
    }
}

TEST_F(OutcomeTest, ParkingPlacementNeedsTheParkingFlagAndLogsTheLevel) {
    ModeSelection::select_mode(GameMode::road);
    Stage s;
    sw::SceneObject& player = s.add_player_and_spawns();
    s.frames(1);
    sw::settings().set_int("SelectedLevel", 4);
    s.gs->ParkingLevels();
    // In road mode the call is refused even though a valid parking level is stored; the same call
    // after the switch to parking moves the player.
    EXPECT_EQ(player.transform().position(), glm::vec3(-5.0f, 0.0f, 0.0f));
    ModeSelection::select_mode(GameMode::parking);
    const std::size_t from = sw::log::line_count();
    s.gs->ParkingLevels();
    EXPECT_EQ(player.transform().position(), Stage::parking_spawn_position(4));
    // Placement takes over the spawn point's rotation as well as its position. The stage turns its
    // parking spawns by 10 degrees per index: 40 for spawn 4 here, 20 for spawn 2 in the next
    // test.
    EXPECT_NEAR(player.transform().euler_angles().y, 40.0f, 1e-3f);
    // The logged number counts from 1, so index 4 is written as Level5.
    EXPECT_EQ(log_lines_with(from, "Level5"), 1);
}

// A parking level marked storeMachine puts the store's pick at its spawn
// point in place of the pickup, which goes; a pick that cannot be driven
// gives the first machine; an unmarked level places the pickup as before.
TEST_F(OutcomeTest, AParkingLevelMarkedForTheStoresMachinePlacesThePick) {
    struct Case {
        const char* name;
        bool marked;
        int stored;
        bool owned;
        int placed;  // machine, -1: the pickup
    };
    const Case cases[] = {
        {"an owned pick", true, 4, true, 4},
        {"a pick not owned", true, 4, false, 0},
        {"no such machine", true, 12, true, 0},
        {"a level that fixes its machine", false, 4, true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_process_state();
        ModeSelection::select_mode(GameMode::parking);
        sw::settings().set_int(sw::game::kSelectedLevel, 2);
        sw::settings().set_int(sw::game::kCurrentSelectedPlayer, c.stored);
        if (c.owned) sw::settings().set_int(sw::game::unlocked_player_key(c.stored), 1);
        Stage s;
        sw::SceneObject& pickup = s.add_player_and_spawns();
        std::vector<sw::SceneObject*> machines = s.add_free_machines();
        for (int i = 0; i < 3; ++i) {
            auto* model = s.add_level<LevelModel_Handler>(LevelMode::parking);
            model->storeMachine = c.marked;
            // Placement hangs on the level's start event, so it runs within the first frame. The
            // handler pointer is captured by value because the callback is kept beyond this loop.
            model->OnLevelStart.add(std::function<void()>([gs = s.gs] { gs->ParkingLevels(); }));
        }
        const std::size_t from = sw::log::line_count();
        s.frames(1);
        EXPECT_EQ(pickup.active_self(), c.placed < 0);
        for (int i = 0; i < 7; ++i) EXPECT_EQ(machines[i]->active_self(), i == c.placed) << i;
        // Whichever object was placed gets the same checks: the pick has to stand exactly where
        // the pickup would have, at spawn 2.
        sw::SceneObject& placed = c.placed < 0 ? pickup : *machines[c.placed];
        EXPECT_EQ(placed.transform().position(), Stage::parking_spawn_position(2));
        EXPECT_NEAR(placed.transform().euler_angles().y, 20.0f, 1e-3f);
        // In this table machine 0 comes up only as a replacement for a pick that cannot be driven,
        // so it goes with exactly one warning.
        EXPECT_EQ(log_lines_with(from, "WARNING"), c.placed == 0 ? 1 : 0);
        // All three levels carry the callback, so a single Level3 line shows that the selected
        // level, index 2, placed its machine once.
        EXPECT_EQ(log_lines_with(from, "Level3"), 1);
    }
}

}  // namespace
