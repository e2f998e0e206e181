/*
 * Runs the reward box inside the shipped main menu and checks both what the player sees and what
 * is stored: the count, fill, slots, badge and the lock's countdown. A test stores its starting
 * values, then open_menu loads the scene, runs one frame and opens the box; claims and clock
 * changes follow, with frames run to let them take effect. Settings, clock, adverts, audio and log
 * belong to the process, not to a world, so SetUp puts them in a known state and tests that loop
 * over cases renew what they need.
 */
#include "rewards/RewardBox.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "frontend/MainMenu_Manager.hpp"
#include "local_time.hpp"
#include "platform/audio/audio.hpp"
#include "platform/core/log.hpp"
#include "platform/core/world.hpp"
#include "platform/data/scene_loader.hpp"
#include "platform/services/ads.hpp"
#include "platform/services/app_services.hpp"
#include "platform/services/clock.hpp"
#include "platform/store/settings_store.hpp"
#include "progress/StoredKeys.hpp"
#include "register_types_once.hpp"
#include "shipped_game.hpp"

namespace {

using sw::game::RewardBox;
namespace keys = sw::game;

// The test clock stands still at this moment however many frames run, which is why the sixth claim
// can expect exactly this text as its completion time.
constexpr const char* kNow = "2026-03-01 12:00:00";
constexpr const char* kBox = "/UI/RewardBox/Panel/Card";

using test_support::local_time;

// The shipped main menu, its reward box waiting 30 minutes after a cycle.
class RewardBoxTest : public ::testing::Test {
  protected:
    // FirstFrameShowsTheStoredCount also calls this by hand for each case, so it has to work
    // repeatedly within one test. The log is not cleared here; log_from marks where the new lines
    // begin, and logged() looks no further back.
    void SetUp() override {
        test_support::register_types_once();
        sw::log::set_quiet(true);
        sw::reset_audio();
        sw::ads().reset();
        sw::install_settings(sw::SettingsStore::open_in_memory());
        sw::set_clock_for_tests(local_time(kNow));
        sw::seed_random(11);
        log_from = sw::log::line_count();
    }
    void TearDown() override {
        sw::set_clock_for_tests(std::nullopt);
        sw::ads().reset();
        sw::reset_audio();
    }

    // Loads the menu; `before_first_frame` runs between the load and the
    // box's first frame.
    template <class F>
    void open_menu(F&& before_first_frame) {
        ASSERT_NO_FATAL_FAILURE(test_support::boot_shipped_game(*w));
        // Adverts close as the program's frame loop closes them.
        w->input_hook = [] { sw::ads().new_frame(); };
        ASSERT_TRUE(w->load_scene_now(1));
        // The scene's objects exist by now but have not run a frame, so the hook can use box() and
        // change widgets that the first frame may then overwrite.
        before_first_frame();
        frames(1);
        ASSERT_NE(w->find<RewardBox>(), nullptr);
        box().OpenUI();
    }
    void open_menu() {
        open_menu([] {});
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) w->run_frame(1.0 / 60);
    }
    // Click, the video (watched unless a test queues otherwise) and the 1.5 s fill.
    void claim() {
        // The loop below allows 180 frames, 3 s, which is twice the fill time and leaves room for
        // the video. A claim that hangs then fails the last check instead of looping forever.
        ASSERT_TRUE(button().interactable);
        box().WatchAdButtonClick();
        for (int i = 0; i < 60 * 3 && box().claiming(); ++i) frames(1);
        ASSERT_FALSE(box().claiming());
    }
    RewardBox& box() const { return *w->find<RewardBox>(); }
    sw::Button& button() const { return *box().watchAdButton; }
    sw::SceneObject& at_path(const std::string& rel) const {
        sw::SceneObject* o = w->find_path(std::string(kBox) + "/" + rel);
        if (!o) throw std::runtime_error("no " + rel);
        return *o;
    }
    std::string text(const std::string& rel) const {
        return at_path(rel).get_component<sw::Text>()->text();
    }
    bool active(const std::string& rel) const { return at_path(rel).active_self(); }
    float fill() const { return box().progressBarFill->fill_amount(); }
    bool logged(const std::string& line) const {
        auto lines = sw::log::lines_since(log_from);
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& l) { return l.find(line) != std::string::npos; });
    }
    // Stores a full count and the time it was reached. Whether the box comes up locked depends on
    // the clock: at 12:00 a time of 11:50:00 is still locked, while 11:30:00 has run out.
    void preset_locked(const char* completion) {
        sw::settings().set_int(keys::kCurrentRewardIndex, 6);
        sw::settings().set_text(keys::kRewardsCompletionDateTime, completion);
    }
    void expect_locked() {
        EXPECT_EQ(RewardBox::currentRewardIndex, 6);
        EXPECT_EQ(text("ProgressBack/Counter"), "6/6");
        EXPECT_FALSE(active("Badge"));
        EXPECT_TRUE(active("NoMoreRewards"));
        EXPECT_FALSE(button().interactable);
        EXPECT_EQ(fill(), 1.0f);
        for (int i = 0; i < 6; ++i) {
            EXPECT_FALSE(active("Slots/Slot" + std::to_string(i)));
            EXPECT_TRUE(active("Checks/Check" + std::to_string(i)));
        }
    }

    std::unique_ptr<sw::World> w = std::make_unique<sw::World>();
    std::size_t log_from = 0;
};

