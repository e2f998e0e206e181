#pragma once
// Keeps its object (a camera) behind and above a target: `target` when set,
// else the object of VehicleController::current(). It looks at a point a
// little above the target's origin. Position and aim ease toward where they
// should be over `smoothing` seconds (game time), so bumps and turns do not
// shake the view; the first frame with a target, and every change of
// target, puts it there at once. Runs in late_update, after everything has
// moved.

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

    // What it follows now (null when nothing).
    SceneObject* followed() const;
    void set_target(SceneObject* object);
    // Goes straight to its place at the next late_update.
    void snap();
    // The camera button: the next of three views (as set, farther and
    // higher, close), easing over to it.
    void next_view();
    int view() const { return view_; }

    void late_update() override;

    static void describe(TypeBuilder<FollowCamera>& t);

  private:
    float usable(float v, float fallback, float lo, unsigned bit, const char* name);

    Ref<SceneObject> last_;
    glm::vec3 heading_{0.0f, 0.0f, 1.0f};  // last level forward of the target
    glm::vec3 position_{0.0f};
    glm::vec3 look_{0.0f};
    bool snap_ = true;
    int view_ = 0;
    unsigned reported_ = 0;
};

}  // namespace sw
