#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "frontend/ModeSelection.hpp"
#include "platform/core/log.hpp"

namespace sw::game {

// --mode: sets the mode flags as the mode screen would, for starting a scene
// directly. An unknown mode leaves the flags as they are.
bool set_start_mode(std::string_view mode) {
    static constexpr std::array<std::pair<std::string_view, GameMode>, 5> kModes{{
        {"parking", GameMode::parking},
        {"road", GameMode::road},
        {"house", GameMode::house},
        {"destructable", GameMode::destructable},
        {"free", GameMode::free},
    }};
    for (auto& [name, value] : kModes) {
        if (name == mode) {
            ModeSelection::select_mode(value);
            log::info("start mode " + std::string(mode));
            return true;
        }
    }
    log::warning("start mode '" + std::string(mode) + "' is not a game mode; no mode set");
    return false;
}

}  // namespace sw::game
