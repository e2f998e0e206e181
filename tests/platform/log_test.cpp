#include "platform/core/log.hpp"

#include <gtest/gtest.h>

namespace {

TEST(Log, CursorSurvivesDroppedLines) {
    sw::log::set_quiet(true);
    std::size_t start = sw::log::line_count();
    sw::log::error("first");
    sw::log::warning("second");
    auto got = sw::log::lines_since(start);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], "ERROR first");
    EXPECT_EQ(got[1], "WARNING second");

    // Flood past the buffer's limit: an old cursor now sees only what is kept.
    for (int i = 0; i < 20000; ++i) sw::log::info("flood");
    std::size_t end = sw::log::line_count();
    EXPECT_EQ(end, start + 20002);
    EXPECT_LE(sw::log::lines_since(start).size(), 10000u);
    EXPECT_TRUE(sw::log::lines_since(end).empty());
}

}  // namespace
