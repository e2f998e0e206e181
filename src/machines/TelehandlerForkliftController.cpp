/*
 * Moves a boom, its sliding section and a fork carriage in fixed physics steps, driven by
 * on-screen buttons, keys and a pad. awake() takes the carriage's starting angles; fixed_update()
 * merges the input sources, steps each part toward its limit and then writes the kept carriage
 * angles back. The button ops only set flags, so a press lasts until its matching release op.
 */
#include "machines/TelehandlerForkliftController.hpp"

#include "machines/LiftControls.hpp"
#include "platform/core/input.hpp"
#include "platform/core/transform.hpp"
#include "platform/core/world.hpp"

namespace sw::game {

namespace {

// (-180, 180]: a carriage a little below level is slightly negative.
float signed_degrees(float degrees) {
    // 350 comes back as -10, so the comparisons with 0 and with the tilt limits work on one
    // continuous range.
    return sw::delta_angle(0.0f, degrees);
}

}  // namespace

// Needs detail1 set. From here on startRotDet is what counts: a turn given to the carriage
// elsewhere is overwritten in the next physics step.
void TelehandlerForkliftController::awake() {
    const glm::vec3 e = detail1->transform().local_euler_angles();
    startRotDet = {signed_degrees(e.x), signed_degrees(e.y), signed_degrees(e.z)};
}

void TelehandlerForkliftController::fixed_update() {
    sw::Transform& boom = Arrow1->transform();
    sw::Transform& inner = Arrow2->transform();
    // Speeds become amounts per step: at 20 degrees/s and a 0.02 s step, d is 0.4 degrees.
    const float step = sw::clock_of(*this).fixed_delta_time();
    const float d = ArrowSpeed * step;
    const float e = Arrow2SpeedForward * step;

    // Local copies, so a key held during this step does not stay set in the button flags.
    bool up = MovementUp, down = MovementDown;
    bool forward = Movementforward, backward = Movementbackward;
    sw::Input& in = sw::input();
    const bool keys = keys_reach(object());
    if (keys) {
        // A pad's shoulders arrive as R and F; its right stick runs the
        // boom out and in.
        up = up || in.key_held("R");
        down = down || in.key_held("F");
        forward = forward || in.key_held("T") || in.axis("RightY") < -0.5f;
        backward = backward || in.key_held("G") || in.axis("RightY") > 0.5f;
    }

    if (up) {
        const glm::quat before = boom.local_rotation();
        boom.set_local_rotation(
            sw::rotate_toward(before, sw::euler_to_quat({maxAngleArr, 0.0f, 0.0f}), d));
        // Adds the angle really turned, not d: with 0.1 degrees left to the limit and d at 0.4,
        // the carriage gets 0.1 and stays matched to the boom.
        startRotDet.x += sw::angle_between(before, boom.local_rotation());
    }
    if (down) {
        boom.set_local_rotation(sw::rotate_toward(boom.local_rotation(),
                                                  sw::euler_to_quat({minAngleArr, 0.0f, 0.0f}), d));
        if (startRotDet.x > 0.0f) startRotDet.x -= d;
    }
    if (keys && in.key_held("Home") && startRotDet.x > minAngleDet) startRotDet.x -= d;
    if (keys && in.key_held("End") && startRotDet.x < maxAngleDet) startRotDet.x += d;
    if (forward) inner.set_local_position(sw::move_toward(inner.local_position(), forwardPos, e));
    if (backward) inner.set_local_position(sw::move_toward(inner.local_position(), rearPos, e));
    detail1->transform().set_local_euler_angles(startRotDet);
}

void TelehandlerForkliftController::describe(sw::TypeBuilder<TelehandlerForkliftController>& t) {
    using T = TelehandlerForkliftController;
    // startRotDet is not listed, because awake() reads it from the carriage itself.
    t.field("Arrow1", &T::Arrow1)
        .field("Arrow2", &T::Arrow2)
        .field("detail1", &T::detail1)
        .field("maxAngleArr", &T::maxAngleArr)
        .field("minAngleArr", &T::minAngleArr)
        .field("maxAngleDet", &T::maxAngleDet)
        .field("minAngleDet", &T::minAngleDet)
        .field("ArrowSpeed", &T::ArrowSpeed)
        .field("Arrow2SpeedForward", &T::Arrow2SpeedForward)
        .field("forwardPos", &T::forwardPos)
        .field("rearPos", &T::rearPos)
        .field("MovementUp", &T::MovementUp)
        .field("MovementDown", &T::MovementDown)
        .field("Movementforward", &T::Movementforward)
        .field("Movementbackward", &T::Movementbackward)
        .op("pointerdown1", &T::pointerdown1)
        .op("pointerup1", &T::pointerup1)
        .op("pointerdown2", &T::pointerdown2)
        .op("pointerUp2", &T::pointerUp2)
        .op("Pointerdown3", &T::Pointerdown3)
        .op("Pointerup3", &T::Pointerup3)
        .op("Pointerdown4", &T::Pointerdown4)
        .op("Pointerup4", &T::Pointerup4);
}

}  // namespace sw::game
