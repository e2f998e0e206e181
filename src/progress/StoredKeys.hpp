#pragma once
// Every key the game keeps in the settings store, defined once. Readers and
// writers use these names, never a literal: the texts are what existing
// installs hold, misspellings included, so they must never be "fixed".

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace sw::game {

// ---- Level progress (0-based level indices, default 0) ----------------------

inline constexpr std::string_view kSelectedLevel = "SelectedLevel";  // parking
inline constexpr std::string_view kSelectedLevelRoad = "SelectedLevelRoad";
inline constexpr std::string_view kSelectedLevelHouse = "SelectedLevelHouse";
// Lacks the r that its unlock key has.
inline constexpr std::string_view kSelectedLevelDestuctable = "SelectedLevelDestuctable";
inline constexpr std::string_view kTotalLevelsUnlocked = "TotalLevelsUnlocked";  // parking
inline constexpr std::string_view kTotalLevelsUnlockedRoad = "TotalLevelsUnlockedRoad";
inline constexpr std::string_view kTotalLevelsUnlockedHouse = "TotalLevelsUnlockedHouse";
inline constexpr std::string_view kTotalLevelsUnlockedDestructable =
    "TotalLevelsUnlockedDestructable";

// ---- Coins and other currencies (int, default 0) -----------------------------

// The one coin balance the store, level rewards and coin displays use.
inline constexpr std::string_view kTotalCoinsEarned = "TotalCoinsEarned";
// 1 once the first-run coin grant was made.
inline constexpr std::string_view kFirstTimeComing = "FirstTimeComing_1";
// The reward box's own coin counter, apart from the balance.
inline constexpr std::string_view kTotalCoins = "totalCoins";
inline constexpr std::string_view kGems = "Gems";
// Running total of timed-reward amounts.
inline constexpr std::string_view kMyRewardKey = "MY_REWARD_KEY";

// ---- Machines, consent, screens, sound, reward box ---------------------------

// Followed by the machine's index: see unlocked_player_key().
inline constexpr std::string_view kUnlockedPlayerPrefix = "UnlockedPlayer";
// The machine last picked with the store's Select; where no level fixes the
// machine it is the one driven (progress/Machines.hpp: store_pick).
inline constexpr std::string_view kCurrentSelectedPlayer = "currentSelectedPlayer";
inline constexpr std::string_view kComingFromGP = "ComingFromGP";
inline constexpr std::string_view kPrivacyPolicy = "PrivacyPolicy";
// Floats, read with kVolumeDefault. The main menu's sound toggle writes
// "Vol" (0 or 1); nothing writes "SFXVol".
inline constexpr std::string_view kSFXVol = "SFXVol";
inline constexpr std::string_view kVol = "Vol";
inline constexpr float kVolumeDefault = 1.0f;
inline constexpr std::string_view kCurrentRewardIndex = "CurrentRewardIndex";
// Text: local date and time of the reward cycle's sixth claim, in the one
// form local_datetime_text writes ("YYYY-MM-DD HH:MM:SS"); empty once the
// box has opened again.
inline constexpr std::string_view kRewardsCompletionDateTime = "RewardsCompletionDateTime";

// "UnlockedPlayer" followed at once by the decimal index, no leading zeros:
// machine 10 is "UnlockedPlayer10".
inline std::string unlocked_player_key(int index) {
    return std::string(kUnlockedPlayerPrefix) + std::to_string(index);
}

// ---- Keys by level mode -------------------------------------------------------

// The four modes with levels; Free mode has none and no keys.
enum class LevelMode { parking, road, house, destructable };
// The order every screen tests the mode flags in.
inline constexpr std::array<LevelMode, 4> kLevelModes{LevelMode::parking, LevelMode::road,
                                                      LevelMode::house, LevelMode::destructable};

// Int, a bit per level (bit n: level n): levels passed by the skip video and
// not beaten since. Absent is none.
inline constexpr std::string_view kSkippedLevelsParking = "SkippedLevelsParking";
inline constexpr std::string_view kSkippedLevelsRoad = "SkippedLevelsRoad";
inline constexpr std::string_view kSkippedLevelsHouse = "SkippedLevelsHouse";
inline constexpr std::string_view kSkippedLevelsDestructable = "SkippedLevelsDestructable";

struct LevelModeKeys {
    LevelMode mode;
    std::string_view selected;  // the level to play
    std::string_view unlocked;  // the highest playable level
    std::string_view skipped;   // the levels skipped by video
};

inline constexpr std::array<LevelModeKeys, 4> kLevelModeKeys{{
    {LevelMode::parking, kSelectedLevel, kTotalLevelsUnlocked, kSkippedLevelsParking},
    {LevelMode::road, kSelectedLevelRoad, kTotalLevelsUnlockedRoad, kSkippedLevelsRoad},
    {LevelMode::house, kSelectedLevelHouse, kTotalLevelsUnlockedHouse, kSkippedLevelsHouse},
    {LevelMode::destructable, kSelectedLevelDestuctable, kTotalLevelsUnlockedDestructable,
     kSkippedLevelsDestructable},
}};

constexpr const LevelModeKeys& level_mode_keys(LevelMode mode) {
    return kLevelModeKeys[static_cast<std::size_t>(mode)];
}

// Every fixed key above (not the per-machine ones), for checks over all of them.
inline constexpr std::array<std::string_view, 20> kAllFixedKeys{
    kSelectedLevel,
    kSelectedLevelRoad,
    kSelectedLevelHouse,
    kSelectedLevelDestuctable,
    kTotalLevelsUnlocked,
    kTotalLevelsUnlockedRoad,
    kTotalLevelsUnlockedHouse,
    kTotalLevelsUnlockedDestructable,
    kTotalCoinsEarned,
    kFirstTimeComing,
    kTotalCoins,
    kGems,
    kMyRewardKey,
    kCurrentSelectedPlayer,
    kComingFromGP,
    kPrivacyPolicy,
    kSFXVol,
    kVol,
    kCurrentRewardIndex,
    kRewardsCompletionDateTime,
};

// ---- Level records (one pair per level of each mode) --------------------------

// Float seconds: the fastest completion of that level, "BestTime_House_2" for
// house level 2 (0-based, like every level index). Only ever improves.
inline constexpr std::string_view kBestTimePrefix = "BestTime_";
// Int 1..3: the most stars that level has earned, "Stars_House_2". Only
// rises; absent (0) means never completed.
inline constexpr std::string_view kStarsPrefix = "Stars_";

// The mode's word in those keys.
constexpr std::string_view level_mode_name(LevelMode mode) {
    switch (mode) {
        case LevelMode::parking:
            return "Parking";
        case LevelMode::road:
            return "Road";
        case LevelMode::house:
            return "House";
        case LevelMode::destructable:
            break;
    }
    return "Destructable";
}

inline std::string best_time_key(LevelMode mode, int level) {
    return std::string(kBestTimePrefix) + std::string(level_mode_name(mode)) + "_" +
           std::to_string(level);
}

inline std::string stars_key(LevelMode mode, int level) {
    return std::string(kStarsPrefix) + std::string(level_mode_name(mode)) + "_" +
           std::to_string(level);
}

// The skipped-levels key of a mode (progress/SkippedLevels.hpp).
constexpr std::string_view skipped_levels_key(LevelMode mode) {
    return level_mode_keys(mode).skipped;
}

// ---- Daily and timed prizes ---------------------------------------------------
// Written by the platform's DailyRewards and TimedRewards services, which
// define them (a test keeps these the same); listed here with the game's.

// Text: local date-time of the last daily claim.
inline constexpr std::string_view kDailyRewardsLastClaim = "DailyRewardsLastClaim";
// Int: consecutive days claimed up to that claim.
inline constexpr std::string_view kDailyRewardsStreak = "DailyRewardsStreak";
// Text, followed at once by the prize's index ("TimedRewardsLastClaim0"):
// local date-time of that timed prize's last claim.
inline constexpr std::string_view kTimedRewardsLastClaimPrefix = "TimedRewardsLastClaim";

}  // namespace sw::game
