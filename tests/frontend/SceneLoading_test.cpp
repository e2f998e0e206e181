/*
 * Checks that loading progress between 0 and 1 becomes a whole percentage with its fraction cut
 * off, so 0.999 still reads 99%, not 100%.
 */
#include "frontend/SceneLoading.hpp"

#include <gtest/gtest.h>

namespace {

TEST(SceneLoading, PercentageIsTruncated) {
    struct Case {
        float progress;
        const char* text;
    };
    // Single precision: 0.29f * 100 rounds to exactly 29.
    const Case cases[] = {{0.9f, "90%"},   {0.004f, "0%"}, {0.0f, "0%"},
                          {0.999f, "99%"}, {0.5f, "50%"},  {0.29f, "29%"}};
    for (const Case& c : cases) EXPECT_EQ(sw::game::loading_percentage_text(c.progress), c.text);
}

}  // namespace
