#pragma once
// Placed by scene data in the game's levels; it has no fields and does no
// work, and is kept so those scenes load.

#include "platform/core/behaviour.hpp"
#include "platform/data/registry.hpp"

namespace sw::game {

class NewBehaviourScript : public sw::Behaviour {
    SW_COMPONENT(NewBehaviourScript)
  public:
    static void describe(sw::TypeBuilder<NewBehaviourScript>& t);
};

}  // namespace sw::game
