/*
 * Checks that Input collects key and touch changes from its setters and shows them to readers at
 * new_frame(), so that queries answer for one frame at a time. Edges such as pressed, released,
 * began and ended last a single frame, while the held state carries on until a release.
 */
#include "platform/core/input.hpp"

#include <gtest/gtest.h>

namespace {

TEST(Input, KeyEdgesComeOncePerChange) {
    sw::Input in;
    in.set_key("Escape", true);
    in.new_frame();
    EXPECT_TRUE(in.key_pressed("Escape"));
    EXPECT_TRUE(in.key_held("Escape"));
    in.new_frame();
    EXPECT_FALSE(in.key_pressed("Escape"));
    EXPECT_TRUE(in.key_held("Escape"));
    in.set_key("Escape", false);
    in.new_frame();
    EXPECT_TRUE(in.key_released("Escape"));
    EXPECT_FALSE(in.key_held("Escape"));
    in.new_frame();
    EXPECT_FALSE(in.key_released("Escape"));
    EXPECT_FALSE(in.key_pressed("Home"));
}

// Both changes arrive before one new_frame(), so they are spread out: the press shows in the first
// frame, the release in the next.
TEST(Input, TapBetweenTwoFramesIsNotLost) {
    sw::Input in;
    in.set_key("Escape", true);
    in.set_key("Escape", false);
    in.new_frame();
    EXPECT_TRUE(in.key_pressed("Escape"));
    in.new_frame();
    EXPECT_TRUE(in.key_released("Escape"));
    EXPECT_FALSE(in.key_held("Escape"));
}

TEST(Input, ReleaseAndPressBetweenTwoFramesIsASecondPress) {
    sw::Input in;
    in.set_key("Escape", true);
    in.new_frame();
    in.set_key("Escape", false);
    in.set_key("Escape", true);
    in.new_frame();
    // The key ends as it began, held, so comparing the held state of the two frames would miss
    // this press.
    EXPECT_TRUE(in.key_pressed("Escape"));
    EXPECT_TRUE(in.key_held("Escape"));
}

TEST(Input, TakenPressIsGoneForLaterReadersUntilTheNextPress) {
    sw::Input in;
    in.set_key("Escape", true);
    in.new_frame();
    EXPECT_TRUE(in.take_key_press("Escape"));
    EXPECT_FALSE(in.take_key_press("Escape"));
    EXPECT_FALSE(in.key_pressed("Escape"));
    EXPECT_TRUE(in.key_held("Escape"));
    EXPECT_FALSE(in.take_key_press("Home")) << "a key never seen";
    in.set_key("Escape", false);
    in.new_frame();
    in.set_key("Escape", true);
    in.new_frame();
    EXPECT_TRUE(in.take_key_press("Escape"));
}

TEST(Input, TouchPhases) {
    sw::Input in;
    in.set_touch(1, 10, 20);
    in.new_frame();
    ASSERT_EQ(in.touches().size(), 1u);
    EXPECT_EQ(in.touches()[0].phase, sw::Touch::Phase::began);
    in.new_frame();
    EXPECT_EQ(in.touches()[0].phase, sw::Touch::Phase::stationary);
    in.set_touch(1, 15, 20);
    in.set_touch(2, 100, 100);
    in.new_frame();
    ASSERT_EQ(in.touches().size(), 2u);
    EXPECT_EQ(in.touches()[0].phase, sw::Touch::Phase::moved);
    EXPECT_EQ(in.touches()[0].x, 15);
    EXPECT_EQ(in.touches()[1].phase, sw::Touch::Phase::began);
    // An ended touch stays listed for one frame so readers can see it end. The next new_frame()
    // drops it, and touch 2 moves up to index 0.
    in.release_touch(1);
    in.new_frame();
    ASSERT_EQ(in.touches().size(), 2u);
    EXPECT_EQ(in.touches()[0].phase, sw::Touch::Phase::ended);
    in.new_frame();
    ASSERT_EQ(in.touches().size(), 1u);
    EXPECT_EQ(in.touches()[0].id, 2);
}

}  // namespace
