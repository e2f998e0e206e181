#pragma once
// Shows the store's machine showcase, with the camera that frames it, while
// the store panel is shown, and hides it with the panel.

#include "platform/core/behaviour.hpp"
#include "platform/data/registry.hpp"
#include "platform/render/scene_render.hpp"
#include "platform/ui/canvas.hpp"

namespace sw::game {

class OnEnableDisable : public sw::Behaviour {
    SW_COMPONENT(OnEnableDisable)
  public:
    sw::Ref<sw::SceneObject> Guns;  // the machine models and their stage
    sw::Ref<sw::Canvas> canvas;     // the store panel's canvas
    sw::Ref<sw::Camera> SelectionCamera;

    void on_enable() override;
    void on_disable() override;

    static void describe(sw::TypeBuilder<OnEnableDisable>& t);
};

}  // namespace sw::game
