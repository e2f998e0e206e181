// Hold-to-scroll arrows on a horizontal list: a step of `speed` a frame while
// an arrow is held, none once it is let go.
#include "frontend/scrollViewSystem.hpp"

#include <gtest/gtest.h>

#include <string>

#include "platform/core/log.hpp"
#include "platform/core/world.hpp"
#include "platform/data/scene_loader.hpp"
#include "platform/ui/ui.hpp"
#include "register_types_once.hpp"

namespace {

// A 400-unit viewport over a 1200-unit strip, its two arrows beside it.
// {speed} and {arrows} are filled in per test.
constexpr const char* kScene = R"({"objects": [
  {"name": "UI", "components": [{"type": "Canvas"}], "children": [
    {"name": "List", "components": [
      {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
       "anchoredPosition": [200, 100], "sizeDelta": [400, 100]},
      {"type": "Image"},
      {"type": "ListView", "content": "Strip"},
      {"type": "scrollViewSystem" {speed} {arrows}}],
     "children": [
      {"name": "Strip", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0],
        "pivot": [0, 0], "sizeDelta": [1200, 100]}]}]},
    {"name": "Ahead", "components": [
      {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
       "anchoredPosition": [620, 100], "sizeDelta": [60, 100]},
      {"type": "Image"}, {"type": "scrollbutton"},
      {"type": "Button",
       "onPointerDown": [{"target": "#scrollbutton", "call": "OnPointerDown"}],
       "onPointerUp": [{"target": "#scrollbutton", "call": "OnPointerUp"}]}]},
    {"name": "Back", "components": [
      {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
       "anchoredPosition": [120, 100], "sizeDelta": [60, 100]},
      {"type": "Image"}, {"type": "scrollbutton"},
      {"type": "Button",
       "onPointerDown": [{"target": "#scrollbutton", "call": "OnPointerDown"}],
       "onPointerUp": [{"target": "#scrollbutton", "call": "OnPointerUp"}]}]}
  ]}
]})";

// Starts with a comma because it is pasted right after the component's type in the scene text.
// LeftButton is wired to the Ahead arrow, which raises the position, and RightButton to Back,
// which lowers it.
constexpr const char* kBothArrows =
    R"(, "LeftButton": "/UI/Ahead#scrollbutton", "RightButton": "/UI/Back#scrollbutton")";

// Replaces only the first occurrence of the key. The key has to be there: if it is not found,
// replace is given an invalid position and throws.
std::string put(std::string text, const std::string& key, const std::string& value) {
    text.replace(text.find(key), key.size(), value);
    return text;
}

// Loads the list with a chosen speed and wiring, then presses arrows through the shared event
// system. A press reaches the arrow's Button, whose pointer events call its scrollbutton; the
// scroll component moves the list as frames run, so nothing moves until frames() is called.
class ScrollTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test_support::register_types_once();
        sw::log::set_quiet(true);
        sw::screen().reset();
        // The event system and the screen are shared by the process, so a press held over from
        // another test has to be dropped.
        sw::event_system().reset();
        // Remembers where the log stands, so the tests read only the lines written since.
        log_from = sw::log::line_count();
    }
    void TearDown() override {
        sw::event_system().reset();
        sw::screen().reset();
    }
    void load(const std::string& speed, const std::string& arrows) {
        std::string text = put(put(kScene, "{speed}", speed), "{arrows}", arrows);
        auto r = sw::load_scene_text(text, "scenes/scroll.json", {SW_TEST_ASSETS, nullptr});
        ASSERT_FALSE(r.error) << r.error->message();
        for (auto& root : r.roots) w.add_root(std::move(root));
        list = w.find_path("/UI/List")->get_component<sw::ListView>();
        // Gives the components their first frame before a test presses anything.
        frames(1);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) w.run_frame(1.0 / 60);
    }
    float position() const { return list->horizontal_normalized_position(); }
    sw::SceneObject& arrow(const char* name) const {
        return *w.find_path(std::string("/UI/") + name);
    }
    // The strip's left edge in pixels, which shows that the content itself moved and not just the
    // position value.
    float strip_x() const { return sw::pixel_rect(*w.find_path("/UI/List/Strip"))->x; }

    sw::World w;
    sw::ListView* list = nullptr;
    std::size_t log_from = 0;
};

// speed is pasted into the scene text, so it is either empty or a JSON field with its leading
// comma; step is the change in position expected per frame.
struct HoldCase {
    std::string name;
    std::string speed;  // the scene's field, or nothing for the default
    float step;
};

class HoldTheLeftArrow : public ScrollTest, public ::testing::WithParamInterface<HoldCase> {};

TEST_P(HoldTheLeftArrow, RaisesThePositionByTheStepEachFrameAndStopsTheFrameAfterRelease) {
    load(GetParam().speed, kBothArrows);
    const float step = GetParam().step;
    ASSERT_EQ(position(), 0.0f);
    // The strip is 1200 units wide in a viewport of 400, so a position from 0 to 1 spans 800
    // units. Five frames at 0.01 give 0.05, which slides the strip 40 units left.
    const float start_x = strip_x();
    ASSERT_TRUE(sw::event_system().down(arrow("Ahead")));
    for (int frame = 1; frame <= 5; ++frame) {
        frames(1);
        EXPECT_NEAR(position(), frame * step, 1e-5) << "frame " << frame;
    }
    // The content slid left, toward its right end: 800 units of overflow.
    EXPECT_NEAR(strip_x(), start_x - 800.0f * 5 * step, 0.01);
    ASSERT_TRUE(sw::event_system().up(arrow("Ahead")));
    // Three more frames with the arrow released must add nothing to the five steps.
    frames(3);
    EXPECT_NEAR(position(), 5 * step, 1e-5);
}

