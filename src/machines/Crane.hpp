#pragma once
// The tower crane's working parts: turns its top and moves its hook within
// limits, one step of speed x frame time a call. Scene data calls these from
// the onHold lists of in-cab controls, once a frame while one is held; keys
// call them through CraneKeys. The limits are on the hook's local position
// (forward is toward -x) and tested before the step, which is never clamped:
// the hook may end up to one step past a limit, and then only the other
// direction moves it.

#include "platform/core/behaviour.hpp"
#include "platform/data/registry.hpp"

namespace sw::game {

class Crane : public sw::Component {
    SW_COMPONENT(Crane)
  public:
    float turnSpeed = 20.0f;           // degrees a second
    float hookVerticalSpeed = 2.0f;    // units a second
    float hookHorizontalSpeed = 3.0f;  // units a second
    float hookRaiseLimit = 0.0f;       // hook local y
    float hookLowerLimit = -10.0f;
    float hookForwardsLimit = -30.0f;  // hook local x
    float hookBackwardsLimit = -5.0f;
    sw::Ref<sw::SceneObject> craneTop;
    sw::Ref<sw::SceneObject> hook;

    void TurnClockwise();
    void TurnAntiClockwise();
    void LowerHook();
    void RaiseHook();
    void MoveHookForward();
    void MoveHookBackwards();

    static void describe(sw::TypeBuilder<Crane>& t);

  private:
    void turn(float degrees);
    // Adds `step` to the hook's local position when `allowed`.
    void move_hook(bool allowed, glm::vec3 step);
};

}  // namespace sw::game
