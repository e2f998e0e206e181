#pragma once
// Registration of every component type scene files may name.

#include <filesystem>
#include <string>
#include <string_view>

namespace sw {
class TypeRegistry;
}

namespace sw::app {

// The game's own behaviours (one line per class, by subsystem).
void register_game_types(TypeRegistry& registry);
// Engine widgets, demo types and the game's.
void register_all_types(TypeRegistry& registry);
// --mode: sets the mode flags as the mode screen would. False for an unknown mode.
bool apply_start_mode(std::string_view mode);
// --level: stores it as the mode's selected level and opens it, as level
// selection would after playing up to it. False outside a level-based mode.
bool apply_start_level(int level);
// Why --level cannot start `level` in the mode set (empty: it can): outside a
// level mode, or outside the mode's levels, as the level grid in `assets`
// counts them. Stores nothing.
std::string start_level_problem(int level, const std::filesystem::path& assets);

}  // namespace sw::app
