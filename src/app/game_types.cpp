#include "app/game_types.hpp"

#include "platform/core/log.hpp"
#include "platform/data/registry.hpp"

namespace sw::app {

void register_game_types(TypeRegistry& /*registry*/) {}

bool apply_start_mode(std::string_view mode) {
    log::info("start mode " + std::string(mode));
    return true;
}

}  // namespace sw::app
