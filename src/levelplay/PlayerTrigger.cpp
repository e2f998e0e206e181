/*
 * Fails the level when the machine enters a barrier: the words of the thing hit are copied to the
 * failed relay, which is then activated.
 */
#include "levelplay/PlayerTrigger.hpp"

#include "levelplay/GameplayScript_Handler.hpp"
#include "platform/core/log.hpp"

namespace sw::game {

void FailReason::Fail() {
    GameplayScript_Handler::gsh->LevelFailedBecause(reason);
}

const FailReason* FailReason::of(const sw::SceneObject& hit) {
    // The search starts at the hit object itself, so a reason on one piece wins over one on its
    // parent.
    for (const sw::SceneObject* o = &hit; o; o = o->parent())
        if (const auto* r = o->get_component<FailReason>()) return r;
    return nullptr;
}

void FailReason::describe(sw::TypeBuilder<FailReason>& t) {
    t.field("reason", &FailReason::reason).op("Fail", &FailReason::Fail);
}

void PlayerTrigger::on_trigger_enter(sw::SceneObject& other) {
    if (other.compare_tag("Barrier")) {
        sw::log::info("levelFailed");
        sw::SceneObject& relay = *LevelFailed;
        // Words go in before the relay is activated, so they are in place when it shows; a hit
        // without a reason leaves them unchanged.
        if (!relay.active_self())
            if (auto* words = relay.get_component<FailReason>())
                if (const FailReason* hit = FailReason::of(other)) words->reason = hit->reason;
        relay.set_active(true);
    }
    if (other.compare_tag("Finish_Point")) sw::log::info("levelComplete");
}

void PlayerTrigger::describe(sw::TypeBuilder<PlayerTrigger>& t) {
    t.field("LevelComplete", &PlayerTrigger::LevelComplete)
        .field("LevelFailed", &PlayerTrigger::LevelFailed);
}

}  // namespace sw::game
