/*
 * Steps through `levelTask` with `taskNo` as the shared position: `StartNewTask` hides the current
 * entry, moves on and starts a routine that shows the next. `start` must run first, as it
 * publishes `Instance` and shows the opening task.
 */
#include "levelplay/TaskHandeler.hpp"

#include <string>

#include "levelplay/GameplayScript_Handler.hpp"
#include "platform/core/log.hpp"
#include "platform/ui/ui.hpp"

namespace sw::game {

void TaskHandeler::start() {
    // Published before `OnLevelStart` runs, so its actions can already reach the level through it.
    Instance = this;
    Player->set_active(true);
    OnLevelStart.invoke();
    show_current();
}

void TaskHandeler::update() {
    // Repeated each frame once two pick-ups are counted, so hiding `Parking` elsewhere does not
    // last.
    if (counter > 1) Parking->set_active(true);
}

void TaskHandeler::StartNewTask(float delay) {
    const auto count = static_cast<long long>(levelTask.size());
    // Past the end already: the level has run out of tasks, and callers that
    // advance every frame must not flood the log.
    if (taskNo >= count && taskNo >= 0) return;
    // Must precede the increment, while `taskNo` still names the task to hide. With three tasks
    // and `taskNo` 2, the last is hidden, `taskNo` becomes 3 and no routine starts.
    sw::at(levelTask, taskNo, "levelTask")->Tasks->set_active(false);
    taskNo += 1;
    if (taskNo >= count) {
        sw::log::warning("TaskHandeler: no task after the last one (" + std::to_string(count) +
                         " tasks); the task line keeps the last one");
        return;
    }
    start_routine(show_task(delay), "StartNewTask");
}

sw::Routine TaskHandeler::show_task(float delay) {
    // Shown ahead of the wait, so `delay` does not postpone the task.
    show_current();
    co_await sw::wait_seconds(delay);
}

// Needs `taskNo` within the list and the controller's `gsh` already set, because the line is
// written to its text.
void TaskHandeler::show_current() {
    LevelTask& task = *sw::at(levelTask, taskNo, "levelTask");
    task.Tasks->set_active(true);
    GameplayScript_Handler::gsh->ScreenUi->set_text(task.TaskDiscription);
}

sw::Routine TaskHandeler::cutSceneCalled() {
    co_await sw::wait_seconds(cutsceneduration);
}

void TaskHandeler::describe(sw::TypeBuilder<TaskHandeler>& t) {
    // `StartNewTask`, `pickup` and `PlayerPosition` are registered as operations beside the
    // fields; `cutSceneCalled` is not.
    t.field("primaryObjective", &TaskHandeler::primaryObjective)
        .field("levelTask", &TaskHandeler::levelTask)
        .field("Objective", &TaskHandeler::Objective)
        .field("ContainCutscene", &TaskHandeler::ContainCutscene)
        .field("cutsceneduration", &TaskHandeler::cutsceneduration)
        .field("skipCutScene", &TaskHandeler::skipCutScene)
        .field("taskNo", &TaskHandeler::taskNo)
        .field("Player", &TaskHandeler::Player)
        .field("OnLevelStart", &TaskHandeler::OnLevelStart)
        .field("CraneCamera", &TaskHandeler::CraneCamera)
        .field("counter", &TaskHandeler::counter)
        .field("Parking", &TaskHandeler::Parking)
        .field("Loader", &TaskHandeler::Loader)
        .op("StartNewTask", &TaskHandeler::StartNewTask)
        .op("pickup", &TaskHandeler::pickup)
        .op("PlayerPosition", &TaskHandeler::PlayerPosition);
}

}  // namespace sw::game
