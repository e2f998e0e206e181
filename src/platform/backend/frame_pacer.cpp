#include "platform/backend/frame_pacer.hpp"

namespace sw {

FramePacer::Clock::time_point FramePacer::next_start(Clock::time_point start, Clock::time_point now,
                                                     bool presented, bool vsync) {
    if (presented && vsync) {
        // A swap that waited returns about a refresh after the frame began
        // (an eighth of one is left for jitter): the display paces the
        // loop, and the deadlines follow its phase.
        if (now - start >= period_ - period_ / 8) {
            early_swaps_ = 0;
            deadline_ = now + period_;
            return now;
        }
        ++early_swaps_;
    }
    Clock::time_point next = now;
    if (deadline_ == Clock::time_point{} || now - deadline_ > period_)
        deadline_ = now;  // fell behind: start again from now, no catching up
    else if (now < deadline_)
        next = deadline_;
    deadline_ += period_;
    return next;
}

}  // namespace sw
