#pragma once
// The telehandler's working parts: the boom (Arrow1) turns about its local
// x axis toward maxAngleArr while raised and minAngleArr while lowered; the
// inner section (Arrow2) slides between rearPos and forwardPos in its
// parent's frame; the fork carriage (detail1) keeps its own x angle
// (startRotDet), written to it every physics step.
//
// The carriage follows the boom so the forks stay level: raising adds the
// angle the boom really turned in that step (nothing once it stands at
// maxAngleArr), lowering takes ArrowSpeed x step off while the angle is
// above 0. Home tilts it back down to minAngleDet, End forward up to
// maxAngleDet, at the same rate. Angles are read as signed degrees, so a
// carriage placed a little below level starts just under 0, not near 360.
//
// Keys while the machine's controls are on screen: R/F raise and lower,
// T/G extend and retract; a pad's right stick up and down raises and
// lowers, its shoulders extend (right) and retract (left). Home and End
// come from the input layer as they are (keyboard, the on-screen tilt
// buttons, a pad's right stick left and right).

#include <glm/vec3.hpp>

#include "platform/core/behaviour.hpp"
#include "platform/data/registry.hpp"

namespace sw::game {

class TelehandlerForkliftController : public sw::Behaviour {
    SW_COMPONENT(TelehandlerForkliftController)
  public:
    sw::Ref<sw::SceneObject> Arrow1;   // the boom
    sw::Ref<sw::SceneObject> Arrow2;   // the telescopic inner section
    sw::Ref<sw::SceneObject> detail1;  // the fork carriage
    float maxAngleArr = 0.0f;          // degrees about x: the boom raised
    float minAngleArr = 0.0f;          // lowered
    float maxAngleDet = 0.0f;          // End tilts the carriage up to this
    float minAngleDet = 0.0f;          // Home down to this
    glm::vec3 startRotDet{0.0f};       // the carriage's angles as kept here
    float ArrowSpeed = 20.0f;          // degrees/s, boom and carriage
    float Arrow2SpeedForward = 1.0f;   // m/s
    glm::vec3 forwardPos{0.0f};        // Arrow2 fully extended
    glm::vec3 rearPos{0.0f};           // fully retracted
    bool MovementUp = false;           // hold flags, set by the on-screen buttons
    bool MovementDown = false;
    bool Movementforward = false;
    bool Movementbackward = false;

    void pointerdown1() { MovementUp = true; }
    void pointerup1() { MovementUp = false; }
    void pointerdown2() { MovementDown = true; }
    void pointerUp2() { MovementDown = false; }
    void Pointerdown3() { Movementforward = true; }
    void Pointerup3() { Movementforward = false; }
    void Pointerdown4() { Movementbackward = true; }
    void Pointerup4() { Movementbackward = false; }

    void awake() override;
    void fixed_update() override;

    static void describe(sw::TypeBuilder<TelehandlerForkliftController>& t);
};

}  // namespace sw::game
