#pragma once
// A button that acts only once it has been held for a while, so a finger
// that brushes it on the way to a neighbour does nothing: Reset in a level.
// While the button is held `fill` grows from empty to full; at `seconds`
// the `onHeld` list runs, once per press. Letting go early empties it.
// Sits on the Button's object; the Button's own click list stays empty.

#include "platform/core/behaviour.hpp"
#include "platform/core/ref.hpp"
#include "platform/data/registry.hpp"
#include "platform/ui/widgets.hpp"

namespace sw::game {

class HoldToAct : public sw::Behaviour {
    SW_COMPONENT(HoldToAct)
  public:
    float seconds = 0.5f;  // game time held before it acts
    sw::Ref<sw::Image> fill;
    sw::ActionList onHeld;

    void update() override;
    void on_disable() override;

    // How far the hold has come, 0..1.
    float progress() const;

    static void describe(sw::TypeBuilder<HoldToAct>& t);

  private:
    void show(float amount);

    float held_ = 0.0f;
    bool acted_ = false;
    bool warned_ = false;
};

}  // namespace sw::game
