/*
 * Moves the shown value toward the target by speed times frame time and rewrites the label each
 * frame until the two meet. A target set before start() is only stored; a later one replaces the
 * running count, so two routines never add to the same value.
 */
#include "progress/Score.hpp"

#include "platform/core/world.hpp"
#include "progress/format_float.hpp"

namespace sw::game {

void Score::start() {
    started_ = true;
    start_routine(CountUpToTarget(), "CountUpToTarget");
}

void Score::count_up_to(float target) {
    targetScore = target;
    // An inactive object keeps the new target but starts no count for it here.
    if (!started_ || !object().active_in_hierarchy()) return;
    stop_routines("CountUpToTarget");
    start_routine(CountUpToTarget(), "CountUpToTarget");
}

sw::Routine Score::CountUpToTarget() {
    // A target at or below the value shown ends the loop before the label is written. At speed 50,
    // a 0.02 s frame adds 1.
    while (currentDisplayScore < targetScore) {
        currentDisplayScore += scoreSpeed * sw::time().delta_time();
        // Below 0 wins over above the target, so a target under 0 shows 0.
        if (currentDisplayScore < 0.0f)
            currentDisplayScore = 0.0f;
        else if (currentDisplayScore > targetScore)
            currentDisplayScore = targetScore;
        field->set_text(format_float_general(currentDisplayScore));
        co_await sw::next_frame();
    }
}

void Score::describe(sw::TypeBuilder<Score>& t) {
    t.field("field", &Score::field)
        .field("scoreSpeed", &Score::scoreSpeed)
        .field("targetScore", &Score::targetScore)
        .field("currentDisplayScore", &Score::currentDisplayScore);
}

}  // namespace sw::game
