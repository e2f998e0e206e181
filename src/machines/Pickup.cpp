#include "machines/Pickup.hpp"

#include "levelplay/TaskHandeler.hpp"
#include "platform/core/log.hpp"

namespace sw::game {

void Pickup::update() {
    // Settled before asking: a request that fails is not made again every frame.
    const bool ask = counter > 2 && !asked_;
    asked_ = counter > 2;
    if (!ask) return;
    if (TaskHandeler* tasks = TaskHandeler::Instance.get())
        tasks->StartNewTask(0.0f);
    else
        sw::log::error(object().path() +
                       " Pickup.update: no task sequencer (TaskHandeler.Instance) to ask for "
                       "the next task");
}

void Pickup::describe(sw::TypeBuilder<Pickup>& t) {
    t.field("counter", &Pickup::counter).op("Add", &Pickup::Add);
}

}  // namespace sw::game
