#pragma once
// What the player's machine runs into: a barrier shows the level-failed
// object; the finish point is only logged, since scene data binds the
// level's completion elsewhere.

#include "platform/core/behaviour.hpp"
#include "platform/data/registry.hpp"

namespace sw::game {

class PlayerTrigger : public sw::Behaviour {
    SW_COMPONENT(PlayerTrigger)
  public:
    sw::Ref<sw::SceneObject> LevelComplete;  // kept for scene data; nothing shows it
    sw::Ref<sw::SceneObject> LevelFailed;

    void on_trigger_enter(sw::SceneObject& other) override;

    static void describe(sw::TypeBuilder<PlayerTrigger>& t);
};

}  // namespace sw::game
