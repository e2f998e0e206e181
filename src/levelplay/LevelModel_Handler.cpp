/*
 * Puts an action list ahead of the base start and registers two more fields.
 */
#include "levelplay/LevelModel_Handler.hpp"

namespace sw::game {

void LevelModel_Handler::start() {
    OnLevelStart.invoke();
    // Comes last, so its timer settings replace any the actions made.
    LevelModelBase::start();
}

void LevelModel_Handler::describe(sw::TypeBuilder<LevelModel_Handler>& t) {
    describe_common(t);
    t.field("OnLevelStart", &LevelModel_Handler::OnLevelStart)
        .field("storeMachine", &LevelModel_Handler::storeMachine);
}

}  // namespace sw::game
