#pragma once
// The stone lifter's grab. Its trigger volume takes hold of a stone (tagged
// "Stones") that it touches while it holds none: the stone goes to
// `holdPosition` and moves with the grab. Touching a place (tagged
// "StonePlace") while holding one sets the stone there, in the place's
// position and rotation, and hides the place, which is then filled. Held
// and set stones lose their colliders, so they neither block the machine nor
// get taken again.

#include "platform/core/behaviour.hpp"
#include "platform/data/registry.hpp"

namespace sw::game {

class StoneGrab : public sw::Behaviour {
    SW_COMPONENT(StoneGrab)
  public:
    sw::Ref<sw::SceneObject> holdPosition;  // unset: the grab itself
    sw::ActionList onPick;
    sw::ActionList onPlace;
    sw::Ref<sw::SceneObject> held;  // the stone in the grab, if any

    void on_trigger_enter(sw::SceneObject& other) override;

    static void describe(sw::TypeBuilder<StoneGrab>& t);

  private:
    void pick(sw::SceneObject& stone);
    void place(sw::SceneObject& spot);
};

}  // namespace sw::game
