#pragma once
// The level screen's controller: one grid of level buttons for whichever
// level mode is chosen, opened as far as the mode's stored progress allows.
// A pick is stored under the mode's selected-level key for the gameplay
// scene to read; a rewarded video pays coins.

#include <vector>

#include "frontend/Notice.hpp"
#include "platform/core/behaviour.hpp"
#include "platform/core/routine.hpp"
#include "platform/data/registry.hpp"
#include "platform/ui/ui.hpp"
#include "progress/StoredKeys.hpp"

namespace sw::game {

class LevelSelection : public sw::Behaviour {
    SW_COMPONENT(LevelSelection)
  public:
    // Coins a completed video pays, every time.
    static constexpr int kVideoReward = 700;

    // The level buttons in level order (index = level number), one grid for
    // all four modes. Each button's first child is its lock overlay: shown
    // means locked. Scene data starts them all shown; this only hides them.
    std::vector<sw::Ref<sw::SceneObject>> Levels;
    // How many levels each mode has, parking, road, house, destructable: the
    // gameplay scene's level lists, which this screen cannot read without
    // loading it (a test keeps the two the same). Buttons past the count
    // are hidden; a mode without a count shows every button.
    std::vector<int> levelCounts;
    sw::Ref<sw::Text> UserCoinsText;
    sw::Ref<sw::SceneObject> loadingPanel;
    sw::Ref<sw::Image> LoadingBar;  // may be absent
    sw::Ref<sw::Text> loading_Text;
    // Says which level opens a locked one, and what a video paid; may be absent.
    sw::Ref<Notice> notice;

    void start() override;

    // A press on level button `temp`: an open level is stored and played, a
    // locked one says which level opens it; every press asks for an
    // interstitial.
    void selectLevel(int temp);
    void PlayButtonClickSound();
    // The wallet's balance into UserCoinsText.
    void updateCoins();
    // Back to mode selection in the background; no panel.
    void BackBtn();
    void RewardTwoX();
    // The video's outcome: a complete watch pays, shows the payment and
    // refreshes the coin display.
    void reward(bool val);

    // The unlocked-level count last read (for tests and tools).
    int total_levels_unlocked() const { return totalLevelsUnlocked; }
    // The button count for that mode: its level count, at most the buttons.
    int shown_levels(LevelMode mode) const;

    static void describe(sw::TypeBuilder<LevelSelection>& t);

  private:
    void initLevelSelection();
    sw::SceneObject& lock_overlay(int level);
    // Hides the buttons past the mode's count; marks completed levels with
    // their "Done" badge and their stars, and levels skipped and not beaten
    // since with their "Skipped" mark (children found by name).
    void show_levels(LevelMode mode);
    sw::Routine LoadScene();

    int totalLevelsUnlocked = 0;
};

}  // namespace sw::game
