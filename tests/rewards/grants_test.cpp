// The main menu's grants as the shipped scene wires them: the video button,
// and the daily and timed prizes paid through their integrations.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "frontend/MainMenu_Manager.hpp"
#include "local_time.hpp"
#include "platform/audio/audio.hpp"
#include "platform/core/log.hpp"
#include "platform/core/world.hpp"
#include "platform/data/scene_loader.hpp"
#include "platform/services/ads.hpp"
#include "platform/services/app_services.hpp"
#include "platform/services/clock.hpp"
#include "platform/services/daily_rewards.hpp"
#include "platform/services/timed_rewards.hpp"
#include "platform/store/settings_store.hpp"
#include "progress/StoredKeys.hpp"
#include "register_types_once.hpp"
#include "rewards/IntegrationDailyRewards.hpp"
#include "rewards/IntegrationTimedRewards.hpp"
#include "rewards/ShowRewardAdButton.hpp"
#include "shipped_game.hpp"
#include "sqlite_write_trap.hpp"

namespace {

using test_support::local_time;

namespace fs = std::filesystem;
using namespace sw::game;

// Starts the menu with its adverts, daily and timed services, and drives it through button
// handlers and ClaimPrize. The helpers read whatever store is installed, so a test can swap in one
// on disk and keep using them. A test that presets coins does so after open_menu or stores the
// first-run flag, since the first-run grant comes with the menu's start.
class GrantsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test_support::register_types_once();
        sw::log::set_quiet(true);
        sw::reset_audio();
        sw::ads().reset();
        sw::install_settings(sw::SettingsStore::open_in_memory());
        // The clock stands still here, so the time stored with a claim can be compared as exact
        // text.
        sw::set_clock_for_tests(local_time("2026-03-10 10:00:00"));
    }
    void TearDown() override {
        sw::set_clock_for_tests(std::nullopt);
        sw::ads().reset();
        sw::reset_audio();
    }

    // The shipped main menu with the start-up objects, as the program runs it.
    void open_menu() {
        ASSERT_NO_FATAL_FAILURE(test_support::boot_shipped_game(*w));
        w->input_hook = [] { sw::ads().new_frame(); };
        ASSERT_TRUE(w->load_scene_now(1));
        frames(1);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) w->run_frame(1.0 / 60);
    }
    sw::SceneObject& at(const char* path) const {
        sw::SceneObject* o = w->find_path(path);
        EXPECT_TRUE(o) << path;
        return *o;
    }
    void click(const char* path) { at(path).get_component<sw::Button>()->on_click.invoke(); }
    static int coins() { return sw::settings().get_int(kTotalCoinsEarned, 0); }
    std::string label() const {
        return at("/UI/SafeArea/CoinDisplay/Amount").get_component<sw::Text>()->text();
    }
    // Compares whole lines, and from the start of the log, so lines logged before the test can
    // match too. A test that needs a line to be absent has to clear the log first.
    static bool logged(const std::string& line) {
        for (const auto& l : sw::log::lines_since(0))
            if (l == line) return true;
        return false;
    }

    std::unique_ptr<sw::World> w = std::make_unique<sw::World>();
};

constexpr const char* kWatch = "/UI/SafeArea/AdsPopup/WatchButton";

TEST_F(GrantsTest, AWatchedVideoPaysAndSwapsThePopupsASkippedOneDoesNothing) {
    struct Case {
        bool watched;
        int coins;
        bool offer_shown, coins_shown;
    };
    // Each pass starts with new settings, so the 0 coins of the skipped video and the 500 of the
    // watched one are both counted from nothing.
    for (const Case c : {Case{false, 0, true, false}, Case{true, 500, false, true}}) {
        w = std::make_unique<sw::World>();
        sw::install_settings(sw::SettingsStore::open_in_memory());
        sw::log::clear();
        open_menu();
        sw::ads().queue_rewarded_outcome(c.watched);
        click(kWatch);
        frames(1);
        EXPECT_EQ(sw::ads().rewarded_shown(), 1);
        EXPECT_EQ(coins(), c.coins) << c.watched;
        EXPECT_EQ(at("/UI/SafeArea/AdsPopup").active_self(), c.offer_shown) << c.watched;
        EXPECT_EQ(at("/UI/CoinsPopup").active_self(), c.coins_shown) << c.watched;
        EXPECT_EQ(logged("Working"), c.watched);
        // The coins popup brings the menu's label up to date.
        EXPECT_EQ(label(), std::to_string(c.coins));
        sw::ads().reset();
    }
}

