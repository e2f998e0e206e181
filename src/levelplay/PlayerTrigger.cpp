/*
 * Turns the moment of contact into level feedback by comparing tags; nothing here hides the failed
 * object again once it is shown.
 */
#include "levelplay/PlayerTrigger.hpp"

#include "platform/core/log.hpp"

namespace sw::game {

void PlayerTrigger::on_trigger_enter(sw::SceneObject& other) {
    if (other.compare_tag("Barrier")) {
        sw::log::info("levelFailed");
        // Touching a second barrier repeats this harmlessly, as the object is already active.
        LevelFailed->set_active(true);
    }
    if (other.compare_tag("Finish_Point")) sw::log::info("levelComplete");
}

void PlayerTrigger::describe(sw::TypeBuilder<PlayerTrigger>& t) {
    t.field("LevelComplete", &PlayerTrigger::LevelComplete)
        .field("LevelFailed", &PlayerTrigger::LevelFailed);
}

}  // namespace sw::game
