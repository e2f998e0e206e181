#include "machines/fork_types.hpp"

#include "machines/ForkController.hpp"
#include "machines/HoldKeyButton.hpp"
#include "machines/LiftControls.hpp"
#include "machines/TelehandlerForkliftController.hpp"
#include "platform/data/registry.hpp"

namespace sw::game {

// The forklift's and the telehandler's behaviours, one line each.
void register_fork_types(TypeRegistry& registry) {
    registry.add<ForkController>();
    registry.add<TelehandlerForkliftController>();
    registry.add<LiftControls>();
    registry.add<HoldKeyButton>();
}

}  // namespace sw::game
