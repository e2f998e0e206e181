/*
 * Keeps a list of the tagged objects inside, changed by enter and exit contacts, while `update`
 * rewrites the label when the size of that list differs from what is shown.
 */
#include "levelplay/RubbleCounter.hpp"

#include <algorithm>

#include "platform/core/log.hpp"

namespace sw::game {

void RubbleCounter::start() {
    if (goal < 1) {
        sw::log::warning(object().path() + " RubbleCounter: goal " + std::to_string(goal) +
                         " is below 1, using 1");
        // A goal of 0 would still be reached by the first object; raising it keeps the label from
        // reading "/ 0".
        goal = 1;
    }
}

void RubbleCounter::update() {
    if (shown_ == count()) return;
    shown_ = count();
    if (label) label->set_text(line + ": " + std::to_string(shown_) + " / " + std::to_string(goal));
}

void RubbleCounter::on_trigger_enter(sw::SceneObject& other) {
    if (!other.compare_tag("Red")) return;
    // Removing the object before adding it keeps a repeated enter from counting it twice.
    std::erase_if(inside_,
                  [&](const sw::Ref<sw::SceneObject>& o) { return !o || o.get() == &other; });
    inside_.emplace_back(&other);
    if (reached_ || count() < goal) return;
    // Latched, so dropping below the goal and reaching it again runs nothing.
    reached_ = true;
    onGoal.invoke();
}

void RubbleCounter::on_trigger_exit(sw::SceneObject& other) {
    std::erase_if(inside_,
                  [&](const sw::Ref<sw::SceneObject>& o) { return !o || o.get() == &other; });
}

void RubbleCounter::describe(sw::TypeBuilder<RubbleCounter>& t) {
    t.field("goal", &RubbleCounter::goal)
        .field("line", &RubbleCounter::line)
        .field("label", &RubbleCounter::label)
        .field("onGoal", &RubbleCounter::onGoal);
}

}  // namespace sw::game
