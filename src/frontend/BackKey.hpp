#pragma once
// The back key (Escape; Android's back key arrives as Escape) presses the
// button that goes back from where the player is. Of all enabled BackKeys
// only the one enabled last answers: a popup's closes the popup before the
// screen's own goes back. A screen with no button for it runs `onBack`
// instead (the privacy screen asks to quit); with neither, back does nothing
// while this one is the last (a loading panel).

#include <vector>

#include "platform/core/behaviour.hpp"
#include "platform/data/registry.hpp"
#include "platform/ui/widgets.hpp"

namespace sw::game {

class BackKey : public sw::Behaviour {
    SW_COMPONENT(BackKey)
  public:
    sw::Ref<sw::Button> button;
    sw::ActionList onBack;  // only without a button

    void on_enable() override;
    void on_disable() override;
    void update() override;

    static void describe(sw::TypeBuilder<BackKey>& t);

  private:
    // Enabled ones, oldest first.
    static inline std::vector<sw::Ref<BackKey>> enabled_;
};

}  // namespace sw::game
