/*
 * Plays one of two animations on a button or key press and flips which button can be pressed. The
 * buttons' interactable state is the only record of which move comes next, and the keys consult it
 * too.
 */
#include "machines/StoneLifter.hpp"

#include "machines/driven_controls.hpp"
#include "platform/core/input.hpp"

namespace sw::game {

void StoneLifter::start() {
    Stone = object().get_component<sw::Animator>();
}

void StoneLifter::update() {
    // Called before the keys are looked at, so the canvas is passed on every frame, pressed or
    // not.
    if (!update_driven_controls(object(), controls.get())) return;
    // A key does what its button does, so a disabled button stops it too.
    if (sw::input().key_pressed("R") && UpButton->interactable) StoneUp();
    // Tested after R, so if both are pressed in one frame with UpButton enabled, StoneUp enables
    // DownButton and StoneDown then runs as well.
    if (sw::input().key_pressed("F") && DownButton->interactable) StoneDown();
}

void StoneLifter::StoneUp() {
    Stone->play("StoneLifterUp");
    UpButton->set_interactable(false);
    DownButton->set_interactable(true);
}

void StoneLifter::StoneDown() {
    Stone->play("StoneLifterDown");
    DownButton->set_interactable(false);
    UpButton->set_interactable(true);
}

void StoneLifter::describe(sw::TypeBuilder<StoneLifter>& t) {
    t.field("Stone", &StoneLifter::Stone)
        .field("UpButton", &StoneLifter::UpButton)
        .field("DownButton", &StoneLifter::DownButton)
        .field("controls", &StoneLifter::controls)
        .op("StoneUp", &StoneLifter::StoneUp)
        .op("StoneDown", &StoneLifter::StoneDown);
}

}  // namespace sw::game
