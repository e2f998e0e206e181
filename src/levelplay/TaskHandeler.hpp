#pragma once
// Runs a level that is finished in several steps: one task is current at a
// time, its object shown and its line in the controller's task line. Other
// components advance it; `Pickup` and `Container` reach the level through
// `Instance`.

#include <string>
#include <string_view>
#include <vector>

#include "levelplay/LevelTask.hpp"
#include "platform/core/behaviour.hpp"
#include "platform/core/input.hpp"
#include "platform/data/registry.hpp"

namespace sw::game {

// A task line names a control as "{R|Lift}": the key once the keyboard was
// used ("R"), the game controller's name for it with a pad ("RB"), else the
// on-screen button's label ("Lift"), so a touch screen never shows a key.
// A brace that opens no "{key|label}" stays as written and clears
// `well_formed`.
std::string task_words(std::string_view text, sw::InputDevice device, bool* well_formed = nullptr);

class TaskHandeler : public sw::Behaviour {
    SW_COMPONENT(TaskHandeler)
  public:
    std::string primaryObjective;
    std::vector<sw::Ref<LevelTask>> levelTask;
    // Kept for scene data; nothing reads them.
    std::string Objective;
    bool ContainCutscene = false;
    float cutsceneduration = 0.0f;
    bool skipCutScene = false;
    int taskNo = 0;  // the current task; scene data may start further on
    sw::Ref<sw::SceneObject> Player;
    sw::ActionList OnLevelStart;
    sw::Ref<sw::SceneObject> CraneCamera;  // hidden by Container
    int counter = 0;                       // pick-ups so far
    sw::Ref<sw::SceneObject> Parking;      // shown from the second pick-up on
    sw::Ref<sw::SceneObject> Loader;       // hidden by Container

    // The sequencer of the running level; the last one to start holds it.
    static inline sw::Ref<TaskHandeler> Instance;

    void start() override;
    // Also writes the task line again when the player changes between touch,
    // keys and pad.
    void update() override;

    // Hides the current task and shows the next at once; `delay` only keeps
    // the advancing routine alive that long. Past the last task the last one
    // is hidden, `taskNo` stops one past the end and later calls do nothing.
    void StartNewTask(float delay);
    void pickup() { counter += 1; }
    void PlayerPosition() {}

    // Waits the cutscene's length and ends; nothing starts it.
    sw::Routine cutSceneCalled();

    static void describe(sw::TypeBuilder<TaskHandeler>& t);

  private:
    sw::Routine show_task(float delay);
    // Activates task `taskNo` and writes its line.
    void show_current();
    void write_line(const LevelTask& task);

    sw::InputDevice line_device_ = sw::InputDevice::touch;  // the words on the line are for it
};

}  // namespace sw::game
