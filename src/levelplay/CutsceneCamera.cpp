#include "levelplay/CutsceneCamera.hpp"

#include <algorithm>

#include <glm/gtc/quaternion.hpp>

#include "levelplay/GameplayScript_Handler.hpp"
#include "levelplay/LevelModelBase.hpp"
#include "platform/core/world.hpp"

namespace sw::game {

void CutsceneCamera::start() {
    start_routine(Play(), "Play");
}

void CutsceneCamera::place(float t) {
    progress = std::clamp(t, 0.0f, 1.0f);
    sw::Transform& a = startPoint->transform();
    sw::Transform& b = endPoint->transform();
    sw::Transform& cam = cameraObject->transform();
    cam.set_position(glm::mix(a.position(), b.position(), progress));
    cam.set_rotation(glm::slerp(a.rotation(), b.rotation(), progress));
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
    const float duration = model->cutSceneDuration;
    float elapsed = 0.0f;
    place(0.0f);
    while (model && !model->skipCutScene && elapsed < duration) {
        co_await sw::next_frame();
        elapsed += sw::time().delta_time();
        place(duration > 0.0f ? elapsed / duration : 1.0f);
    }
    place(1.0f);
    cameraObject->set_active(false);
}

void CutsceneCamera::describe(sw::TypeBuilder<CutsceneCamera>& t) {
    t.field("levelObject", &CutsceneCamera::levelObject)
        .field("cameraObject", &CutsceneCamera::cameraObject)
        .field("startPoint", &CutsceneCamera::startPoint)
        .field("endPoint", &CutsceneCamera::endPoint)
        .field("progress", &CutsceneCamera::progress);
}

}  // namespace sw::game
