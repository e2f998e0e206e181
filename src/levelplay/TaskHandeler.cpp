/*
 * Steps a level through its task list and keeps the controller's text line matched to the current
 * task and the input device last used. Showing a task activates its object, checks its text for
 * malformed hints, then writes the line; advancing hides the old task first and shows the next
 * from a routine. The writing step records the device it wrote for, and the per-frame update
 * compares against that record to decide whether to write again. The controller's gsh is used
 * unchecked, so it must be set before the first task shows.
 */
#include "levelplay/TaskHandeler.hpp"

#include <string>

#include "levelplay/GameplayScript_Handler.hpp"
#include "platform/core/log.hpp"
#include "platform/ui/ui.hpp"

namespace sw::game {

namespace {

// What a game controller calls the input that stands for a key.
std::string_view pad_name(std::string_view key) {
    struct Name {
        std::string_view key, pad;
    };
    // Scanned from the top, first match wins. The match is exact, including case.
    static constexpr Name kNames[] = {
        {"R", "RB"},
        {"F", "LB"},
        {"C", "Y"},
        {"Space", "X"},
        {"Return", "A"},
        {"Escape", "B"},
        {"Up", "RT"},
        {"Down", "LT"},
        {"Left", "left stick"},
        {"Right", "left stick"},
        {"T", "right stick up"},
        {"G", "right stick down"},
        {"Home", "right stick left"},
        {"End", "right stick right"},
    };
    for (const Name& n : kNames)
        if (n.key == key) return n.pad;
    // A key with no entry keeps its keyboard name. This view points into the caller's text, so
    // that text must outlive it.
    return key;
}

}  // namespace

// One pass from left to right. For "Press {R|Lift}", open is 6, bar 8 and close 13, which gives
// key "R" and label "Lift", and the scan goes on at 14.
std::string task_words(std::string_view text, sw::InputDevice device, bool* well_formed) {
    if (well_formed) *well_formed = true;
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t open = text.find('{', at);
        if (open == std::string_view::npos) break;
        out.append(text, at, open - at);
        // Stops at either brace, so in "{a{R|Lift}" the first brace stays as text and the second
        // still opens a hint.
        const std::size_t close = text.find_first_of("{}", open + 1);
        const std::size_t bar = text.find('|', open + 1);
        // With no bar, bar is npos and so greater than close. An empty key or label is refused
        // too, but a second bar is allowed and belongs to the label.
        if (close == std::string_view::npos || text[close] != '}' || bar > close ||
            bar == open + 1 || bar + 1 == close) {
            // Not a hint: keep the brace and go on after it.
            if (well_formed) *well_formed = false;
            out += '{';
            at = open + 1;
            continue;
        }
        const std::string_view key = text.substr(open + 1, bar - open - 1);
        const std::string_view label = text.substr(bar + 1, close - bar - 1);
        switch (device) {
            case sw::InputDevice::keyboard:
                out += key;
                break;
            case sw::InputDevice::pad:
                out += pad_name(key);
                break;
            case sw::InputDevice::touch:
                out += label;
                break;
        }
        at = close + 1;
    }
    if (at < text.size()) out.append(text, at);
    return out;
}

void TaskHandeler::start() {
    Instance = this;
    Player->set_active(true);
    // Runs before the first task shows, so an action that changes taskNo decides which task that
    // is.
    OnLevelStart.invoke();
    show_current();
}

void TaskHandeler::update() {
    // Stands above the early returns and repeats every frame, so it does not depend on a device
    // change.
    if (counter > 1) Parking->set_active(true);
    if (sw::input().last_device() == line_device_) return;
    // After the last task taskNo equals the list's size, and no task is left to rewrite.
    if (taskNo < 0 || taskNo >= static_cast<int>(levelTask.size())) return;
    const LevelTask* task = levelTask[static_cast<std::size_t>(taskNo)].get();
    // Only a line with hints changes; others may have been replaced by a
    // counter since (the rubble zone's).
    if (!task || task->TaskDiscription.find('{') == std::string::npos) return;
    write_line(*task);
}

void TaskHandeler::StartNewTask(float delay) {
    // Signed, so a negative taskNo compares as less than the size instead of becoming a huge
    // unsigned number.
    const auto count = static_cast<long long>(levelTask.size());
    // Past the end already: the level has run out of tasks, and callers that
    // advance every frame must not flood the log.
    if (taskNo >= count && taskNo >= 0) return;
    sw::at(levelTask, taskNo, "levelTask")->Tasks->set_active(false);
    // With 3 tasks, a call at taskNo 2 makes it 3 and logs; the next call returns at the top, so
    // the warning comes once.
    taskNo += 1;
    if (taskNo >= count) {
        sw::log::warning("TaskHandeler: no task after the last one (" + std::to_string(count) +
                         " tasks); the task line keeps the last one");
        return;
    }
    start_routine(show_task(delay), "StartNewTask");
}

sw::Routine TaskHandeler::show_task(float delay) {
    // Nothing follows the wait, so a routine still waiting when the level advances again touches
    // no task.
    show_current();
    co_await sw::wait_seconds(delay);
}

void TaskHandeler::show_current() {
    LevelTask& task = *sw::at(levelTask, taskNo, "levelTask");
    task.Tasks->set_active(true);
    bool well_formed = true;
    // The words are thrown away: this call is made for the check alone, once per showing, so
    // rewriting the line after a device change does not log again.
    task_words(task.TaskDiscription, line_device_, &well_formed);
    if (!well_formed)
        sw::log::warning(task.object().path() + " LevelTask: a '{' in \"" + task.TaskDiscription +
                         "\" opens no {key|label} hint; shown as written");
    write_line(task);
}

void TaskHandeler::write_line(const LevelTask& task) {
    // Taken first: a missing task line is then logged once, not every frame.
    line_device_ = sw::input().last_device();
    GameplayScript_Handler::gsh->ScreenUi->set_text(task_words(task.TaskDiscription, line_device_));
}

sw::Routine TaskHandeler::cutSceneCalled() {
    co_await sw::wait_seconds(cutsceneduration);
}

void TaskHandeler::describe(sw::TypeBuilder<TaskHandeler>& t) {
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
