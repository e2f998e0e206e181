// The back key answers where the player is: the popup shown last first, then
// the screen's own back button.
#include "frontend/BackKey.hpp"

#include <gtest/gtest.h>

#include "platform/core/input.hpp"
#include "platform/core/log.hpp"
#include "platform/core/world.hpp"
#include "platform/data/scene_loader.hpp"
#include "platform/services/ads.hpp"
#include "register_types_once.hpp"

namespace {

// A screen whose Back shows /WentBack, a popup over it with its own Close,
// and a hidden loading panel that answers nothing.
constexpr const char* kScene = R"({"objects": [
  {"name": "Screen", "components": [{"type": "BackKey", "button": "/UI/Back"}]},
  {"name": "WentBack", "active": false},
  {"name": "UI", "components": [{"type": "Canvas"}], "children": [
    {"name": "Back", "components": [{"type": "RectTransform"}, {"type": "Image"},
      {"type": "Button", "onClick": [{"target": "/WentBack", "call": "SetActive", "args": [true]}]}]},
    {"name": "Popup", "components": [{"type": "BackKey", "button": "Close"}], "children": [
      {"name": "Close", "components": [{"type": "RectTransform"}, {"type": "Image"},
        {"type": "Button", "onClick": [{"target": "/UI/Popup", "call": "SetActive", "args": [false]}]}]}]},
    {"name": "Loading", "active": false, "components": [{"type": "BackKey"}]}
  ]}
]})";

// Loads kScene into a fresh world for each test and drives it frame by frame. Input and adverts
// live outside the world, so SetUp and TearDown both reset them, and no key or advert carries over
// into another test.
class BackKeyTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test_support::register_types_once();
        sw::log::set_quiet(true);
        sw::ads().reset();
        sw::input().clear();
        // Gives the world the step that starts a new input frame, so tests only set keys and run
        // frames.
        w.input_hook = [] { sw::input().new_frame(); };
        auto r = sw::load_scene_text(kScene, "scenes/back.json", {SW_TEST_ASSETS, nullptr});
        // A fatal failure here ends SetUp and keeps the test body from running, so no test goes on
        // to look up paths in an empty world.
        ASSERT_FALSE(r.error) << r.error->message();
        for (auto& root : r.roots) w.add_root(std::move(root));
        frames(2);
    }
    void TearDown() override {
        sw::ads().reset();
        sw::input().clear();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) w.run_frame(1.0 / 60);
    }
    // Holds Escape for one frame and releases it for another, so two calls are two separate
    // presses and not one long one. Each call runs two frames.
    void press_back() {
        sw::input().set_key("Escape", true);
        frames(1);
        sw::input().set_key("Escape", false);
        frames(1);
    }
    // Reads the object's own flag, whatever its parents' state. The path must exist in the scene,
    // since the result of the lookup is used unchecked.
    bool shown(const char* path) const { return w.find_path(path)->active_self(); }

    sw::World w;
};

TEST_F(BackKeyTest, ThePopupClosesFirstThenTheScreenGoesBack) {
    press_back();
    EXPECT_FALSE(shown("/UI/Popup"));
    EXPECT_FALSE(shown("/WentBack")) << "one press, one answer";
    press_back();
    EXPECT_TRUE(shown("/WentBack"));
}

TEST_F(BackKeyTest, APanelWithoutAButtonTakesThePressAndDoesNothing) {
    // The popup has to go first: left open, it could take the press itself, and the test would say
    // nothing about the panel.
    w.find_path("/UI/Popup")->set_active(false);
    w.find_path("/UI/Loading")->set_active(true);
    frames(1);
    press_back();
    EXPECT_FALSE(shown("/WentBack"));
    w.find_path("/UI/Loading")->set_active(false);
    press_back();
    EXPECT_TRUE(shown("/WentBack")) << "the screen's again once the panel is gone";
}

TEST_F(BackKeyTest, NothingHappensWhileTheButtonCannotBePressedOrAnAdvertIsUp) {
    w.find_path("/UI/Popup")->set_active(false);
    frames(1);
    auto* back = w.find_path("/UI/Back")->get_component<sw::Button>();
    // The press made while the button is disabled must be dropped, not kept: /WentBack is still
    // hidden after the button is enabled again and more frames have run.
    back->set_interactable(false);
    press_back();
    EXPECT_FALSE(shown("/WentBack"));
    back->set_interactable(true);

    sw::ads().set_visible(true);
    sw::ads().show_rewarded(nullptr);
    press_back();
    EXPECT_FALSE(shown("/WentBack")) << "the advert has the screen";
    sw::ads().set_visible(false);
    press_back();
    EXPECT_TRUE(shown("/WentBack"));
}

}  // namespace
