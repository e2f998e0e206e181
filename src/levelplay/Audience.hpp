#pragma once
// A crowd walking across the site: anything that enters the volume stops it
// and sounds the horn; anything that leaves sets it walking again and
// silences the horn. Colliders are not counted, so the first to leave
// restarts the crowd even if another is still inside.

#include "platform/core/behaviour.hpp"
#include "platform/data/registry.hpp"

namespace sw {
class PathFollower;
}

namespace sw::game {

class Audience : public sw::Behaviour {
    SW_COMPONENT(Audience)
  public:
    static constexpr float kWalkSpeed = 5.0f;

    sw::Ref<sw::SceneObject> AudienceWalk;  // carries the crowd's PathFollower
    sw::Ref<sw::SceneObject> HornSound;     // active while the horn sounds

    void on_trigger_enter(sw::SceneObject& other) override;
    void on_trigger_exit(sw::SceneObject& other) override;

    static void describe(sw::TypeBuilder<Audience>& t);

  private:
    // The crowd's speed; a missing crowd is logged and leaves the horn to
    // work on its own.
    void set_crowd_speed(float speed);
};

}  // namespace sw::game
