/*
 * Each trigger callback checks the tag and runs its own list. Nothing is remembered between calls,
 * so a second tagged object entering runs the enter list again.
 */
#include "levelplay/MudTriggers.hpp"

namespace sw::game {

void MudTriggers::on_trigger_enter(sw::SceneObject& other) {
    if (other.compare_tag("Red")) onEnter.invoke();
}

void MudTriggers::on_trigger_stay(sw::SceneObject& other) {
    if (other.compare_tag("Red")) onStay.invoke();
}

void MudTriggers::on_trigger_exit(sw::SceneObject& other) {
    if (other.compare_tag("Red")) onExit.invoke();
}

void MudTriggers::describe(sw::TypeBuilder<MudTriggers>& t) {
    t.field("onEnter", &MudTriggers::onEnter)
        .field("onStay", &MudTriggers::onStay)
        .field("onExit", &MudTriggers::onExit);
}

}  // namespace sw::game
