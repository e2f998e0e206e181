/*
 * Passes component registration and the start-mode and start-level requests on from the app layer
 * to the game layer, adding no checks of its own and handing results back unchanged.
 */
#include "app/game_types.hpp"

#include "machines/crane_types.hpp"
#include "machines/fork_types.hpp"
#include "platform/core/log.hpp"
#include "platform/data/registry.hpp"
#include "platform/data/scene_loader.hpp"

namespace sw::game {
// Declared by hand here, so these must be kept in step with their definitions; a changed parameter
// list shows up when linking, not when compiling this file.
void register_progress_types(TypeRegistry& registry);
void register_levelplay_types(TypeRegistry& registry);
void register_frontend_types(TypeRegistry& registry);
void register_stone_types(TypeRegistry& registry);
void register_rewards_types(TypeRegistry& registry);
bool set_start_mode(std::string_view mode);
bool set_start_level(int level);
std::string start_level_problem(int level, const SceneSource& source);
}  // namespace sw::game

namespace sw::app {

void register_game_types(TypeRegistry& registry) {
    game::register_progress_types(registry);
    game::register_levelplay_types(registry);
    game::register_frontend_types(registry);
    game::register_stone_types(registry);
    game::register_crane_types(registry);
    game::register_fork_types(registry);
    game::register_rewards_types(registry);
}

bool apply_start_mode(std::string_view mode) {
    return game::set_start_mode(mode);
}

bool apply_start_level(int level) {
    return game::set_start_level(level);
}

std::string start_level_problem(int level, const std::filesystem::path& assets) {
    // The temporary SceneSource lives until the call returns, and the caller gets a string of its
    // own.
    return game::start_level_problem(level, SceneSource{assets});
}

}  // namespace sw::app
