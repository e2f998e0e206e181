#pragma once
// Keeps its object (a camera) behind and above a target: `target` when set,
// else the object of VehicleController::current(). It looks at a point a
// little above the target's origin. It follows the target's position over
// `smoothing` seconds and swings round after its heading over `turnLag`
// seconds (game time), so bumps do not shake the view and a turn shows the
// machine's side before the camera comes round behind it. The easing is
// the same at any frame rate. A wall or anything solid between the target
// and the camera pulls it in to just before it. The first frame with a
// target, and every change of target, puts it there at once. Runs in
// late_update, after everything has moved.

#include <glm/vec3.hpp>

#include "platform/core/behaviour.hpp"
#include "platform/data/registry.hpp"

namespace sw {

class FollowCamera : public Behaviour {
    SW_COMPONENT(FollowCamera)
  public:
    Ref<SceneObject> target;
    float distance = 8.0f;     // m behind, along the ground
    float height = 4.0f;       // m above the target's origin
    float look_height = 1.5f;  // m above the target's origin it looks at
    float smoothing = 0.25f;   // s to close most of the gap; 0 follows rigidly
    float turn_lag = 0.3f;     // s its heading trails the target's; 0 turns with it

    // What it follows now (null when nothing).
    SceneObject* followed() const;
    void set_target(SceneObject* object);
    // Goes straight to its place at the next late_update.
    void snap();
    // The camera button: the next of four views (as set, farther and
    // higher, close, low from the left side), easing over to it.
    void next_view();
    int view() const { return view_; }

    void late_update() override;

    static void describe(TypeBuilder<FollowCamera>& t);

  private:
    float usable(float v, float fallback, float lo, unsigned bit, const char* name);

    Ref<SceneObject> last_;
    float target_yaw_ = 0.0f;  // the target's heading, degrees, unwrapped
    glm::vec3 target_at_{0.0f};
    float yaw_ = 0.0f;  // eased after them
    glm::vec3 pivot_{0.0f};
    float back_ = 0.0f, up_ = 0.0f;  // the view's offsets, eased on a change
    float pull_ = 0.0f;              // m pulled in from there by a wall
    bool snap_ = true;
    int view_ = 0;
    unsigned reported_ = 0;
};

}  // namespace sw
