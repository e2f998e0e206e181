/*
 * Steps a notice in 0.1 s frames to check that it hides after its set seconds and that a second
 * message restarts the count.
 */
#include "frontend/Notice.hpp"

#include <gtest/gtest.h>

#include "platform/core/log.hpp"
#include "platform/core/world.hpp"
#include "register_types_once.hpp"

namespace {

TEST(Notice, ShowsForItsSecondsAndShowingAgainStartsThemOver) {
    test_support::register_types_once();
    sw::log::set_quiet(true);
    sw::World w;
    auto& o = w.create_object("Notice");
    auto* notice = sw::add_registered<sw::game::Notice>(o);
    notice->text = sw::add_registered<sw::Text>(o);
    notice->seconds = 1.0f;
    o.set_active(false);
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) w.run_frame(0.1);
    };
    frames(1);
    notice->Show("Bought: FORKLIFT");
    EXPECT_TRUE(o.active_self());
    EXPECT_EQ(notice->text->text(), "Bought: FORKLIFT");
    frames(6);
    notice->Show("+700 coins");
    // By now 1.2 s have passed since the first message but 0.6 s since the second.
    frames(6);
    EXPECT_TRUE(o.active_self()) << "the second message gets its full second";
    EXPECT_EQ(notice->text->text(), "+700 coins");
    // Brings the second message to 1.1 s, past its one second.
    frames(5);
    EXPECT_FALSE(o.active_self());
}

}  // namespace
