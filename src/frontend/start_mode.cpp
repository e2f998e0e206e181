#include <array>
#include <cctype>
#include <string>
#include <string_view>
#include <utility>

#include "frontend/LevelSelection.hpp"
#include "frontend/ModeSelection.hpp"
#include "platform/core/log.hpp"
#include "platform/data/scene_loader.hpp"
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

// The level grid's scene: its counts are the gameplay scene's level lists (a
// shipped-scenes test keeps them equal) and it is far quicker to read.
constexpr const char* kLevelGridFile = "scenes/level_selection.json";

// --level's check, before anything is stored: the level must be one of the
// first set level mode's, as the level grid counts them.
std::string start_level_problem(int level, const sw::SceneSource& source) {
    const std::string option = "--level " + std::to_string(level);
    for (LevelMode mode : kLevelModes) {
        if (!ModeSelection::is_set(mode)) continue;
        // The --mode word.
        std::string name(level_mode_name(mode));
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));

        auto grid = sw::load_scene_file(kLevelGridFile, source);
        if (grid.error) return option + ": cannot count the levels: " + grid.error->message();
        const LevelSelection* screen = nullptr;
        for (auto& root : grid.roots)
            if (!screen) screen = root->get_component_in_children<LevelSelection>();
        const auto i = static_cast<std::size_t>(mode);
        if (!screen || i >= screen->levelCounts.size())
            return option + ": " + kLevelGridFile + " gives no level count for " + name;
        const int count = screen->levelCounts[i];
        if (level >= 0 && level < count) return {};
        if (count <= 0) return option + ": " + name + " has no levels";
        return option + ": " + name + " has " + std::to_string(count) + " levels (0 to " +
               std::to_string(count - 1) + ")";
    }
    return "--level needs --mode parking, road, house or destructable";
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
