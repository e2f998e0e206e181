#pragma once
// What the player's machine runs into: a barrier shows the level-failed
// object; the finish point is only logged, since scene data binds the
// level's completion elsewhere.

#include <string>

#include "platform/core/behaviour.hpp"
#include "platform/data/registry.hpp"

namespace sw::game {

// The words the failed screen shows for a thing the machine must not touch.
// On a hit object (or one above it) it says what was hit; on the failed
// relay, `Fail` fails the level with the words the last hit handed it, or
// its own when nothing named itself.
class FailReason : public sw::Component {
    SW_COMPONENT(FailReason)
  public:
    std::string reason;

    void Fail();
    // The nearest one on `hit` or above it, or null.
    static const FailReason* of(const sw::SceneObject& hit);

    static void describe(sw::TypeBuilder<FailReason>& t);
};

class PlayerTrigger : public sw::Behaviour {
    SW_COMPONENT(PlayerTrigger)
  public:
    sw::Ref<sw::SceneObject> LevelComplete;  // kept for scene data; nothing shows it
    // Shown on a barrier hit. A FailReason on it first takes the hit thing's
    // words, unless it is showing already: the first hit names the failure.
    sw::Ref<sw::SceneObject> LevelFailed;

    void on_trigger_enter(sw::SceneObject& other) override;

    static void describe(sw::TypeBuilder<PlayerTrigger>& t);
};

}  // namespace sw::game
