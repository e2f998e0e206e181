#pragma once
// The stone lifter's arm: two buttons play its lift and lower animations,
// and after each move only the button for the opposite move can be pressed.
// R and F (a game controller's right and left shoulder) press them while the
// machine is driven; its control canvas shows just then.

#include "platform/core/behaviour.hpp"
#include "platform/data/registry.hpp"
#include "platform/render/effects.hpp"
#include "platform/ui/ui.hpp"

namespace sw::game {

class StoneLifter : public sw::Behaviour {
    SW_COMPONENT(StoneLifter)
  public:
    sw::Ref<sw::Animator> Stone;  // replaced on the first frame by its own object's
    sw::Ref<sw::Button> UpButton;
    sw::Ref<sw::Button> DownButton;
    sw::Ref<sw::SceneObject> controls;  // the canvas holding the two buttons

    void start() override;
    void update() override;

    // Each restarts its animation from the beginning, then leaves only the
    // other button pressable.
    void StoneUp();
    void StoneDown();

    static void describe(sw::TypeBuilder<StoneLifter>& t);
};

}  // namespace sw::game
