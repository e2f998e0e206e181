#pragma once
// Keeps two linked parts, such as the barrel and the rod of a hydraulic
// cylinder, pointing at each other as the machine moves them: after every
// frame's work each turns its forward axis toward the other's position,
// keeping its own up as near as it can. With either part unset it does
// nothing.

#include "platform/core/behaviour.hpp"
#include "platform/data/registry.hpp"

namespace sw::game {

class kinematicHinge : public sw::Behaviour {
    SW_COMPONENT(kinematicHinge)
  public:
    sw::Ref<sw::SceneObject> Hinge1;
    sw::Ref<sw::SceneObject> Hinge2;

    void late_update() override;

    static void describe(sw::TypeBuilder<kinematicHinge>& t);
};

}  // namespace sw::game