struct LoadCase {
    int stored;
    int index;          // as the box reads it
    float fill;         // -1: left as the scene had it
    const char* badge;  // empty: hidden
};

TEST_F(RewardBoxTest, FirstFrameShowsTheStoredCount) {
    // Clamping gives the index: -3 becomes 0 and 9 becomes 6. The badge counts what is left, so 2
    // shows 4 and 5 shows 1, and the fill is index / 6.
    const LoadCase cases[] = {
        {0, 0, -1, "6"},  // fresh: no fill set by code
        {2, 2, 2.0f / 6, "4"}, {5, 5, 5.0f / 6, "1"},
        {-3, 0, -1, "6"},  // outside 0 to 6: clamped, and logged
        {9, 6, 1.0f, ""},  // locked, its lock starting now
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE("stored " + std::to_string(c.stored));
        // googletest calls SetUp once per test, not per case. This call gives the case empty
        // settings and a new log mark, so a clamp warning from an earlier case cannot be found
        // again.
        SetUp();
        w = std::make_unique<sw::World>();
        sw::settings().set_int(keys::kCurrentRewardIndex, c.stored);
        // 0.37 is no multiple of 1/6, so finding it afterwards proves that the code set no fill at
        // count 0.
        open_menu([&] { box().progressBarFill->set_fill_amount(0.37f); });
        EXPECT_EQ(RewardBox::currentRewardIndex, c.index);
        EXPECT_EQ(text("ProgressBack/Counter"), std::to_string(c.index) + "/6");
        EXPECT_FLOAT_EQ(fill(), c.fill < 0 ? 0.37f : c.fill);
        EXPECT_EQ(active("Badge"), *c.badge != '\0');
        if (*c.badge) {
            EXPECT_EQ(text("Badge/Count"), c.badge);
        }
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(active("Slots/Slot" + std::to_string(i)), i >= c.index);
            EXPECT_EQ(active("Checks/Check" + std::to_string(i)), i < c.index);
        }
        EXPECT_EQ(logged("is outside 0 to 6"), c.stored != c.index);
        // Destroys this menu before the next SetUp swaps the settings under it. Assigning a new
        // world alone would build the new one first and free the old one last.
        w.reset();
    }
}

TEST_F(RewardBoxTest, IndexSixWithoutCompletionTimeIsLocked) {
    sw::settings().set_int(keys::kCurrentRewardIndex, 6);
    open_menu();
    expect_locked();
    EXPECT_TRUE(logged("Time Passed Since Last Reward: 0"));
    EXPECT_TRUE(logged("wait for 30 Minutes"));
    // Written down, so the lock ends after its wait on a later launch.
    EXPECT_EQ(sw::settings().get_text(keys::kRewardsCompletionDateTime), kNow);
    EXPECT_EQ(text("NoMoreRewards/Time"), "Opens in 30:00");
}

