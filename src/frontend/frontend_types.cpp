#include "frontend/SoundManager.hpp"
#include "platform/data/registry.hpp"

namespace sw::game {

// Every behaviour of this subsystem, one line each.
void register_frontend_types(TypeRegistry& registry) {
    registry.add<SoundManager>();
}

}  // namespace sw::game
