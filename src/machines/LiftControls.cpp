#include "machines/LiftControls.hpp"

#include "platform/physics/vehicle_controller.hpp"

namespace sw::game {

namespace {

const sw::VehicleController* machine_of(const sw::SceneObject& object) {
    for (const sw::SceneObject* o = &object; o; o = o->parent())
        if (auto* v = o->get_component<sw::VehicleController>()) return v;
    return nullptr;
}

}  // namespace

bool LiftControls::on_screen() const {
    const sw::VehicleController* machine = machine_of(object());
    if (!machine || machine != sw::VehicleController::current()) return false;
    // The pedals go during an intro and once the level is over: so do these.
    const sw::SceneObject* pedals = machine->driving_canvas.get();
    return !pedals || pedals->active_in_hierarchy();
}

void LiftControls::start() {
    show(on_screen());
}

void LiftControls::update() {
    show(on_screen());
}

void LiftControls::show(bool on) {
    if (controls->active_self() != on) controls->set_active(on);
}

void LiftControls::describe(sw::TypeBuilder<LiftControls>& t) {
    t.field("controls", &LiftControls::controls);
}

bool keys_reach(const sw::SceneObject& object) {
    const auto* controls = object.get_component<LiftControls>();
    return !controls || controls->on_screen();
}

}  // namespace sw::game
