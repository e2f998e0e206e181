#pragma once
// Moves its object along a list of waypoints at a set speed (game time). The
// game's walking crowd uses it.
//
// The object heads for current_index(); distance left over on reaching a
// waypoint carries on toward the next one in the same frame, so the speed
// holds exactly through corners. Without loop it stops on the last waypoint.
// A missing or destroyed waypoint is skipped (one warning per index).

#include <cstddef>
#include <vector>

#include <glm/vec3.hpp>

#include "platform/core/behaviour.hpp"
#include "platform/core/ref.hpp"
#include "platform/data/registry.hpp"

namespace sw {

class PathFollower : public Behaviour {
    SW_COMPONENT(PathFollower)
  public:
    std::vector<Ref<SceneObject>> waypoints;
    float speed = 1.0f;  // units per second; negative or NaN counts as 0
    bool loop = false;
    bool faceDirection = false;
    bool playOnStart = true;

    static void describe(TypeBuilder<PathFollower>& t);

    void start() override;
    void update() override;

    void Play();
    void Stop();
    void SetSpeed(float value);
    // Back onto waypoint 0 (the first one still there) and moving again.
    void Restart();

    std::size_t current_index() const { return index_; }
    bool is_moving() const { return moving_; }

  private:
    // The waypoint at i, or null after warning (once per index) that it is gone.
    SceneObject* live_waypoint(std::size_t i);
    void warn_none_left();
    void face(glm::vec3 travel);

    std::size_t index_ = 0;
    bool moving_ = false;
    bool finished_ = false;
    bool warned_none_ = false;
    std::vector<bool> warned_;
};

}  // namespace sw
