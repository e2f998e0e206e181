/*
 * Decides whether a part's machine is the one being driven, and switches its on-screen controls to
 * match.
 */
#include "machines/driven_controls.hpp"

#include "platform/core/scene_object.hpp"
#include "platform/physics/vehicle_controller.hpp"

namespace sw::game {

namespace {

// Starts at the part itself and climbs, so the nearest controller wins; null when the root is
// passed without one.
const sw::VehicleController* machine_of(const sw::SceneObject& part) {
    for (const sw::SceneObject* o = &part; o; o = o->parent())
        if (const auto* vc = o->get_component<sw::VehicleController>()) return vc;
    return nullptr;
}

}  // namespace

bool update_driven_controls(const sw::SceneObject& part, sw::SceneObject* controls) {
    const sw::VehicleController* vc = machine_of(part);
    const sw::SceneObject* pedals = vc ? vc->driving_canvas.get() : nullptr;
    // A machine with no pedals canvas set counts as having them on screen.
    const bool driven =
        vc && vc == sw::VehicleController::current() && (!pedals || pedals->active_in_hierarchy());
    if (controls && controls->active_self() != driven) controls->set_active(driven);
    return driven;
}

}  // namespace sw::game
