/*
 * One coroutine, launched from start, waits for the controller's loading screen to go inactive,
 * then keeps the camera object active until a game-time deadline passes or the model's skip flag
 * is raised.
 */
#include "levelplay/CutsceneCamera.hpp"

#include "levelplay/GameplayScript_Handler.hpp"
#include "levelplay/LevelModelBase.hpp"
#include "platform/core/world.hpp"

namespace sw::game {

void CutsceneCamera::start() {
    start_routine(Play(), "Play");
}

sw::Routine CutsceneCamera::Play() {
    auto* found = levelObject->get_component<LevelModelBase>();
    if (!found) throw sw::StepError(levelObject->path() + " has no level model");
    sw::Ref<LevelModelBase> model(found);
    if (!model->containsCutScene) co_return;
    // The controller starts the cutscene as its loading screen goes.
    co_await sw::wait_until(
        [] { return !GameplayScript_Handler::gsh->loadingScreen->active_self(); });
    cameraObject->set_active(true);
    const double end = sw::time().game_time + model->cutSceneDuration;
    // The model is tested before each read, so a level that goes away mid-shot ends the loop; the
    // 1e-7 slack keeps rounding from costing an extra frame.
    while (model && !model->skipCutScene && sw::time().game_time + 1e-7 < end)
        co_await sw::next_frame();
    cameraObject->set_active(false);
}

void CutsceneCamera::describe(sw::TypeBuilder<CutsceneCamera>& t) {
    t.field("levelObject", &CutsceneCamera::levelObject)
        .field("cameraObject", &CutsceneCamera::cameraObject);
}

}  // namespace sw::game
