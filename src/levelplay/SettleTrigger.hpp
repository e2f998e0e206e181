#pragma once
// A place a load must be set down on, not just touched: runs `onSettled` once
// when an object tagged `tag` has stayed inside its trigger volume, nearly
// still and nearly level, for `seconds`. A pallet jammed against an edge or
// still swinging on the forks does not count. With `wholeInside`, the
// object's box collider must lie wholly in this object's box, so a car
// parked across the lines of a bay does not count either.

#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "platform/core/behaviour.hpp"
#include "platform/core/ref.hpp"
#include "platform/data/registry.hpp"

namespace sw::game {

class SettleTrigger : public sw::Behaviour {
    SW_COMPONENT(SettleTrigger)
  public:
    float seconds = 1.0f;
    float maxSpeed = 0.05f;  // m/s
    float maxTilt = 8.0f;    // degrees off level
    std::string tag = "Red";
    bool wholeInside = false;
    sw::ActionList onSettled;

    void on_trigger_enter(sw::SceneObject& other) override { on_trigger_stay(other); }
    void on_trigger_stay(sw::SceneObject& other) override;
    void on_trigger_exit(sw::SceneObject& other) override;

    static void describe(sw::TypeBuilder<SettleTrigger>& t);

  private:
    bool wholly_inside(const sw::SceneObject& other) const;

    struct Load {
        sw::Ref<sw::SceneObject> object;
        glm::vec3 last{0.0f};
        float still = -1.0f;  // seconds at rest; negative until a first pose is seen
    };
    std::vector<Load> inside_;
    bool settled_ = false;
};

}  // namespace sw::game
