#pragma once
// The crane's own views: a camera in the cab and one on the ground. While
// its object is active one of them is the main camera (touches on the cab's
// controls are cast from it): the scene's main camera stands down, and gets
// the view back, placed where the crane's camera was, when the object goes
// (the crane is left, or the container has landed). SwitchView changes
// between the two; the ground camera keeps `groundTarget` (the hook) in view.

#include <vector>

#include "platform/core/behaviour.hpp"
#include "platform/data/registry.hpp"
#include "platform/render/scene_render.hpp"

namespace sw::game {

class CraneCamera : public sw::Behaviour {
    SW_COMPONENT(CraneCamera)
  public:
    sw::Ref<sw::Camera> cabCamera;
    sw::Ref<sw::Camera> groundCamera;
    sw::Ref<sw::SceneObject> groundTarget;  // optional
    bool fromGround = false;                // the view it starts with

    void on_enable() override;
    void on_disable() override;
    void late_update() override;

    void SwitchView();

    static void describe(sw::TypeBuilder<CraneCamera>& t);

  private:
    sw::Camera* shown() const;
    void show();

    std::vector<sw::Ref<sw::Camera>> stood_down_;
};

}  // namespace sw::game
