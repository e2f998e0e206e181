#pragma once
// A level's opening camera move: when the level's cutscene starts (the
// controller's loading screen goes away), shows the cutscene camera and flies
// it from one placement point to another over the level's cutscene length,
// then hides it again. A skip ends it at once.

#include "platform/core/behaviour.hpp"
#include "platform/data/registry.hpp"

namespace sw::game {

class LevelModelBase;

class CutsceneCamera : public sw::Behaviour {
    SW_COMPONENT(CutsceneCamera)
  public:
    sw::Ref<sw::SceneObject> levelObject;  // carries the level model
    sw::Ref<sw::SceneObject> cameraObject;
    sw::Ref<sw::SceneObject> startPoint;
    sw::Ref<sw::SceneObject> endPoint;
    float progress = 0.0f;  // of the move, 0..1

    void start() override;

    static void describe(sw::TypeBuilder<CutsceneCamera>& t);

  private:
    sw::Routine Play();
    void place(float t);
};

}  // namespace sw::game
