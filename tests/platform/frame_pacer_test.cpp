// The window loop's pacing, on made-up times: whatever the driver does, frames
// begin one display refresh apart, and only a swap that really waited for the
// display is left to pace the loop.
#include "platform/backend/frame_pacer.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Clock = sw::FramePacer::Clock;
using std::chrono::microseconds;
using std::chrono::milliseconds;

constexpr microseconds kPeriod{16667};

// A display refreshing every kPeriod from time zero, and a loop on it.
struct Loop {
    enum class Swap { waits, returns_at_once, none };

    sw::FramePacer pacer{kPeriod};
    Clock::time_point now{milliseconds(1000)};

    // Runs `frames` frames of `work` each; the starts of the frames after.
    std::vector<microseconds> run(int frames, microseconds work, Swap swap, bool vsync = true) {
        std::vector<microseconds> intervals;
        Clock::time_point last_start{};
        for (int i = 0; i < frames; ++i) {
            const Clock::time_point start = now;
            if (last_start != Clock::time_point{})
                intervals.push_back(std::chrono::duration_cast<microseconds>(start - last_start));
            last_start = start;
            now += work;
            if (swap == Swap::waits) {  // to the next refresh
                auto since = now.time_since_epoch() % kPeriod;
                if (since != Clock::duration::zero()) now += kPeriod - since;
            }
            now = pacer.next_start(start, now, swap != Swap::none, vsync);
        }
        return intervals;
    }
};

void expect_all_near(const std::vector<microseconds>& got, microseconds want, const char* what) {
    ASSERT_FALSE(got.empty()) << what;
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(static_cast<double>(got[i].count()), static_cast<double>(want.count()), 2.0)
            << what << ", frame " << i + 1;
}

TEST(FramePacer, FramesBeginOneRefreshApartWhateverTheSwapDoes) {
    struct Case {
        const char* what;
        Loop::Swap swap;
        bool vsync;
        microseconds work;
    };
    const Case cases[] = {
        {"a swap that waits for the display", Loop::Swap::waits, true, milliseconds(4)},
        {"vsync claimed, swap returns at once", Loop::Swap::returns_at_once, true, milliseconds(4)},
        {"no vsync", Loop::Swap::returns_at_once, false, milliseconds(4)},
        {"nothing presented (an idle menu)", Loop::Swap::none, true, microseconds(20)},
        {"nothing presented, no vsync", Loop::Swap::none, false, microseconds(20)},
        {"most of a refresh of work", Loop::Swap::returns_at_once, true, milliseconds(13)},
    };
    for (const Case& c : cases) {
        Loop loop;
        loop.run(3, c.work, c.swap, c.vsync);  // settles on the display's phase
        expect_all_near(loop.run(20, c.work, c.swap, c.vsync), kPeriod, c.what);
    }
}

TEST(FramePacer, ASwapThatWaitedIsNeverFollowedByASleep) {
    Loop loop;
    loop.run(3, milliseconds(4), Loop::Swap::waits);
    for (int i = 0; i < 10; ++i) {
        const Clock::time_point start = loop.now;
        const Clock::time_point done = start + kPeriod;  // the swap waited a refresh
        EXPECT_EQ(loop.pacer.next_start(start, done, true, true), done) << i;
        loop.now = done;
    }
    EXPECT_EQ(loop.pacer.early_swaps(), 0);
}

TEST(FramePacer, EarlySwapsAreCountedInARowUntilOneWaits) {
    Loop loop;
    loop.run(5, milliseconds(2), Loop::Swap::returns_at_once);
    EXPECT_EQ(loop.pacer.early_swaps(), 5);
    loop.run(1, milliseconds(2), Loop::Swap::none);  // nothing swapped: no news
    EXPECT_EQ(loop.pacer.early_swaps(), 5);
    loop.run(1, milliseconds(2), Loop::Swap::waits);
    EXPECT_EQ(loop.pacer.early_swaps(), 0);
    loop.run(2, milliseconds(2), Loop::Swap::returns_at_once, false);
    EXPECT_EQ(loop.pacer.early_swaps(), 0) << "without vsync nothing was expected to wait";
}

TEST(FramePacer, ASlowFrameIsNotMadeUpForWithABurst) {
    Loop loop;
    loop.run(5, milliseconds(2), Loop::Swap::returns_at_once);
    loop.run(1, milliseconds(60), Loop::Swap::returns_at_once);  // over three refreshes
    // The next ones begin a refresh apart again, from the slow one's end.
    expect_all_near(loop.run(6, milliseconds(2), Loop::Swap::returns_at_once), kPeriod,
                    "after a slow frame");
}

TEST(FramePacer, ALateFrameKeepsTheGrid) {
    Loop loop;
    loop.run(1, milliseconds(2), Loop::Swap::none);
    const Clock::time_point grid = loop.now;  // deadlines are a whole number of refreshes on
    loop.run(3, milliseconds(2), Loop::Swap::none);
    // 20 ms of work: late for its deadline, but by less than a refresh.
    loop.run(1, milliseconds(20), Loop::Swap::none);
    loop.run(1, milliseconds(2), Loop::Swap::none);
    const auto since = std::chrono::duration_cast<microseconds>(loop.now - grid);
    EXPECT_EQ(since.count() % kPeriod.count(), 0) << "starts stay on the deadlines";
    EXPECT_EQ(since, 5 * kPeriod);
}

}  // namespace
