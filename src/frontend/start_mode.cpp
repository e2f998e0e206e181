#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "frontend/ModeSelection.hpp"
#include "platform/core/log.hpp"
#include "platform/store/settings_store.hpp"
#include "progress/StoredKeys.hpp"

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

// --level: for starting a level directly (tests, scripted play). The first
// mode flag set names the keys; the store keeps a higher unlock as it is.
bool set_start_level(int level) {
    for (LevelMode mode : kLevelModes) {
        if (!ModeSelection::is_set(mode)) continue;
        const LevelModeKeys& keys = level_mode_keys(mode);
        auto& store = settings();
        store.set_int(keys.selected, level);
        if (store.get_int(keys.unlocked, 0) < level) store.set_int(keys.unlocked, level);
        log::info("start level " + std::to_string(level));
        return true;
    }
    return false;
}

}  // namespace sw::game
