// A button that acts only once held: nothing for a tap, once per hold, the
// fill showing how far the hold has come.
#include "frontend/HoldToAct.hpp"

#include <gtest/gtest.h>

#include <string>

#include "platform/core/log.hpp"
#include "platform/core/world.hpp"
#include "platform/data/scene_loader.hpp"
#include "platform/ui/ui.hpp"
#include "register_types_once.hpp"

namespace {

// Reset's shape; each run of onHeld shows a marker the test hides again.
constexpr const char* kScene = R"({"objects": [
  {"name": "UI", "components": [{"type": "Canvas"}], "children": [
    {"name": "Reset", "components": [
      {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
       "anchoredPosition": [100, 100], "sizeDelta": [140, 80]},
      {"type": "Image"}, {"type": "Button"},
      {"type": "HoldToAct", "seconds": 0.5, "fill": "/UI/Reset/Hold#Image",
       "onHeld": [{"target": "/UI/Counter", "call": "SetActive", "args": [true]}]}],
     "children": [
      {"name": "Hold", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1],
        "sizeDelta": [0, 0]}, {"type": "Image", "fillMethod": "horizontal", "fillAmount": 0,
        "raycastTarget": false}]}]},
    {"name": "Counter", "active": false, "components": [{"type": "RectTransform"}, {"type": "Button"}]}
  ]}
]})";

// Runs one hold button in a world of its own. The pointer fields refer to objects owned by w, so
// they are good only while w lives, and SetUp fills them in once the scene has loaded.
class HoldToActTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test_support::register_types_once();
        sw::log::set_quiet(true);
        sw::screen().reset();
        sw::event_system().reset();
        auto r = sw::load_scene_text(kScene, "scenes/hold.json", {SW_TEST_ASSETS, nullptr});
        ASSERT_FALSE(r.error) << r.error->message();
        for (auto& root : r.roots) w.add_root(std::move(root));
        reset = w.find_path("/UI/Reset");
        hold = reset->get_component<sw::game::HoldToAct>();
        fill = w.find_path("/UI/Reset/Hold")->get_component<sw::Image>();
        counter = w.find_path("/UI/Counter");
        frames(1);
    }
    void TearDown() override {
        sw::event_system().reset();
        sw::screen().reset();
    }
    void frames(int n) {
        // Steps of 0.1 s let a frame count be read as tenths of a second: the scene's 0.5 s hold
        // takes five frames.
        for (int i = 0; i < n; ++i) w.run_frame(0.1);
    }
    // Reads the marker and hides it again, so each call reports only what happened since the one
    // before. Calling it twice in a row for one hold gives true, then false.
    bool acted() {
        bool a = counter->active_self();
        counter->set_active(false);
        return a;
    }

    sw::World w;
    sw::SceneObject* reset = nullptr;
    sw::SceneObject* counter = nullptr;
    sw::game::HoldToAct* hold = nullptr;
    sw::Image* fill = nullptr;
};

TEST_F(HoldToActTest, ATapDoesNothingAndLeavesTheFillEmpty) {
    // The click is over before a frame runs, so the three frames after it must add no hold time.
    ASSERT_TRUE(sw::event_system().click(*reset));
    frames(3);
    EXPECT_FALSE(acted());
    EXPECT_EQ(fill->fill_amount(), 0.0f);
}

TEST_F(HoldToActTest, HeldItFillsActsOnceAtItsTimeAndNotAgainUntilHeldAnew) {
    ASSERT_TRUE(sw::event_system().down(*reset));
    // Three frames are 0.3 s of the 0.5 s needed, so the fill stands at 0.3 / 0.5 = 0.6.
    frames(3);
    EXPECT_FALSE(acted()) << "0.3 of 0.5 s";
    EXPECT_NEAR(fill->fill_amount(), 0.6f, 1e-4);
    frames(2);
    EXPECT_TRUE(acted());
    EXPECT_EQ(fill->fill_amount(), 1.0f);
    // Another full second with the button still down, long enough for two more holds if the timer
    // started over by itself.
    frames(10);
    EXPECT_FALSE(acted()) << "one act per hold";
    ASSERT_TRUE(sw::event_system().up(*reset));
    frames(1);
    EXPECT_EQ(fill->fill_amount(), 0.0f);
    ASSERT_TRUE(sw::event_system().down(*reset));
    frames(5);
    EXPECT_TRUE(acted()) << "a new hold acts again";
}

TEST_F(HoldToActTest, LettingGoEarlyStartsTheNextHoldFromNothing) {
    ASSERT_TRUE(sw::event_system().down(*reset));
    // Four frames stop at 0.4 s, one short of acting. Were the time kept through the release, the
    // second hold would reach 0.5 s on its first frame.
    frames(4);
    ASSERT_TRUE(sw::event_system().up(*reset));
    frames(1);
    ASSERT_TRUE(sw::event_system().down(*reset));
    frames(4);
    EXPECT_FALSE(acted()) << "two holds of 0.4 s are not one of 0.8 s";
}

TEST_F(HoldToActTest, HiddenMidHoldItEmptiesAndABadTimeActsOnTheFirstHeldFrame) {
    ASSERT_TRUE(sw::event_system().down(*reset));
    frames(3);
    // No frame runs between hiding the button and reading the fill, so the emptying has to happen
    // as part of the deactivation.
    reset->set_active(false);
    EXPECT_EQ(fill->fill_amount(), 0.0f);
    reset->set_active(true);
    // Forgets the press begun before the button was hidden, so that the next down starts a new
    // one.
    sw::event_system().reset();
    hold->seconds = -1.0f;
    ASSERT_TRUE(sw::event_system().down(*reset));
    frames(1);
    EXPECT_TRUE(acted());
}

}  // namespace
