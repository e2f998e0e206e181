/*
 * Checks that percentile() picks a real sample by nearest rank, and that FrameTimes counts all
 * frames added while its percentiles cover just the last kKept.
 */
#include "platform/core/frame_times.hpp"

#include <gtest/gtest.h>

namespace {

TEST(Percentile, NearestRank) {
    std::vector<float> hundred;
    for (int i = 1; i <= 100; ++i) hundred.push_back(static_cast<float>(101 - i));
    // The values need not come sorted: {3, 1, 2} at 0.5 wants the second smallest, 2. An empty
    // list gives 0.
    struct Case {
        std::vector<float> values;
        double p;
        double want;
    } cases[] = {
        {{}, 0.5, 0},      {{7}, 0.0, 7},      {{7}, 0.99, 7},      {{3, 1, 2}, 0.5, 2},
        {hundred, 0.0, 1}, {hundred, 0.5, 50}, {hundred, 0.99, 99}, {hundred, 1.0, 100},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sw::percentile(c.values, c.p), c.want) << c.values.size() << " values, p " << c.p;
}

TEST(FrameTimes, CountsEveryFrameButKeepsOnlyTheLastOnes) {
    sw::FrameTimes times;
    EXPECT_EQ(times.count(), 0);
    EXPECT_EQ(times.percentile(0.5), 0);
    // A slow start, then a full window of fast frames: the slow ones are gone.
    for (int i = 0; i < 1000; ++i) times.add(500.0f);
    for (std::size_t i = 0; i < sw::FrameTimes::kKept; ++i) times.add(2.0f);
    EXPECT_EQ(times.count(), 1000 + static_cast<long>(sw::FrameTimes::kKept));
    EXPECT_EQ(times.percentile(1.0), 2.0);
    // Overwriting goes on round the ring.
    for (std::size_t i = 0; i < sw::FrameTimes::kKept / 2 + 1; ++i) times.add(9.0f);
    // Just over half the window now holds 9, which moves the median, while the 2s not yet
    // overwritten still set the minimum.
    EXPECT_EQ(times.percentile(0.5), 9.0);
    EXPECT_EQ(times.percentile(0.0), 2.0);
}

}  // namespace
