/*
 * Drives the level grid from stored progress. On start the set mode flag picks which unlock count
 * to read; the lock overlays up to that count are hidden, then the surplus buttons are hidden and
 * the rest badged. From then on the overlays themselves record what is locked: a press looks at
 * its button's overlay, not at the stored count, so start has to run before any press. An open
 * pick goes into the settings store before the gameplay load begins.
 */
#include "frontend/LevelSelection.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "frontend/ModeSelection.hpp"
#include "frontend/SceneLoading.hpp"
#include "frontend/SoundManager.hpp"
#include "platform/core/log.hpp"
#include "platform/core/world.hpp"
#include "platform/services/ads.hpp"
#include "platform/store/settings_store.hpp"
#include "progress/LevelRecord.hpp"
#include "progress/SkippedLevels.hpp"
#include "progress/StoreScriptHandler.hpp"
#include "progress/StoredKeys.hpp"

namespace sw::game {

namespace {

// BackBtn loads the first scene and LoadScene the second. MainMenu_Manager::Play loads mode
// selection by a literal 2, so a change in scene order has to reach both places.
constexpr int kModeSelectionScene = 2;
constexpr int kGameplayScene = 4;

struct ModeLine {
    LevelMode mode;
    const char* log_line;
};

// The unlock display and the pick test the flags in different fixed orders;
// only one flag is ever set, but both orders are kept as they are.
constexpr std::array<ModeLine, 4> kInitOrder{{
    {LevelMode::parking, "Parking"},
    {LevelMode::house, "House"},
    {LevelMode::road, "Road"},
    {LevelMode::destructable, "Desrtuctable"},
}};

// Needs only the settings side, no screen object, so the video callback can still pay after the
// level screen is gone. An unfinished video is logged and pays nothing.
void pay_video_reward(bool watched) {
    if (!watched) {
        log::info("Video Unavailable");
        return;
    }
    add_stored_coins(LevelSelection::kVideoReward);
}

}  // namespace

void LevelSelection::start() {
    initLevelSelection();
}

// The lock is found by position while the badges in show_levels are found by name, so the lock
// must stay child 0 when children are added. A button without children throws with its index
// instead of passing for an open one.
sw::SceneObject& LevelSelection::lock_overlay(int level) {
    sw::SceneObject& button = *sw::at(Levels, level, "Levels");
    if (button.child_count() == 0)
        throw sw::StepError("level button " + std::to_string(level) + " has no lock overlay");
    return *button.child(0);
}

void LevelSelection::initLevelSelection() {
    for (const ModeLine& m : kInitOrder) {
        if (!ModeSelection::is_set(m.mode)) continue;
        // The stored number serves as the index of the last open button, so the default 0 opens
        // the first level. With 10 buttons, a stored 3 opens indexes 0 to 3, 25 is cut to 9, and
        // -1 skips the loop.
        totalLevelsUnlocked = sw::settings().get_int(level_mode_keys(m.mode).unlocked, 0);
        // A count at or past the last button opens them all and goes no
        // further; a negative one opens none.
        const int last = std::min(totalLevelsUnlocked, static_cast<int>(Levels.size()) - 1);
        for (int level = 0; level <= last; ++level) lock_overlay(level).set_active(false);
        log::info(m.log_line);
        show_levels(m.mode);
    }
}

// The mode's enum value is the index into levelCounts, so the two orders must agree. With 10
// buttons a count of 12 gives 10 and a count of -3 gives 0.
int LevelSelection::shown_levels(LevelMode mode) const {
    const int buttons = static_cast<int>(Levels.size());
    const auto i = static_cast<std::size_t>(mode);
    if (i >= levelCounts.size()) return buttons;
    return std::clamp(levelCounts[i], 0, buttons);
}

// Sets both states, shown and hidden, on each button and badge, so the result doesn't depend on
// how the scene left them. A badge child that is absent is simply passed over.
void LevelSelection::show_levels(LevelMode mode) {
    const auto i = static_cast<std::size_t>(mode);
    if (i >= levelCounts.size())
        log::warning(object().path() + " LevelSelection: levelCounts has no entry " +
                     std::to_string(i) + "; showing every button");
    const int shown = shown_levels(mode);
    for (int level = 0; level < static_cast<int>(Levels.size()); ++level) {
        sw::SceneObject& button = *sw::at(Levels, level, "Levels");
        button.set_active(level < shown);
        if (level >= shown) continue;
        // Zero stars stands for not beaten. Done needs more than zero and Skipped needs exactly
        // zero, so a button never shows both.
        const int stars = stored_stars(mode, level);
        if (sw::SceneObject* done = button.find_child("Done")) done->set_active(stars > 0);
        // A skip is marked until the level is beaten.
        if (sw::SceneObject* skipped = button.find_child("Skipped"))
            skipped->set_active(stars == 0 && is_skipped(mode, level));
        if (sw::SceneObject* row = button.find_child("Stars")) {
            row->set_active(stars > 0);
            show_stars(*row, stars);
        }
    }
}

sw::Routine LevelSelection::LoadScene() {
    return load_scene_with_panel(kGameplayScene, loadingPanel, LoadingBar, loading_Text);
}

// `temp` counts from 0, both as button index and as the stored selection. For a locked button 3
// the notice reads "Complete level 3 to unlock level 4", and nothing is stored or loaded.
void LevelSelection::selectLevel(int temp) {
    for (LevelMode mode : kLevelModes) {
        if (!ModeSelection::is_set(mode)) continue;
        if (lock_overlay(temp).active_self()) {
            // Buttons count from 1: button `temp` is level temp + 1, opened by level temp.
            show_notice(notice, temp == 0 ? "Level 1 is locked"
                                          : "Complete level " + std::to_string(temp) +
                                                " to unlock level " + std::to_string(temp + 1));
            continue;
        }
        // Stored before the load starts, because the gameplay scene reads this key to know which
        // level to run.
        sw::settings().set_int(level_mode_keys(mode).selected, temp);
        start_routine(LoadScene(), "LoadScene");
    }
    // Placed after the loop so that a press asks once, whether the level was open, locked or no
    // mode was set.
    sw::ads().show_interstitial();
}

void LevelSelection::PlayButtonClickSound() {
    SoundManager::click();
}

void LevelSelection::updateCoins() {
    UserCoinsText->set_text(std::to_string(StoreScriptHandler::storeScript->getTotalEarnedCoins()));
}

void LevelSelection::BackBtn() {
    World::current()->load_scene_async(kModeSelectionScene);
}

void LevelSelection::RewardTwoX() {
    // The video closes on a later frame, possibly after this screen is gone;
    // paying needs nothing of the screen.
    sw::Ref<LevelSelection> self(this);
    // The coins are added once on either branch, since reward() itself goes through
    // pay_video_reward. Only the coin text and the notice are lost when the screen is gone.
    sw::ads().show_rewarded([self](bool val) {
        if (LevelSelection* s = self.get())
            s->reward(val);
        else
            pay_video_reward(val);
    });
}

void LevelSelection::reward(bool val) {
    // Paid before updateCoins, so the total is read after the coins have been added.
    pay_video_reward(val);
    if (!val) return;
    updateCoins();
    show_notice(notice, "+" + std::to_string(kVideoReward) + " coins");
}

void LevelSelection::describe(sw::TypeBuilder<LevelSelection>& t) {
    using L = LevelSelection;
    // Fields and ops are bound by these strings, so renaming a member here also means changing the
    // scene data that refers to it.
    t.field("Levels", &L::Levels)
        .field("levelCounts", &L::levelCounts)
        .field("UserCoinsText", &L::UserCoinsText)
        .field("loadingPanel", &L::loadingPanel)
        .field("LoadingBar", &L::LoadingBar)
        .field("loading_Text", &L::loading_Text)
        .field("notice", &L::notice)
        .op("selectLevel", &L::selectLevel)
        .op("PlayButtonClickSound", &L::PlayButtonClickSound)
        .op("updateCoins", &L::updateCoins)
        .op("BackBtn", &L::BackBtn)
        .op("RewardTwoX", &L::RewardTwoX)
        .op("reward", &L::reward);
}

}  // namespace sw::game
