#pragma once
// A place a load must be set down on, not just touched: runs `onSettled` once
// when an object tagged `tag` has stayed inside its trigger volume, nearly
// still and nearly level, for `seconds`. A pallet jammed against an edge or
// still swinging on the forks does not count. With `wholeInside`, the
// object's box collider must lie wholly in this object's box, so a car
// parked across the lines of a bay does not count either, and `lines` turn
// `insideColor` while one stands wholly inside, so a player sees whether
// the car is in.

#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "platform/core/behaviour.hpp"
#include "platform/core/ref.hpp"
#include "platform/data/registry.hpp"
#include "platform/render/scene_render.hpp"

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
    // With `wholeInside`: meshes shown in `insideColor` while a tagged
    // object lies wholly inside, in their own colour otherwise.
    std::vector<sw::Ref<sw::MeshRenderer>> lines;
    sw::Color insideColor{0.25f, 0.85f, 0.35f, 1.0f};

    void on_trigger_enter(sw::SceneObject& other) override { on_trigger_stay(other); }
    void on_trigger_stay(sw::SceneObject& other) override;
    void on_trigger_exit(sw::SceneObject& other) override;

    static void describe(sw::TypeBuilder<SettleTrigger>& t);

  private:
    bool wholly_inside(const sw::SceneObject& other) const;
    // Lines lit while any load inside is wholly inside; only a change
    // touches the meshes.
    void show_lines();

    struct Load {
        sw::Ref<sw::SceneObject> object;
        glm::vec3 last{0.0f};
        float still = -1.0f;  // seconds at rest; negative until a first pose is seen
        bool whole = false;   // wholly inside at its last step
    };
    std::vector<Load> inside_;
    bool settled_ = false;
    bool lit_ = false;
    std::vector<sw::Color> own_colors_;  // the lines' colours before they were lit
};

}  // namespace sw::game
