#include "levelplay/LevelModelBase.hpp"

#include "levelplay/GameplayScript_Handler.hpp"
#include "platform/core/world.hpp"

namespace sw::game {

void LevelModelBase::start() {
    TimerScript& timer = *timerScript;
    GameplayScript_Handler& gameplay = *GameplayScript_Handler::gsh;
    timer.time = timeAloted;
    timer.timerText = gameplay.timerText;
    if (isTimeOn) {
        // Showing the timer's object is what starts its countdown.
        timer.object().set_active(true);
        timer.stopSpinner = false;
        timer.stopTimer = false;
        gameplay.timeBar->set_active(true);
    } else {
        timer.object().set_active(false);
        timer.stopSpinner = true;
        timer.stopTimer = true;
        gameplay.timeBar->set_active(false);
    }
}

sw::Routine LevelModelBase::cutSceneCalled() {
    // The controller owns this routine; the level may be gone when it wakes.
    sw::Ref<LevelModelBase> self(this);
    co_await sw::wait_seconds(cutSceneDuration);
    if (!self) co_return;
    GameplayScript_Handler& gameplay = *GameplayScript_Handler::gsh;
    if (!skipCutScene) {
        gameplay.showButtons();
        gameplay.ObjectiveDialoug();
    }
    // The skip button goes with the cutscene, skipped or not.
    gameplay.skipCutScene->set_active(false);
}

void LevelModelBase::skipCutSceneHandler() {
    skipCutScene = true;
    GameplayScript_Handler& gameplay = *GameplayScript_Handler::gsh;
    gameplay.showButtons();
    gameplay.ObjectiveDialoug();
    gameplay.skipCutScene->set_active(false);
}

}  // namespace sw::game
