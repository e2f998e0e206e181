#pragma once
// A patch of mud: runs its action lists when an object tagged "Red" enters,
// stays in or leaves its trigger volume. The game's first version only tested
// the tag and did nothing with it; here the lists run as TriggerAction's do
// (without its "Yes" log line), so scene data can give the mud an effect.

#include "platform/core/behaviour.hpp"
#include "platform/data/registry.hpp"

namespace sw::game {

class MudTriggers : public sw::Behaviour {
    SW_COMPONENT(MudTriggers)
  public:
    sw::ActionList onEnter;
    sw::ActionList onStay;  // every physics step inside
    sw::ActionList onExit;

    void on_trigger_enter(sw::SceneObject& other) override;
    void on_trigger_stay(sw::SceneObject& other) override;
    void on_trigger_exit(sw::SceneObject& other) override;

    static void describe(sw::TypeBuilder<MudTriggers>& t);
};

}  // namespace sw::game
