/*
 * Adds six behaviour classes to the registry it is given, one call for each, and keeps no state of
 * its own, so the caller chooses the registry and the moment.
 */
#include "machines/stone_types.hpp"

#include "machines/DrumSpin.hpp"
#include "machines/LoaderArm.hpp"
#include "machines/Pickup.hpp"
#include "machines/StoneGrab.hpp"
#include "machines/StoneLifter.hpp"
#include "machines/kinematicHinge.hpp"
#include "platform/data/registry.hpp"

namespace sw::game {

// One line per behaviour.
void register_stone_types(TypeRegistry& registry) {
    registry.add<StoneLifter>();
    registry.add<kinematicHinge>();
    registry.add<Pickup>();
    registry.add<StoneGrab>();
    registry.add<LoaderArm>();
    registry.add<DrumSpin>();
}

}  // namespace sw::game
