#pragma once
// The crane's counterpart of TriggerAction: runs its action lists when the
// crane hook (tagged "Hook") enters, stays in or leaves its trigger volume.
// The player's vehicle and every other tag do nothing.

#include "platform/core/behaviour.hpp"
#include "platform/data/registry.hpp"

namespace sw::game {

class LoaderTriggerAction : public sw::Behaviour {
    SW_COMPONENT(LoaderTriggerAction)
  public:
    sw::ActionList OnPlayerEnter;
    sw::ActionList OnPlayerStay;  // every physics step inside
    sw::ActionList OnPlayerExit;

    void on_trigger_enter(sw::SceneObject& other) override;
    void on_trigger_stay(sw::SceneObject& other) override;
    void on_trigger_exit(sw::SceneObject& other) override;

    static void describe(sw::TypeBuilder<LoaderTriggerAction>& t);
};

}  // namespace sw::game
