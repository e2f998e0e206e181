#include "platform/data/registry.hpp"
#include "progress/Score.hpp"
#include "progress/StoreScriptHandler.hpp"

namespace sw::game {

// Every behaviour of this subsystem, one line each.
void register_progress_types(TypeRegistry& registry) {
    registry.add<StoreScriptHandler>();
    registry.add<Score>();
}

}  // namespace sw::game
