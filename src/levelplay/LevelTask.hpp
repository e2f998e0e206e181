#pragma once
// One step of a level split into tasks: the object scene data fills with what
// the step needs, and the line shown for it. A data holder only; the task
// sequencer shows and hides the object.

#include <string>

#include "platform/core/scene_object.hpp"
#include "platform/data/registry.hpp"

namespace sw::game {

class LevelTask : public sw::Component {
    SW_COMPONENT(LevelTask)
  public:
    std::string TaskDiscription;
    sw::Ref<sw::SceneObject> Tasks;  // active while this task is current

    static void describe(sw::TypeBuilder<LevelTask>& t);
};

}  // namespace sw::game
