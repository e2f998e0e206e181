/*
 * Puts the crane's component classes into the caller's type registry in a single call; a behaviour
 * joining this group needs its header included above and its own add line in the function, which
 * keeps no state.
 */
#include "machines/crane_types.hpp"

#include "machines/Container.hpp"
#include "machines/Crane.hpp"
#include "machines/CraneCamera.hpp"
#include "machines/CraneKeys.hpp"
#include "machines/DashboardButton.hpp"
#include "machines/Hook.hpp"
#include "machines/Move.hpp"
#include "machines/TouchManager.hpp"
#include "platform/data/registry.hpp"

namespace sw::game {

// Every behaviour of the crane, one line each.
void register_crane_types(TypeRegistry& registry) {
    registry.add<Crane>();
    registry.add<DashboardButton>();
    registry.add<Move>();
    registry.add<Hook>();
    registry.add<TouchManager>();
    registry.add<Container>();
    registry.add<CraneCamera>();
    registry.add<CraneKeys>();
}

}  // namespace sw::game
