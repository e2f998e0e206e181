#pragma once
// A slow zone: while the player's vehicle (tagged "Player") is inside its
// trigger volume the machine being driven is held to a top speed of 8; on
// leaving it gets 50, whatever it had before. Runs its action lists as
// TriggerAction does.

#include "platform/core/behaviour.hpp"
#include "platform/data/registry.hpp"

namespace sw::game {

class SpritesTrigger : public sw::Behaviour {
    SW_COMPONENT(SpritesTrigger)
  public:
    static constexpr float kInsideTopSpeed = 8.0f;
    static constexpr float kOutsideTopSpeed = 50.0f;

    sw::ActionList onEnter;
    sw::ActionList onStay;  // every physics step inside
    sw::ActionList onExit;

    void on_trigger_enter(sw::SceneObject& other) override;
    void on_trigger_stay(sw::SceneObject& other) override;
    void on_trigger_exit(sw::SceneObject& other) override;

    static void describe(sw::TypeBuilder<SpritesTrigger>& t);

  private:
    // Sets the driven machine's top speed; without one, says so once until
    // a machine is driven again (stay runs every physics step).
    void set_top_speed(float kmh);

    bool warned_no_vehicle_ = false;
};

}  // namespace sw::game
