// Stored key texts are what installed games hold: a "fixed" spelling would
// lose the player's progress.
#include "progress/StoredKeys.hpp"

#include "platform/services/daily_rewards.hpp"
#include "platform/services/timed_rewards.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using namespace sw::game;

TEST(StoredKeys, TextsAreExactlyWhatInstallsHold) {
    struct Case {
        std::string_view key;
        const char* text;
    };
    // The literals are the contract, odd spellings included: the selected key has "Destuctable"
    // while the unlocked key has "Destructable". Changing a constant to match the other would make
    // the game look under a key that existing installs do not have.
    const Case cases[] = {
        {kSelectedLevel, "SelectedLevel"},
        {kSelectedLevelRoad, "SelectedLevelRoad"},
        {kSelectedLevelHouse, "SelectedLevelHouse"},
        {kSelectedLevelDestuctable, "SelectedLevelDestuctable"},
        {kTotalLevelsUnlocked, "TotalLevelsUnlocked"},
        {kTotalLevelsUnlockedRoad, "TotalLevelsUnlockedRoad"},
        {kTotalLevelsUnlockedHouse, "TotalLevelsUnlockedHouse"},
        {kTotalLevelsUnlockedDestructable, "TotalLevelsUnlockedDestructable"},
        {kTotalCoinsEarned, "TotalCoinsEarned"},
        {kFirstTimeComing, "FirstTimeComing_1"},
        {kTotalCoins, "totalCoins"},
        {kGems, "Gems"},
        {kMyRewardKey, "MY_REWARD_KEY"},
        {kCurrentSelectedPlayer, "currentSelectedPlayer"},
        {kComingFromGP, "ComingFromGP"},
        {kPrivacyPolicy, "PrivacyPolicy"},
        {kSFXVol, "SFXVol"},
        {kVol, "Vol"},
        {kCurrentRewardIndex, "CurrentRewardIndex"},
        {kRewardsCompletionDateTime, "RewardsCompletionDateTime"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.key, c.text);
    // Ties this table to kAllFixedKeys by size, so a key added to that list without a row here
    // fails the test.
    EXPECT_EQ(std::size(cases), kAllFixedKeys.size());
    // No two settings share a key (keys are case-sensitive: "totalCoins" is
    // not "TotalCoinsEarned").
    std::set<std::string_view> distinct(kAllFixedKeys.begin(), kAllFixedKeys.end());
    // A set drops repeats, so a smaller size means that two settings share one text and would
    // overwrite each other.
    EXPECT_EQ(distinct.size(), kAllFixedKeys.size());
}

TEST(StoredKeys, MachineKeysAppendTheIndexWithoutPadding) {
    EXPECT_EQ(unlocked_player_key(0), "UnlockedPlayer0");
    EXPECT_EQ(unlocked_player_key(6), "UnlockedPlayer6");
    // A two-digit index shows that the number is appended as it is; padding would have changed the
    // shorter keys above.
    EXPECT_EQ(unlocked_player_key(10), "UnlockedPlayer10");
}

TEST(StoredKeys, EachLevelModeHasItsOwnPair) {
    struct Case {
        LevelMode mode;
        const char* selected;
        const char* unlocked;
    };
    const Case cases[] = {
        {LevelMode::parking, "SelectedLevel", "TotalLevelsUnlocked"},
        {LevelMode::road, "SelectedLevelRoad", "TotalLevelsUnlockedRoad"},
        {LevelMode::house, "SelectedLevelHouse", "TotalLevelsUnlockedHouse"},
        {LevelMode::destructable, "SelectedLevelDestuctable", "TotalLevelsUnlockedDestructable"},
    };
    for (const Case& c : cases) {
        const LevelModeKeys& k = level_mode_keys(c.mode);
        // Checks that the entry returned belongs to the mode asked for, which catches a lookup
        // that lands on a neighbour's row.
        EXPECT_EQ(k.mode, c.mode);
        EXPECT_EQ(k.selected, c.selected);
        EXPECT_EQ(k.unlocked, c.unlocked);
    }
}

TEST(StoredKeys, LevelRecordKeysNameTheModeAndTheZeroBasedLevel) {
    struct Case {
        LevelMode mode;
        int level;
        const char* best;
        const char* stars;
    };
    // The key is built from a prefix, the mode's word and the level index, joined by underscores.
    // Level 0 is therefore the first level, and level 10 is written without padding. The mode's
    // word belongs to the stored text, so renaming it would orphan saved times and stars.
    const Case cases[] = {
        {LevelMode::parking, 0, "BestTime_Parking_0", "Stars_Parking_0"},
        {LevelMode::road, 2, "BestTime_Road_2", "Stars_Road_2"},
        {LevelMode::house, 8, "BestTime_House_8", "Stars_House_8"},
        {LevelMode::destructable, 10, "BestTime_Destructable_10", "Stars_Destructable_10"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(best_time_key(c.mode, c.level), c.best);
        EXPECT_EQ(stars_key(c.mode, c.level), c.stars);
    }
}

}  // namespace

// This test stands outside the unnamed namespace but still finds the sw::game names, because the
// using directive inside that namespace also takes effect in the enclosing scope.
TEST(StoredKeys, PrizeServiceKeysAreTheServicesOwnAndCollideWithNone) {
    // The game's constants and the services' own must name the same stored entries. If either side
    // changed alone, the game would look at a key that the service does not write.
    EXPECT_EQ(kDailyRewardsLastClaim, sw::DailyRewards::kLastClaimKey);
    EXPECT_EQ(kDailyRewardsStreak, sw::DailyRewards::kStreakKey);
    EXPECT_EQ(kTimedRewardsLastClaimPrefix, sw::TimedRewards::kLastClaimPrefix);
    // Timed rewards keep one entry for each reward, made by appending its index to the prefix.
    EXPECT_EQ(sw::TimedRewards::last_claim_key(3), "TimedRewardsLastClaim3");
    std::set<std::string_view> all(kAllFixedKeys.begin(), kAllFixedKeys.end());
    // insert reports false in `second` when the text is already present. As the set grows with
    // each key, the three are compared with one another as well as with the fixed keys.
    for (std::string_view key :
         {kDailyRewardsLastClaim, kDailyRewardsStreak, kTimedRewardsLastClaimPrefix})
        EXPECT_TRUE(all.insert(key).second) << key;
}
