/*
 * Moves two lift parts up and down in physics steps, driven by hold flags or by keys and a stick.
 * Clamping comes before moving, so a part can stand up to one step past its limit until the next
 * physics step. mastMoveTrue is worked out once at the top, so both movement branches use the same
 * decision.
 */
#include "machines/ForkController.hpp"

#include "machines/LiftControls.hpp"
#include "platform/core/input.hpp"
#include "platform/core/log.hpp"
#include "platform/core/world.hpp"

namespace sw::game {

namespace {

// Puts the part's world height back on `y`, keeping its world x and z.
void clamp_height(sw::SceneObject& part, float y) {
    glm::vec3 p = part.transform().position();
    part.transform().set_position({p.x, y, p.z});
}

}  // namespace

void ForkController::fixed_update() {
    sw::Transform& f = fork->transform();
    sw::Transform& m = mast->transform();
    // Read before the clamps change the fork height, and strict: with maxYmast.y at 2, forks at
    // 2.01 carry the mast and forks at exactly 2 do not.
    mastMoveTrue = f.position().y > maxYmast.y;
    if (f.position().y >= maxY.y) clamp_height(*fork, maxY.y);
    if (f.position().y <= minY.y) clamp_height(*fork, minY.y);
    if (m.position().y >= maxYmast.y) clamp_height(*mast, maxYmast.y);
    if (m.position().y <= minYmast.y) clamp_height(*mast, minYmast.y);

    // Copies, so that keys and stick add to the button flags for this step without changing them.
    bool up = movementup, down = movementdown;
    if (keys_reach(object())) {
        sw::Input& in = sw::input();
        up = up || in.key_held("R") || in.axis("RightY") < -0.5f;
        down = down || in.key_held("F") || in.axis("RightY") > 0.5f;
    }
    // Distance for one step: 0.6 m/s over a 0.02 s step is 0.012 m.
    const float s = speedTranslate * sw::clock_of(*this).fixed_delta_time();
    if (up) {
        sw::log::info("Up");
        f.translate({0.0f, s, 0.0f});
        if (mastMoveTrue) m.translate({0.0f, s, 0.0f});
    }
    // Not an else: with both directions held, the two moves cancel for the forks and for a coupled
    // mast.
    if (down) {
        sw::log::info("down");
        f.translate({0.0f, -s, 0.0f});
        if (mastMoveTrue) m.translate({0.0f, -s, 0.0f});
    }
}

void ForkController::describe(sw::TypeBuilder<ForkController>& t) {
    t.field("fork", &ForkController::fork)
        .field("mast", &ForkController::mast)
        .field("speedTranslate", &ForkController::speedTranslate)
        .field("maxY", &ForkController::maxY)
        .field("minY", &ForkController::minY)
        .field("maxYmast", &ForkController::maxYmast)
        .field("minYmast", &ForkController::minYmast)
        .field("movementup", &ForkController::movementup)
        .field("movementdown", &ForkController::movementdown)
        .op("pointerdown1", &ForkController::pointerdown1)
        .op("pointerup1", &ForkController::pointerup1)
        .op("pointerdown2", &ForkController::pointerdown2)
        .op("pointerUp2", &ForkController::pointerUp2);
}

}  // namespace sw::game