TEST_F(RewardBoxTest, AStoredTimeLaterThanNowOrUnreadableLocksFromNowAndOpensOnTime) {
    struct Case {
        const char* stored;
        const char* warning;  // null: the stored time is kept
        const char* shown;
        const char* opens;  // the box opens at this moment, not a second before
    };
    // The third row is a normal lock: 10 of its 30 minutes are gone at 12:00, so 20:00 remain and
    // it opens at 12:20. A time just 5 seconds ahead is already refused, and a refused time is
    // replaced by now, which moves the opening to 12:30.
    const Case cases[] = {
        {"2027-03-01 12:00:00", "is later than now", "Opens in 30:00", "2026-03-01 12:30:00"},
        {"2026-03-01 12:00:05", "is later than now", "Opens in 30:00", "2026-03-01 12:30:00"},
        {"2026-03-01 11:50:00", nullptr, "Opens in 20:00", "2026-03-01 12:20:00"},
        {"yesterday", "is not a date", "Opens in 30:00", "2026-03-01 12:30:00"},
        // Past the dates the game holds: later than now, or not a date at all.
        {"2300-01-01 00:00:00", "", "Opens in 30:00", "2026-03-01 12:30:00"},
        {"1900-01-01 00:00:00", "is not a date", "Opens in 30:00", "2026-03-01 12:30:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        w = std::make_unique<sw::World>();
        sw::install_settings(sw::SettingsStore::open_in_memory());
        sw::set_clock_for_tests(local_time(kNow));
        log_from = sw::log::line_count();
        preset_locked(c.stored);
        open_menu();
        expect_locked();
        EXPECT_EQ(text("NoMoreRewards/Time"), c.shown);
        // The replacement is saved too. Otherwise the bad time would be refused again at each
        // launch and the wait would start over.
        EXPECT_EQ(sw::settings().get_text(keys::kRewardsCompletionDateTime),
                  c.warning ? kNow : c.stored);
        EXPECT_EQ(logged(std::string("RewardsCompletionDateTime '") + c.stored + "' " +
                         (c.warning ? c.warning : "")),
                  c.warning != nullptr);
        const auto opens = local_time(c.opens);
        // Checks both sides of the edge in one loaded menu: a second early the box still counts
        // down, and a single frame at the exact moment opens it without a reload.
        sw::set_clock_for_tests(opens - std::chrono::seconds(1));
        frames(1);
        EXPECT_EQ(text("NoMoreRewards/Time"), "Opens in 00:01");
        sw::set_clock_for_tests(opens);
        frames(1);
        EXPECT_EQ(RewardBox::currentRewardIndex, 0);
        EXPECT_TRUE(button().interactable);
        EXPECT_EQ(sw::settings().get_int(keys::kCurrentRewardIndex, -1), 0);
    }
}

TEST_F(RewardBoxTest, ElapsedExactlyTheWaitUnlocks) {
    // 11:30:00 to 12:00:00 is exactly 30 minutes, so the comparison has to include the limit.
    preset_locked("2026-03-01 11:30:00");
    open_menu();
    EXPECT_TRUE(logged("Time Passed Since Last Reward: 30"));
    EXPECT_EQ(RewardBox::currentRewardIndex, 0);
    EXPECT_EQ(sw::settings().get_int(keys::kCurrentRewardIndex, -1), 0);
    EXPECT_EQ(sw::settings().get_text(keys::kRewardsCompletionDateTime, "-"), "");
    EXPECT_FALSE(active("NoMoreRewards"));
    EXPECT_TRUE(button().interactable);
}

TEST_F(RewardBoxTest, OneSecondShortOfTheWaitStaysLocked) {
    // 29 minutes and 59 seconds have passed. A wait compared in minutes rounded to the nearest
    // would open here.
    preset_locked("2026-03-01 11:30:01");
    open_menu();
    expect_locked();
    EXPECT_EQ(text("NoMoreRewards/Time"), "Opens in 00:01");
}

TEST_F(RewardBoxTest, CountdownRunsAndTheBoxOpensWhenItEnds) {
    preset_locked("2026-03-01 11:50:00");
    open_menu();
    EXPECT_EQ(text("NoMoreRewards/Time"), "Opens in 20:00");
    // The clock is moved by hand and one frame redraws the countdown: 12:20:00 less 12:01:05
    // leaves 18:55.
    sw::set_clock_for_tests(local_time("2026-03-01 12:01:05"));
    frames(1);
    EXPECT_EQ(text("NoMoreRewards/Time"), "Opens in 18:55");
    sw::set_clock_for_tests(local_time("2026-03-01 12:20:00"));
    frames(1);
    EXPECT_EQ(RewardBox::currentRewardIndex, 0);
    EXPECT_EQ(sw::settings().get_int(keys::kCurrentRewardIndex, -1), 0);
    EXPECT_FALSE(active("NoMoreRewards"));
    EXPECT_TRUE(active("Badge"));
    EXPECT_EQ(text("Badge/Count"), "6");
    EXPECT_EQ(text("ProgressBack/Counter"), "0/6");
    EXPECT_TRUE(active("Slots/Slot0"));
    EXPECT_FALSE(active("Checks/Check5"));
    // The locked box had a full bar, so unlocking must set the fill to 0 itself; a fresh load at
    // count 0 leaves the bar as the scene had it.
    EXPECT_EQ(fill(), 0.0f);
    EXPECT_TRUE(button().interactable);
}

TEST_F(RewardBoxTest, ClaimShowsLoadingAnimatesThenPays) {
    open_menu();
    box().WatchAdButtonClick();
    EXPECT_EQ(sw::ads().rewarded_shown(), 1) << "the same rewarded video as every reward";
    EXPECT_FALSE(button().interactable);
    EXPECT_EQ(text("WatchButton/Label"), "LOADING..");
    frames(80);  // the video closed, inside the 1.5 s fill
    // The label follows the video and the button follows the whole claim: the text is back once
    // the video closes, but the button stays disabled until the fill ends, so a second click
    // cannot overlap the first claim.
    EXPECT_EQ(text("WatchButton/Label"), "WATCH VIDEO");
    EXPECT_FALSE(button().interactable);
    EXPECT_GT(fill(), 0.0f);
    EXPECT_LT(fill(), 1.0f / 6);
    // Payment comes after the animation, so at 80 frames, about 1.33 s, nothing is stored yet; by
    // 180 frames the count is 1.
    EXPECT_FALSE(sw::settings().has(keys::kCurrentRewardIndex));
    frames(100);
    EXPECT_FLOAT_EQ(fill(), 1.0f / 6);
    EXPECT_TRUE(button().interactable);
    EXPECT_EQ(sw::settings().get_int(keys::kCurrentRewardIndex), 1);
    EXPECT_EQ(text("ProgressBack/Counter"), "1/6");
    EXPECT_EQ(text("Badge/Count"), "5");
}

TEST_F(RewardBoxTest, CoinRewardRaisesBothCountersAndTheMenuLabel) {
    // With this flag stored, the menu's start leaves the preset totals alone. The two counters
    // begin at different values, so copying one into the other would show: 50 becomes 150, 1000
    // becomes 1100, and the label follows the second.
    sw::settings().set_int(keys::kFirstTimeComing, 1);
    sw::settings().set_int(keys::kTotalCoinsEarned, 1000);
    sw::settings().set_int(keys::kTotalCoins, 50);
    open_menu();
    claim();  // reward 0: 100 coins
    EXPECT_EQ(sw::settings().get_int(keys::kTotalCoins), 150);
    EXPECT_EQ(sw::settings().get_int(keys::kTotalCoinsEarned), 1100);
    EXPECT_EQ(sw::game::MainMenu_Manager::mmsh->UserCoinsText->text(), "1100");
    EXPECT_TRUE(logged("<color=orange>Coins Reward : +100</color>"));
    EXPECT_TRUE(box().coinsRewardFx->is_playing());
    EXPECT_FALSE(sw::settings().has(keys::kGems));
}

TEST_F(RewardBoxTest, GemRewardGoesToGemsOnly) {
    sw::settings().set_int(keys::kCurrentRewardIndex, 1);
    sw::settings().set_int(keys::kFirstTimeComing, 1);
    sw::settings().set_int(keys::kTotalCoinsEarned, 1000);
    open_menu();
    claim();  // reward 1: 5 gems
    EXPECT_EQ(sw::settings().get_int(keys::kGems), 5);
    EXPECT_EQ(sw::game::MainMenu_Manager::mmsh->UserGemsText->text(), "5") << "the wallet bar";
    EXPECT_EQ(sw::settings().get_int(keys::kTotalCoinsEarned), 1000);
    EXPECT_FALSE(sw::settings().has(keys::kTotalCoins));
    EXPECT_TRUE(logged("<color=green>Gems Reward : +5</color>"));
    EXPECT_TRUE(box().gemssRewardFx->is_playing());
}

TEST_F(RewardBoxTest, AClaimSavedToAFileLeavesNoUnsavedNotice) {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("sw-reward-box-notice-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    sw::install_settings(sw::SettingsStore::open(dir));
    for (int index : {0, 1}) {  // a coin reward, then a gem reward
        sw::settings().set_int(keys::kCurrentRewardIndex, index);
        w = std::make_unique<sw::World>();
        open_menu();
        claim();
        EXPECT_FALSE(sw::settings().has_unsaved_changes()) << index;
        EXPECT_FALSE(sw::game::MainMenu_Manager::mmsh->saveNotice->active_self()) << index;
    }
    EXPECT_EQ(sw::game::MainMenu_Manager::mmsh->UserGemsText->text(), "5");
    sw::install_settings(sw::SettingsStore::open_in_memory());
    std::filesystem::remove_all(dir);
}

TEST_F(RewardBoxTest, SixthClaimEnablesThenDisablesAndLocks) {
    // Starting at 4 makes these the fifth and sixth claims. The fifth must leave the box open and
    // store no completion time; the sixth starts the lock.
    sw::settings().set_int(keys::kCurrentRewardIndex, 4);
    open_menu();
    claim();
    EXPECT_TRUE(button().interactable);  // after the fifth: enabled again
    EXPECT_FALSE(active("NoMoreRewards"));
    EXPECT_FALSE(sw::settings().has(keys::kRewardsCompletionDateTime));
    claim();
    expect_locked();
    EXPECT_EQ(sw::settings().get_int(keys::kCurrentRewardIndex), 6);
    EXPECT_EQ(sw::settings().get_text(keys::kRewardsCompletionDateTime), kNow);
    EXPECT_EQ(text("NoMoreRewards/Time"), "Opens in 30:00");
    // No seventh claim, whatever calls it.
    box().WatchAdButtonClick();
    // 200 frames are about 3.3 s, longer than a full claim takes, so a claim wrongly started by
    // the click would have raised the count by now.
    frames(200);
    EXPECT_EQ(sw::settings().get_int(keys::kCurrentRewardIndex), 6);
}

TEST_F(RewardBoxTest, AVideoClosedEarlyPaysNothing) {
    open_menu();
    sw::ads().queue_rewarded_outcome(false);
    box().WatchAdButtonClick();
    EXPECT_FALSE(button().interactable);
    frames(2);
    EXPECT_EQ(sw::ads().rewarded_shown(), 1);
    EXPECT_EQ(text("WatchButton/Label"), "WATCH VIDEO");
    EXPECT_TRUE(button().interactable);
    frames(200);
    EXPECT_FALSE(sw::settings().has(keys::kCurrentRewardIndex));
    EXPECT_FALSE(sw::settings().has(keys::kTotalCoins));
    EXPECT_FALSE(sw::settings().has(keys::kTotalCoinsEarned) &&
                 sw::settings().get_int(keys::kTotalCoinsEarned) != 0);
    EXPECT_EQ(RewardBox::currentRewardIndex, 0);
    EXPECT_EQ(text("ProgressBack/Counter"), "0/6");
}

TEST_F(RewardBoxTest, ClosingMidClaimStillPays) {
    open_menu();
    box().WatchAdButtonClick();
    // Closes the box while the video is still up, before a frame has run. The claim has to go on
    // with the canvas inactive, because the fill and the payment both come later.
    box().CloseUI();
    EXPECT_FALSE(box().rewardBoxUICanvas->active_self());
    EXPECT_TRUE(box().mainMenuUIPanel->active_self());
    frames(60 * 3);
    EXPECT_EQ(sw::settings().get_int(keys::kCurrentRewardIndex), 1);
    EXPECT_EQ(sw::settings().get_int(keys::kTotalCoins), 100);
}

}  // namespace