TEST_F(GrantsTest, TwoWatchedVideosAddAThousand) {
    open_menu();  // after the first-run grant
    sw::settings().set_int(kTotalCoinsEarned, 40);
    for (int i = 0; i < 2; ++i) {
        // A watched video hides the offer and opens the coins popup, so each round shows the offer
        // again and closes the popup with its button. Two rounds make 40 + 2 * 500 = 1040.
        at("/UI/SafeArea/AdsPopup").set_active(true);
        click(kWatch);
        frames(1);
        click("/UI/CoinsPopup/Card/OkButton");
        frames(1);
    }
    EXPECT_EQ(coins(), 1040);
    EXPECT_EQ(label(), "1040");
    EXPECT_FALSE(at("/UI/CoinsPopup").active_self());
}

TEST_F(GrantsTest, AVideoThatEndsAfterTheMenuIsGoneStillPays) {
    open_menu();
    click(kWatch);
    // Asks for another scene while the video is still up, before a frame has run that could close
    // it. The payment therefore must not depend on the menu's popups or label, which go with the
    // scene.
    w->load_scene(2);
    frames(2);
    EXPECT_EQ(coins(), 500);
}

TEST_F(GrantsTest, TheVideoButtonMakesItsOwnButtonWhenItHasNone) {
    auto& o = w->create_object("Offer");
    // Built by hand outside the shipped menu: the object has no Button, and by the end of one
    // frame the component must have added one and hooked its click to the video.
    auto* b = sw::add_registered<ShowRewardAdButton>(o);
    b->AdsPopup = &w->create_object("Ads");
    b->CoinsPopup = &w->create_object("Coins");
    frames(1);
    auto* button = o.get_component<sw::Button>();
    ASSERT_TRUE(button);
    button->on_click.invoke();
    EXPECT_EQ(sw::ads().rewarded_shown(), 1);
}

TEST_F(GrantsTest, TimedPrizesGrowTheirOwnCounterWhateverTheUnit) {
    open_menu();
    auto& timed = *sw::TimedRewards::Instance;
    timed.prizeUnits = {"TOKENS", "COINS", "", "GEMS"};
    timed.prizeAmounts = {10, 25, 60, 150};
    sw::settings().set_int(kTotalCoinsEarned, 300);
    int expected = 0;
    // The unit is ignored and the amounts simply add up: 10, 35, 95, 245. Even the prize in COINS
    // leaves the wallet's 300 alone.
    for (int i = 0; i < 4; ++i) {
        timed.ClaimPrize(i);
        expected += timed.prizeAmounts[static_cast<std::size_t>(i)];
        EXPECT_EQ(sw::settings().get_int(kMyRewardKey, 0), expected) << timed.prizeUnits[i];
        // The wallet bar shows them as the tokens beside the coins.
        EXPECT_EQ(at("/UI/SafeArea/CoinDisplay/Tokens/Amount").get_component<sw::Text>()->text(),
                  std::to_string(expected));
    }
    EXPECT_EQ(coins(), 300);
}

TEST_F(GrantsTest, ADisabledTimedIntegrationGetsNothingAndSubscribesAgainWhenEnabled) {
    open_menu();
    auto& timed = *sw::TimedRewards::Instance;
    auto* integration = w->find<IntegrationTimedRewards>();
    ASSERT_TRUE(integration);
    integration->set_enabled(false);
    timed.ClaimPrize(0);
    EXPECT_EQ(sw::settings().get_int(kMyRewardKey, 0), 0);
    // A count of zero shows that disabling unsubscribes the handler, rather than leaving it in
    // place to ignore prizes.
    EXPECT_EQ(timed.claim_handler_count(), 0u);
    // If disabling left the old subscription behind, the second enable would add another and the
    // 25 would be paid as 50.
    integration->set_enabled(true);
    integration->set_enabled(false);
    integration->set_enabled(true);
    timed.ClaimPrize(1);
    EXPECT_EQ(sw::settings().get_int(kMyRewardKey, 0), 25);  // once, not once per enable
}

