#pragma once
// Registration of every component type scene files may name.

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

}  // namespace sw::app
