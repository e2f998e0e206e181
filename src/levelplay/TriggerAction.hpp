#pragma once
// Connects a place in a level to other behaviours: runs its action lists when
// the player's vehicle (tagged "Player") enters, stays in or leaves its
// trigger volume. Other tags do nothing.

#include "platform/core/behaviour.hpp"
#include "platform/data/registry.hpp"

namespace sw::game {

class TriggerAction : public sw::Behaviour {
    SW_COMPONENT(TriggerAction)
  public:
    sw::ActionList OnPlayerEnter;
    sw::ActionList OnPlayerStay;  // every physics step inside
    sw::ActionList OnPlayerExit;

    void on_trigger_enter(sw::SceneObject& other) override;
    void on_trigger_stay(sw::SceneObject& other) override;
    void on_trigger_exit(sw::SceneObject& other) override;

    static void describe(sw::TypeBuilder<TriggerAction>& t);
};

}  // namespace sw::game
