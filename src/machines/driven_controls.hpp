#pragma once
// A machine's working parts answer the player only while that machine is
// the one driven and its pedals are on screen (not during an intro, nor once
// the level is over). Their on-screen controls show just then, so a model
// with no VehicleController above it (a parked display machine, the store's
// showcase) never shows them.

namespace sw {
class SceneObject;
}

namespace sw::game {

// Whether the machine `part` belongs to is being worked; shows or hides
// `controls` (may be null) to match.
bool update_driven_controls(const sw::SceneObject& part, sw::SceneObject* controls);

}  // namespace sw::game
