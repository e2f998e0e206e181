/*
 * Tests the tag of the object in each trigger callback and runs the matching action list. No count
 * is kept, so with two tagged objects inside, the first to leave already runs the exit list.
 */
#include "levelplay/LoaderTriggerAction.hpp"

#include "platform/core/log.hpp"

namespace sw::game {

void LoaderTriggerAction::on_trigger_enter(sw::SceneObject& other) {
    if (!other.compare_tag("Hook")) return;
    OnPlayerEnter.invoke();
    // Logged on entering only, once the actions have run.
    sw::log::info("Yes");
}

void LoaderTriggerAction::on_trigger_stay(sw::SceneObject& other) {
    if (other.compare_tag("Hook")) OnPlayerStay.invoke();
}

void LoaderTriggerAction::on_trigger_exit(sw::SceneObject& other) {
    if (other.compare_tag("Hook")) OnPlayerExit.invoke();
}

void LoaderTriggerAction::describe(sw::TypeBuilder<LoaderTriggerAction>& t) {
    t.field("OnPlayerEnter", &LoaderTriggerAction::OnPlayerEnter)
        .field("OnPlayerStay", &LoaderTriggerAction::OnPlayerStay)
        .field("OnPlayerExit", &LoaderTriggerAction::OnPlayerExit);
}

}  // namespace sw::game
