/*
 * Checks how display insets pass from a reporting thread to the screen: a report waits in shared
 * state until apply_reported_insets cuts it from the screen size, once, and a newer report
 * replaces a waiting one.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/ui/screen.hpp"

namespace {

TEST(DisplayInsets, AReportFromAnotherThreadBecomesTheSafeAreaAtTheNextFrame) {
    struct Case {
        const char* name;
        int left, top, right, bottom;
        sw::PixelRect expected;
    };
    const Case cases[] = {
        {"notch on the left", 80, 0, 0, 0, {80, 0, 2320, 1080}},
        {"notch and gesture bar", 0, 0, 96, 48, {0, 0, 2304, 1032}},
        {"cleared again", 0, 0, 0, 0, {0, 0, 2400, 1080}},
        // Insets wider than the screen leave no area: refused, the last one stays.
        {"too wide", 1300, 0, 1300, 0, {0, 0, 2400, 1080}},
    };
    sw::Screen screen;
    screen.set_size(2400, 1080);
    for (const Case& c : cases) {
        // Joining makes sure the report has arrived before it is applied. Right 96 and bottom 48
        // leave 2304 by 1032 of 2400 by 1080.
        std::thread([&] { sw::report_display_insets(c.left, c.top, c.right, c.bottom); }).join();
        EXPECT_TRUE(sw::apply_reported_insets(screen)) << c.name;
        EXPECT_EQ(screen.safe_area(), c.expected) << c.name;
    }
    // Applied once: the next frame has nothing new.
    EXPECT_FALSE(sw::apply_reported_insets(screen));
}

TEST(DisplayInsets, OnlyTheLatestReportCounts) {
    sw::Screen screen;
    screen.set_size(1280, 720);
    sw::report_display_insets(100, 0, 0, 0);
    // The reports are not added up: 1280 - 40 leaves 1240, where a sum would leave 1140.
    sw::report_display_insets(0, 0, 40, 0);
    ASSERT_TRUE(sw::apply_reported_insets(screen));
    EXPECT_EQ(screen.safe_area(), (sw::PixelRect{0, 0, 1240, 720}));
}

}  // namespace
