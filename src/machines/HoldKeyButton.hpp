#pragma once
// An on-screen button that holds a key of the input layer (Home, End, ...)
// while a finger is on it, so code that reads the key answers touch too.
// Bound to a Button's pointer down (Press) and up (Release); hiding the
// button lets go of the key.

#include <string>

#include "platform/core/behaviour.hpp"
#include "platform/data/registry.hpp"

namespace sw::game {

class HoldKeyButton : public sw::Behaviour {
    SW_COMPONENT(HoldKeyButton)
  public:
    std::string key;

    void Press();
    void Release();

    void on_disable() override;

    static void describe(sw::TypeBuilder<HoldKeyButton>& t);

  private:
    bool held_ = false;
};

}  // namespace sw::game