TEST_F(GrantsTest, ADailyPrizeCreditsTheWalletAndTheLabelAtOnce) {
    open_menu();
    sw::settings().set_int(kTotalCoinsEarned, 50);
    // No frame runs between the claim and the checks, so the label has to be updated by the claim
    // itself: 50 + 100 = 150.
    sw::DailyRewards::Instance->ClaimPrize(1);
    EXPECT_EQ(coins(), 150);
    EXPECT_EQ(label(), "150");
    EXPECT_TRUE(logged("COINS"));
    EXPECT_TRUE(logged("100"));
}

TEST_F(GrantsTest, ADisabledDailyIntegrationPaysNothingAndOneClaimPaysOnce) {
    open_menu();
    auto& daily = *sw::DailyRewards::Instance;
    auto* integration = w->find<IntegrationDailyRewards>();
    ASSERT_TRUE(integration);
    integration->set_enabled(false);
    daily.ClaimPrize(1);
    EXPECT_EQ(coins(), 0);
    // Three rounds of off and on must leave one subscription. Two would pay day 2's 150 twice and
    // show 300.
    for (int i = 0; i < 3; ++i) {
        integration->set_enabled(false);
        integration->set_enabled(true);
    }
    sw::set_clock_for_tests(local_time("2026-03-11 10:00:00"));
    daily.ClaimPrize(2);
    EXPECT_EQ(coins(), 150);
}

TEST_F(GrantsTest, ADailyPrizeIsOnDiskTheMomentItIsClaimed) {
    const fs::path dir = fs::temp_directory_path() / ("sw-daily-kill-" + std::to_string(getpid()));
    fs::remove_all(dir);
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    // A failed assertion in the child would not reach the parent's test result, so the child
    // reports by exit code: 0 when the claim paid 100, 3 when it did not. _exit runs no
    // destructors or exit handlers, which lets it stand for a kill.
    if (child == 0) {
        // Killed right after the claim: no clean shutdown, no final flush.
        sw::install_settings(sw::SettingsStore::open(dir));
        open_menu();
        sw::DailyRewards::Instance->ClaimPrize(1);
        _exit(coins() == 100 ? 0 : 3);
    }
    int status = 0;
    // The parent waits for the child to end before it opens the same directory, so what it reads
    // back comes from disk and not from a running game.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    sw::install_settings(sw::SettingsStore::open(dir));
    EXPECT_EQ(coins(), 100);
    EXPECT_EQ(sw::settings().get_int(kDailyRewardsStreak, 0), 1);
    EXPECT_EQ(sw::settings().get_text(kDailyRewardsLastClaim), "2026-03-10 10:00:00");
    sw::install_settings(sw::SettingsStore::open_in_memory());
    fs::remove_all(dir);
}

TEST_F(GrantsTest, ADailyClaimTheDiskRefusesIsNotMadeAndTheMenuShowsWhatIsSaved) {
    const fs::path dir = fs::temp_directory_path() / ("sw-daily-full-" + std::to_string(getpid()));
    fs::remove_all(dir);
    {
        // The disk counts as full from set_full(true) on, so opening the store, the menu's start
        // and the 50 coins are still saved.
        test_support::WriteTrap trap;
        sw::install_settings(sw::SettingsStore::open(dir));
        open_menu();
        sw::settings().set_int(kTotalCoinsEarned, 50);
        auto& notice = *MainMenu_Manager::mmsh->saveNotice;
        test_support::WriteTrap::set_full(true);
        sw::DailyRewards::Instance->ClaimPrize(1);
        frames(1);
        // The refused claim is taken back in memory as well: coins, label and the day's status
        // must agree with the disk, or the player would see money that a relaunch does not find.
        EXPECT_EQ(coins(), 50);
        EXPECT_EQ(label(), "50");
        EXPECT_TRUE(sw::DailyRewards::Instance->status().claimable);
        EXPECT_TRUE(logged("WARNING daily rewards: day 1 could not be saved; not claimed"));
        // With room again the same day pays, and nothing says it is unsaved.
        test_support::WriteTrap::set_full(false);
        sw::DailyRewards::Instance->ClaimPrize(1);
        frames(1);
        EXPECT_EQ(coins(), 150);
        EXPECT_EQ(label(), "150");
        EXPECT_FALSE(notice.active_self());
        sw::install_settings(sw::SettingsStore::open_in_memory());
    }
    sw::install_settings(sw::SettingsStore::open(dir));
    EXPECT_EQ(coins(), 150);
    EXPECT_EQ(sw::settings().get_int(kDailyRewardsStreak, 0), 1);
    sw::install_settings(sw::SettingsStore::open_in_memory());
    fs::remove_all(dir);
}

