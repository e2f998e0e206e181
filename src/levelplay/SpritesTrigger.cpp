/*
 * Passes contacts of the player's vehicle on to action lists and to the speed limit of whichever
 * vehicle is current, which need not be the object that touched the zone.
 */
#include "levelplay/SpritesTrigger.hpp"

#include <string>

#include "platform/core/log.hpp"
#include "platform/physics/vehicle_controller.hpp"

namespace sw::game {

void SpritesTrigger::on_trigger_enter(sw::SceneObject& other) {
    if (!other.compare_tag("Player")) return;
    set_top_speed(kInsideTopSpeed);
    onEnter.invoke();
    sw::log::info("Yes");
}

void SpritesTrigger::on_trigger_stay(sw::SceneObject& other) {
    if (!other.compare_tag("Player")) return;
    onStay.invoke();
    // Repeated each step, so a machine taken over inside the zone is limited too, and a limit
    // changed by `onStay` is overridden.
    set_top_speed(kInsideTopSpeed);
}

void SpritesTrigger::on_trigger_exit(sw::SceneObject& other) {
    if (!other.compare_tag("Player")) return;
    onExit.invoke();
    // Comes after the actions, so this limit replaces one they set.
    set_top_speed(kOutsideTopSpeed);
}

void SpritesTrigger::set_top_speed(float kmh) {
    sw::VehicleController* vehicle = sw::VehicleController::current();
    if (vehicle) {
        vehicle->set_top_speed(kmh);
        // Finding a vehicle rearms the warning for the next time there is none.
        warned_no_vehicle_ = false;
        return;
    }
    if (warned_no_vehicle_) return;
    warned_no_vehicle_ = true;
    sw::log::warning(object().path() + " SpritesTrigger: no machine is being driven; top speed " +
                     std::to_string(static_cast<int>(kmh)) + " not set");
}

void SpritesTrigger::describe(sw::TypeBuilder<SpritesTrigger>& t) {
    t.field("onEnter", &SpritesTrigger::onEnter)
        .field("onStay", &SpritesTrigger::onStay)
        .field("onExit", &SpritesTrigger::onExit);
}

}  // namespace sw::game
