/*
 * Forwards each kind of contact to its own action list after a tag check. No state is kept, so
 * entering again runs the enter list again.
 */
#include "levelplay/TriggerAction.hpp"

#include "platform/core/log.hpp"

namespace sw::game {

void TriggerAction::on_trigger_enter(sw::SceneObject& other) {
    if (!other.compare_tag("Player")) return;
    // The list runs before the log line, so anything the actions log appears ahead of "Yes".
    OnPlayerEnter.invoke();
    sw::log::info("Yes");
}

void TriggerAction::on_trigger_stay(sw::SceneObject& other) {
    if (other.compare_tag("Player")) OnPlayerStay.invoke();
}

void TriggerAction::on_trigger_exit(sw::SceneObject& other) {
    if (other.compare_tag("Player")) OnPlayerExit.invoke();
}

void TriggerAction::describe(sw::TypeBuilder<TriggerAction>& t) {
    t.field("OnPlayerEnter", &TriggerAction::OnPlayerEnter)
        .field("OnPlayerStay", &TriggerAction::OnPlayerStay)
        .field("OnPlayerExit", &TriggerAction::OnPlayerExit);
}

}  // namespace sw::game
