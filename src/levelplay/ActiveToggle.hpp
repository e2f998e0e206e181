#pragma once
// Lets scene data show or hide an object from a button or an action list
// (closing a dialog, hiding a pressed skip button).

#include "platform/core/behaviour.hpp"
#include "platform/data/registry.hpp"

namespace sw::game {

class ActiveToggle : public sw::Behaviour {
    SW_COMPONENT(ActiveToggle)
  public:
    // Act on this component's own object.
    void Show() { object().set_active(true); }
    void Hide() { object().set_active(false); }
    void SetActive(bool active) { object().set_active(active); }

    static void describe(sw::TypeBuilder<ActiveToggle>& t) {
        t.op("Show", &ActiveToggle::Show)
            .op("Hide", &ActiveToggle::Hide)
            .op("SetActive", &ActiveToggle::SetActive);
    }
};

}  // namespace sw::game
