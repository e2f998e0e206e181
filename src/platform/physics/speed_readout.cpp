/*
 * Puts a rounded speed on the object's Text, at once on the first update that finds a Text and
 * then each time `interval` seconds have gathered.
 */
#include "platform/physics/speed_readout.hpp"

#include <cmath>
#include <string>

#include "platform/core/log.hpp"
#include "platform/core/world.hpp"
#include "platform/physics/vehicle_controller.hpp"
#include "platform/ui/widgets.hpp"

namespace sw {

void SpeedReadout::update() {
    Text* text = object().get_component<Text>();
    if (!text) {
        if (!warned_) log::warning(object().path() + " SpeedReadout: no Text to show the speed on");
        warned_ = true;
        return;
    }
    since_ += time().delta_time();
    if (shown_ && since_ < interval) return;
    // Time past the interval is dropped, so refreshes fall on whole frames, slightly over
    // `interval` apart.
    since_ = 0.0f;
    shown_ = true;
    const VehicleController* v = VehicleController::current();
    const long kmh = v ? std::lround(std::abs(v->speed_kmh())) : 0;
    text->set_text(std::to_string(kmh) + " km/h");
}

void SpeedReadout::describe(TypeBuilder<SpeedReadout>& t) {
    t.field("interval", &SpeedReadout::interval);
}

}  // namespace sw
