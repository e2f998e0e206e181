#pragma once
// A marked spot the cement truck pours at: runs `onPoured` once when the
// machine (tagged "Player") has stood nearly still inside its trigger volume
// for `seconds`. Meanwhile the machine's drum (`drumPath` under it) turns and
// `fill`, the fresh concrete, rises to its full height; driving off before
// the end starts the pour over.

#include <string>

#include <glm/vec3.hpp>

#include "platform/core/behaviour.hpp"
#include "platform/core/ref.hpp"
#include "platform/data/registry.hpp"

namespace sw::game {

class PourSpot : public sw::Behaviour {
    SW_COMPONENT(PourSpot)
  public:
    float seconds = 2.0f;
    float maxSpeed = 0.5f;  // m/s
    std::string drumPath = "Model/Drum";
    glm::vec3 drumAxis{0.0f, 0.3f, -0.95f};  // in the drum's own frame
    float drumSpeed = 180.0f;                // degrees a second
    sw::Ref<sw::SceneObject> fill;           // optional
    sw::ActionList onPoured;

    void awake() override;
    void on_trigger_enter(sw::SceneObject& other) override { on_trigger_stay(other); }
    void on_trigger_stay(sw::SceneObject& other) override;
    void on_trigger_exit(sw::SceneObject& other) override;

    float progress() const;

    static void describe(sw::TypeBuilder<PourSpot>& t);

  private:
    void show_fill();

    sw::Ref<sw::SceneObject> machine_;
    glm::vec3 last_{0.0f};
    float poured_ = 0.0f;
    bool done_ = false;
    bool warned_ = false;
    glm::vec3 full_{1.0f};
};

}  // namespace sw::game