// What a daily claim and a timed claim touch on disk.
struct Claims {
    int coins, streak;
    std::string daily_claim;
    int tokens;
    std::string timed_claim;
    bool operator==(const Claims&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Claims& c) {
    return o << "{coins " << c.coins << ", streak " << c.streak << ", daily '" << c.daily_claim
             << "', tokens " << c.tokens << ", timed '" << c.timed_claim << "'}";
}

Claims claims_in(const sw::SettingsStore& s) {
    // Missing coins read as -1, which matches no expected state, while the other values may well
    // be absent before a claim. The key suffix 0 picks the first timed prize.
    return {s.get_int(kTotalCoinsEarned, -1), s.get_int(kDailyRewardsStreak, 0),
            s.get_text(kDailyRewardsLastClaim), s.get_int(kMyRewardKey, 0),
            s.get_text(std::string(kTimedRewardsLastClaimPrefix) + "0")};
}

TEST_F(GrantsTest, AGameKilledAtAnyWriteOfADailyOrTimedClaimLeavesItWholeOrNotMade) {
    // Day 1 pays 100 coins, the first timed prize 10 tokens.
    const std::string now = "2026-03-10 10:00:00";
    // The states in the order they are reached: seeded, daily claim paid, timed prize paid too.
    // Payment and claim record change together from row to row, so 150 coins with streak 0, for
    // example, matches none.
    const Claims states[] = {{50, 0, "", 0, ""}, {150, 1, now, 0, ""}, {150, 1, now, 10, now}};
    const fs::path root =
        fs::temp_directory_path() / ("sw-claims-kill-" + std::to_string(getpid()));
    fs::remove_all(root);
    bool seen[3] = {};
    int last_state = 0;
    const int kills = test_support::kill_sweep(
        root,
        [](const fs::path& dir) {
            auto s = sw::SettingsStore::open(dir);
            sw::SettingsStore::Batch all(*s);
            s->set_int(kTotalCoinsEarned, 50);
            // Keeps the first-run grant from touching the seeded 50.
            s->set_int(kFirstTimeComing, 1);
        },
        // Only the claims' writes are killed, not the menu's start.
        [this](const fs::path& dir) {
            sw::install_settings(sw::SettingsStore::open(dir));
            open_menu();
            // Failures here go out as exit codes, not assertions: 3 for a menu without its
            // services, 4 in the next step for claims that paid the wrong amounts.
            if (!sw::DailyRewards::Instance || !sw::TimedRewards::Instance) _exit(3);
        },
        [](const fs::path&) {
            sw::DailyRewards::Instance->ClaimPrize(1);
            sw::TimedRewards::Instance->ClaimPrize(0);
            if (coins() != 150 || sw::settings().get_int(kMyRewardKey, 0) != 10) _exit(4);
            sw::install_settings(nullptr);
        },
        [&](const fs::path& dir, test_support::KillRun run) {
            // Write 0 begins a sweep, so the comparison with the previous kill starts over.
            if (run.write == 0) last_state = 0;
            const Claims found = claims_in(*sw::SettingsStore::open(dir));
            int state = -1;
            for (int i = 0; i < 3; ++i)
                if (found == states[i]) state = i;
            // A fatal check, because it leaves the lambda before -1 could be used as an index into
            // seen.
            ASSERT_NE(state, -1) << "claimed but not paid, or paid but not claimed: " << found;
            seen[state] = true;
            EXPECT_GE(state, last_state) << found;
            last_state = state;
            if (run.finished) {
                EXPECT_EQ(state, 2);
            }
        });
    // Without this the sweep could pass by killing at writes that belong to neither claim.
    EXPECT_TRUE(seen[0] && seen[1] && seen[2]) << "the kills missed one of the claims";
    EXPECT_GE(kills, 4);
    std::error_code ec;
    fs::remove_all(root, ec);
}

}  // namespace
