#include "platform/data/registry.hpp"

namespace sw::game {

// Every behaviour of this subsystem, one line each.
void register_levelplay_types(TypeRegistry& /*registry*/) {}

}  // namespace sw::game
