#pragma once
// Shows a level's cutscene camera while the level's cutscene runs: from the
// moment the controller's loading screen goes away for the level's cutscene
// length, or until the cutscene is skipped. The camera's own Animator flies
// it (its default state plays when the camera is shown).

#include "platform/core/behaviour.hpp"
#include "platform/data/registry.hpp"

namespace sw::game {

class CutsceneCamera : public sw::Behaviour {
    SW_COMPONENT(CutsceneCamera)
  public:
    sw::Ref<sw::SceneObject> levelObject;  // carries the level model
    sw::Ref<sw::SceneObject> cameraObject;

    void start() override;

    static void describe(sw::TypeBuilder<CutsceneCamera>& t);

  private:
    sw::Routine Play();
};

}  // namespace sw::game
