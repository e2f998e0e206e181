/*
 * Fills a type registry with the types the program uses: six are added directly, the rest by the
 * register function of each module.
 */
#include "app/demo.hpp"
#include "app/game_types.hpp"
#include "platform/audio/audio.hpp"
#include "platform/data/registry.hpp"
#include "platform/data/start_actions.hpp"
#include "platform/physics/physics.hpp"
#include "platform/render/render.hpp"
#include "platform/services/daily_rewards.hpp"
#include "platform/services/path_follower.hpp"
#include "platform/services/timed_rewards.hpp"
#include "platform/ui/ui.hpp"

namespace sw::app {

// run() calls this before it loads the persistent objects or a scene; a new module's types have to
// be added here to be registered by then.
void register_all_types(TypeRegistry& registry) {
    registry.add<StartActions>();
    registry.add<ActiveActions>();
    registry.add<TimeControl>();
    registry.add<sw::PathFollower>();
    registry.add<sw::DailyRewards>();
    registry.add<sw::TimedRewards>();
    register_ui_types(registry);
    register_audio_types(registry);
    register_render_types(registry);
    register_physics_types(registry);
    register_demo_types(registry);
    register_game_types(registry);
}

}  // namespace sw::app
