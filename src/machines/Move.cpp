/*
 * Applies six hold flags to the hook and the crane top every frame. The flags are independent, so
 * several movements can happen in one frame, in the order they are tested. Each hook move checks
 * its bound first and then takes a whole step, while turning has no bound.
 */
#include "machines/Move.hpp"

#include "platform/core/log.hpp"
#include "platform/core/world.hpp"

namespace sw::game {

namespace {

constexpr float kStep = 0.1f;
constexpr float kTurnSpeed = 30.0f;  // degrees a second
// Bounds of the hook's local position, strict.
constexpr float kMaxX = -4.510573f;
constexpr float kMinX = -32.31222f;
constexpr float kMinY = -10.70067f;
constexpr float kMaxY = 1.0f;

}  // namespace

void Move::update() {
    // These read the position anew at each call, so a later test sees the steps already taken in
    // the same frame.
    auto x = [&] { return hocks->transform().local_position().x; };
    auto y = [&] { return hocks->transform().local_position().y; };
    // The step follows the hook's own axes, while the bounds are on its position in the parent's
    // frame. The two match only while the hook has no rotation relative to its parent.
    auto step = [&](glm::vec3 v) { hocks->transform().translate(v); };
    if (Left) {
        if (x() < kMaxX)
            step({kStep, 0, 0});
        else
            sw::log::info("-23");
    }
    if (right) {
        if (x() > kMinX)
            step({-kStep, 0, 0});
        else
            sw::log::info("-32");
    }
    if (down && y() > kMinY) step({0, -kStep, 0});
    // The bound is tested before the step: with the axes aligned, y = 0.95 passes and becomes
    // 1.05, and the next frame refuses.
    if (Up && y() < kMaxY) step({0, kStep, 0});
    // Angle for this frame: 30 degrees a second over 0.02 s is 0.6 degrees. Holding both turn
    // flags applies it both ways, which cancels.
    const float turn = kTurnSpeed * sw::clock_of(*this).delta_time();
    if (leftcrane) craneTop->transform().rotate({0.0f, 1.0f, 0.0f}, turn);
    if (rightcrane) craneTop->transform().rotate({0.0f, 1.0f, 0.0f}, -turn);
}

void Move::describe(sw::TypeBuilder<Move>& t) {
    t.field("hocks", &Move::hocks)
        .field("craneTop", &Move::craneTop)
        .field("Left", &Move::Left)
        .field("right", &Move::right)
        .field("Up", &Move::Up)
        .field("down", &Move::down)
        .field("leftcrane", &Move::leftcrane)
        .field("rightcrane", &Move::rightcrane)
        .op("pointerdown1", &Move::pointerdown1)
        .op("pointerup1", &Move::pointerup1)
        .op("pointerdown2", &Move::pointerdown2)
        .op("pointerUp2", &Move::pointerUp2)
        .op("Pointerdown3", &Move::Pointerdown3)
        .op("Pointerup3", &Move::Pointerup3)
        .op("Pointerdown4", &Move::Pointerdown4)
        .op("Pointerup4", &Move::Pointerup4)
        .op("Pointerdown5", &Move::Pointerdown5)
        .op("Pointerup5", &Move::Pointerup5)
        .op("Pointerdown6", &Move::Pointerdown6)
        .op("Pointerup6", &Move::Pointerup6);
}

}  // namespace sw::game
