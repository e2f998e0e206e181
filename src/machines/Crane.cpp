/*
 * Converts calls made while a control is held into small movements of two scene objects. Each
 * operation works out a signed amount and passes it to turn or move_hook, so the turning and the
 * hook movement each have one place that touches a transform. The hook operations test their own
 * limit first and pass the result along as a flag.
 */
#include "machines/Crane.hpp"

#include "platform/core/world.hpp"

namespace sw::game {

// `degrees` is the finished angle for this call, already multiplied by the frame time, unlike the
// step that move_hook takes.
void Crane::turn(float degrees) {
    craneTop->transform().rotate({0.0f, 1.0f, 0.0f}, degrees, sw::Transform::Space::self);
}

// `step` is a velocity in units a second and is scaled here, so callers must not scale it too. At
// 3 units a second and a 0.02 s frame the hook moves 0.06.
void Crane::move_hook(bool allowed, glm::vec3 step) {
    if (!allowed) return;
    sw::Transform& t = hook->transform();
    t.set_local_position(t.local_position() + step * sw::clock_of(*this).delta_time());
}

void Crane::TurnClockwise() {
    turn(turnSpeed * sw::clock_of(*this).delta_time());
}

void Crane::TurnAntiClockwise() {
    turn(-(turnSpeed * sw::clock_of(*this).delta_time()));
}

void Crane::LowerHook() {
    move_hook(hook->transform().local_position().y > hookLowerLimit, {0, -hookVerticalSpeed, 0});
}

void Crane::RaiseHook() {
    move_hook(hook->transform().local_position().y < hookRaiseLimit, {0, hookVerticalSpeed, 0});
}

void Crane::MoveHookForward() {
    // Forward is toward -x, so this limit is a lower bound. With the defaults, x = -29.99 still
    // passes and a 0.06 step ends at -30.05, where this test fails.
    move_hook(hook->transform().local_position().x > hookForwardsLimit,
              {-hookHorizontalSpeed, 0, 0});
}

void Crane::MoveHookBackwards() {
    move_hook(hook->transform().local_position().x < hookBackwardsLimit,
              {hookHorizontalSpeed, 0, 0});
}

void Crane::describe(sw::TypeBuilder<Crane>& t) {
    t.field("turnSpeed", &Crane::turnSpeed)
        .field("hookVerticalSpeed", &Crane::hookVerticalSpeed)
        .field("hookHorizontalSpeed", &Crane::hookHorizontalSpeed)
        .field("hookRaiseLimit", &Crane::hookRaiseLimit)
        .field("hookLowerLimit", &Crane::hookLowerLimit)
        .field("hookForwardsLimit", &Crane::hookForwardsLimit)
        .field("hookBackwardsLimit", &Crane::hookBackwardsLimit)
        .field("craneTop", &Crane::craneTop)
        .field("hook", &Crane::hook)
        .op("TurnClockwise", &Crane::TurnClockwise)
        .op("TurnAntiClockwise", &Crane::TurnAntiClockwise)
        .op("LowerHook", &Crane::LowerHook)
        .op("RaiseHook", &Crane::RaiseHook)
        .op("MoveHookForward", &Crane::MoveHookForward)
        .op("MoveHookBackwards", &Crane::MoveHookBackwards);
}

}  // namespace sw::game