INSTANTIATE_TEST_SUITE_P(Speeds, HoldTheLeftArrow,
                         ::testing::Values(HoldCase{"DefaultSpeed", "", 0.01f},
                                           HoldCase{"SceneSpeed", R"(, "speed": 0.04)", 0.04f}),
                         [](const auto& info) { return info.param.name; });

TEST_F(ScrollTest, TheOtherArrowLowersThePositionFromAnywhereAndTheListClampsBothEnds) {
    load(R"(, "speed": 0.25)", kBothArrows);
    // Starts away from both ends: one step of 0.25 gives 0.35, and three more would pass below 0,
    // where the list stops.
    list->set_horizontal_normalized_position(0.6f);
    ASSERT_TRUE(sw::event_system().down(arrow("Back")));
    frames(1);
    EXPECT_NEAR(position(), 0.35f, 1e-5) << "a step back from the middle, not only from the end";
    frames(3);
    EXPECT_EQ(position(), 0.0f);
    ASSERT_TRUE(sw::event_system().up(arrow("Back")));
    ASSERT_TRUE(sw::event_system().down(arrow("Ahead")));
    // Six steps of 0.25 would make 1.5, so the position is held at exactly 1. A sum kept beyond
    // the end would make the step back below land somewhere other than 0.75.
    frames(6);
    EXPECT_EQ(position(), 1.0f);
    ASSERT_TRUE(sw::event_system().up(arrow("Ahead")));
    // From the right end straight back again.
    ASSERT_TRUE(sw::event_system().down(arrow("Back")));
    frames(1);
    EXPECT_NEAR(position(), 0.75f, 1e-5);
}

// Starts at 0.5 with room on both sides, so a step won by either arrow would show instead of being
// hidden by an end.
TEST_F(ScrollTest, BothArrowsHeldCancelOut) {
    load("", kBothArrows);
    list->set_horizontal_normalized_position(0.5f);
    ASSERT_TRUE(sw::event_system().down(arrow("Ahead")));
    ASSERT_TRUE(sw::event_system().down(arrow("Back")));
    frames(4);
    EXPECT_NEAR(position(), 0.5f, 1e-5);
}

// arrows is the wiring given to the scroll component, and held is the arrow pressed. In each case
// the pressed arrow is one the component has no reference to.
struct MissingCase {
    std::string name;
    std::string arrows;
    const char* held;
};

class WithoutArrows : public ScrollTest, public ::testing::WithParamInterface<MissingCase> {};

TEST_P(WithoutArrows, AHeldArrowThatIsNotWiredMovesNothingAndNothingFails) {
    load("", GetParam().arrows);
    // Away from both ends, because at 0 an unwanted step back would be clamped and go unseen.
    list->set_horizontal_normalized_position(0.3f);
    // The press itself still succeeds, since the arrow's own button works without the scroll
    // component knowing about it.
    ASSERT_TRUE(sw::event_system().down(arrow(GetParam().held)));
    frames(5);
    EXPECT_NEAR(position(), 0.3f, 1e-6);
    for (const auto& line : sw::log::lines_since(log_from))
        EXPECT_EQ(line.find("ERROR"), std::string::npos) << line;
}

INSTANTIATE_TEST_SUITE_P(
    Arrows, WithoutArrows,
    ::testing::Values(MissingCase{"NeitherHeldAhead", "", "Ahead"},
                      MissingCase{"NeitherHeldBack", "", "Back"},
                      MissingCase{"OnlyTheOtherOne", R"(, "RightButton": "/UI/Back#scrollbutton")",
                                  "Ahead"}),
    [](const auto& info) { return info.param.name; });

// No release is ever sent: hiding the arrow has to end the hold by itself, or the list would start
// scrolling again when the arrow comes back.
TEST_F(ScrollTest, HidingAHeldArrowLetsGoOfIt) {
    load("", kBothArrows);
    ASSERT_TRUE(sw::event_system().down(arrow("Ahead")));
    frames(2);
    arrow("Ahead").set_active(false);
    frames(1);
    const float held = position();
    arrow("Ahead").set_active(true);
    frames(3);
    EXPECT_NEAR(position(), held, 1e-6);
    // Two frames of 0.01 make 0.02, so the frame run while the arrow was hidden added nothing.
    EXPECT_NEAR(held, 0.02f, 1e-5);
}

// Adds a second scroll component to an object with no list. It has to log the problem and run its
// frame without a list to move.
TEST_F(ScrollTest, WithoutAListViewOnItsObjectItSaysSoAndArrowsDoNothing) {
    load("", kBothArrows);
    auto& lone = w.create_object("Lone", w.find_path("/UI"));
    auto* scroll = sw::add_registered<sw::game::scrollViewSystem>(lone);
    frames(1);
    EXPECT_EQ(scroll->list_view(), nullptr);
    bool said = false;
    for (const auto& line : sw::log::lines_since(log_from))
        said = said || line.find("/UI/Lone scrollViewSystem: no ListView") != std::string::npos;
    EXPECT_TRUE(said);
    // A component added in code has no scene field to read, so it keeps the default of 0.01.
    EXPECT_EQ(scroll->scroll_speed(), 0.01f);
}

}  // namespace
