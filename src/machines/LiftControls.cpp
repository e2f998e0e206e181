/*
 * Passes the canvas to update_driven_controls at start and every frame, and answers on_screen
 * through the same function with no canvas, so both follow one rule.
 */
#include "machines/LiftControls.hpp"

#include "machines/driven_controls.hpp"

namespace sw::game {

bool LiftControls::on_screen() const {
    return update_driven_controls(object(), nullptr);
}

void LiftControls::start() {
    update_driven_controls(object(), controls.get());
}

void LiftControls::update() {
    update_driven_controls(object(), controls.get());
}

void LiftControls::describe(sw::TypeBuilder<LiftControls>& t) {
    t.field("controls", &LiftControls::controls);
}

// ForkController passes its own object, so a LiftControls there gates its keys.
bool keys_reach(const sw::SceneObject& object) {
    const auto* controls = object.get_component<LiftControls>();
    return !controls || controls->on_screen();
}

}  // namespace sw::game
