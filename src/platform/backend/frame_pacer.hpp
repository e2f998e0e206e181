#pragma once
// When the window's next frame may begin, so the loop runs at the display's
// rate: a swap that waited for the display paces the loop itself; after a
// frame that presented nothing, or whose swap came back before a refresh had
// passed (a driver that claims vsync and does not wait), the loop sleeps to
// a deadline one refresh after the last. Times in, times out: no clock read.

#include <chrono>

namespace sw {

class FramePacer {
  public:
    using Clock = std::chrono::steady_clock;

    explicit FramePacer(Clock::duration period) : period_(period) {}

    // After a frame that began at `start` and is done at `now`: when the next
    // one may begin (`now` or later). `presented`: the frame was swapped;
    // `vsync`: the swap was asked to wait for the display.
    Clock::time_point next_start(Clock::time_point start, Clock::time_point now, bool presented,
                                 bool vsync);
    // Swaps in a row that came back early.
    int early_swaps() const { return early_swaps_; }
    Clock::duration period() const { return period_; }

  private:
    Clock::duration period_;
    Clock::time_point deadline_{};
    int early_swaps_ = 0;
};

}  // namespace sw
