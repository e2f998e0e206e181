#pragma once
// Placed by scene data in the game's levels; it has no fields and does no
// work, and is kept so those scenes load.

#include "platform/core/behaviour.hpp"
#include "platform/data/registry.hpp"

namespace sw::game {

class PlayerActivator : public sw::Behaviour {
    SW_COMPONENT(PlayerActivator)
  public:
    static void describe(sw::TypeBuilder<PlayerActivator>& t);
};

}  // namespace sw::game
