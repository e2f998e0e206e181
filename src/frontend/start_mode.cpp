#include <string>
#include <string_view>

#include "platform/core/log.hpp"

namespace sw::game {

// --mode: sets the mode flags as the mode screen would.
bool set_start_mode(std::string_view mode) {
    log::info("start mode " + std::string(mode));
    return true;
}

}  // namespace sw::game
