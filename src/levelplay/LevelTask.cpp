/*
 * Registers the task's text and object under their field names.
 */
#include "levelplay/LevelTask.hpp"

namespace sw::game {

void LevelTask::describe(sw::TypeBuilder<LevelTask>& t) {
    t.field("TaskDiscription", &LevelTask::TaskDiscription).field("Tasks", &LevelTask::Tasks);
}

}  // namespace sw::game
