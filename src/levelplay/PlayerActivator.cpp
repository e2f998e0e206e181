/*
 * Describes nothing to the type builder, so scene data has no field to set.
 */
#include "levelplay/PlayerActivator.hpp"

namespace sw::game {

void PlayerActivator::describe(sw::TypeBuilder<PlayerActivator>&) {}

}  // namespace sw::game
