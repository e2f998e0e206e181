// A screen's content keeps to the safe area, and below the banner while it
// shows.
#include "frontend/SafeAera.hpp"

#include <gtest/gtest.h>

#include <string>

#include "platform/core/log.hpp"
#include "platform/core/world.hpp"
#include "platform/data/scene_loader.hpp"
#include "platform/ui/ui.hpp"
#include "register_types_once.hpp"

namespace {

// The menus' shape: a full-screen canvas scaled from 1280x720, a backdrop,
// and the content in a stretched SafeArea.
constexpr const char* kScene = R"({"objects": [
  {"name": "UI", "components": [{"type": "Canvas", "referenceResolution": [1280, 720], "match": 0.5}],
   "children": [
    {"name": "Backdrop", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1],
      "sizeDelta": [0, 0]}, {"type": "Image"}]},
    {"name": "SafeArea", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1],
      "pivot": [0.3, 0.8], "sizeDelta": [0, 0]}, {"type": "SafeAera"}]}
  ]}
]})";

// Works on a small scene given as text, so the layout does not depend on the shipped menus. The
// screen is shared by the process and is reset before and after each test.
class SafeAeraTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test_support::register_types_once();
        sw::log::set_quiet(true);
        sw::screen().reset();
        // The element's pivot in this scene is deliberately off centre, at 0.3 and 0.8, so a fit
        // that is right only for a centred pivot would miss the expected rectangles.
        auto r = sw::load_scene_text(kScene, "scenes/safe.json", {SW_TEST_ASSETS, nullptr});
        ASSERT_FALSE(r.error) << r.error->message();
        // The world takes ownership of the roots, so the pointers fetched below are valid for as
        // long as it keeps those objects.
        for (auto& root : r.roots) w.add_root(std::move(root));
        area = w.find_path("/UI/SafeArea");
        ASSERT_NE(area, nullptr);
        fit = area->get_component<sw::game::SafeAera>();
    }
    void TearDown() override { sw::screen().reset(); }
    void frame() { w.run_frame(1.0 / 60); }
    sw::PixelRect rect_of(const char* path) const { return *sw::pixel_rect(*w.find_path(path)); }

    sw::World w;
    sw::SceneObject* area = nullptr;
    sw::game::SafeAera* fit = nullptr;
};

// Allows a hundredth of a pixel, because scaling the canvas and turning fractions back into pixels
// leaves float rounding.
void expect_near(const sw::PixelRect& got, const sw::PixelRect& want) {
    EXPECT_NEAR(got.x, want.x, 0.01);
    EXPECT_NEAR(got.y, want.y, 0.01);
    EXPECT_NEAR(got.w, want.w, 0.01);
    EXPECT_NEAR(got.h, want.h, 0.01);
}

struct FitCase {
    std::string name;
    int width, height;
    sw::PixelRect safe;  // empty: none reported, the full screen
    // Expected anchors, as fractions of the screen measured from its top left corner.
    glm::vec2 min, max;
};

class SafeAeraAnchors : public SafeAeraTest, public ::testing::WithParamInterface<FitCase> {};

// Each anchor is an edge of the safe area divided by the screen size. For the notched phone, 88 /
// 2400 = 0.0367 and (88 + 2224) / 2400 = 0.9633. In portrait, 96 / 2400 = 0.04 and 2352 / 2400 =
// 0.98. The clipped area would end at 2100 on a 2000 wide screen, so it is cut to 2000 and its
// right anchor is 1.
TEST_P(SafeAeraAnchors, AnchorsAreTheSafeAreasFractionsOfTheScreenAndCoverItExactly) {
    const FitCase& c = GetParam();
    sw::screen().set_size(c.width, c.height);
    if (!c.safe.empty()) sw::screen().set_safe_area(c.safe);
    frame();
    auto* rt = area->get_component<sw::RectTransform>();
    // The table gives its fractions to four decimals, so the tolerance is half a unit in the last
    // one.
    EXPECT_NEAR(rt->anchor_min.x, c.min.x, 5e-5);
    EXPECT_NEAR(rt->anchor_min.y, c.min.y, 5e-5);
    EXPECT_NEAR(rt->anchor_max.x, c.max.x, 5e-5);
    EXPECT_NEAR(rt->anchor_max.y, c.max.y, 5e-5);
    EXPECT_EQ(fit->min_anchor(), rt->anchor_min);
    EXPECT_EQ(fit->max_anchor(), rt->anchor_max);
    // Whatever the element's scene offsets were, it lies on the safe area.
    expect_near(rect_of("/UI/SafeArea"), sw::screen().safe_area());
    // The backdrop beside it still covers the whole screen.
    expect_near(rect_of("/UI/Backdrop"), sw::screen().rect());
}

INSTANTIATE_TEST_SUITE_P(
    Screens, SafeAeraAnchors,
    ::testing::Values(
        FitCase{"NotchLeftAndRight", 2400, 1080, {88, 0, 2224, 1080}, {0.0367f, 0}, {0.9633f, 1}},
        FitCase{"NoNotchReportsTheFullScreen", 2400, 1080, {}, {0, 0}, {1, 1}},
        FitCase{"FullScreenGivenAsTheSafeArea", 1280, 720, {0, 0, 1280, 720}, {0, 0}, {1, 1}},
        FitCase{"PortraitNotchAndHomeBar", 1080, 2400, {0, 96, 1080, 2256}, {0, 0.04f}, {1, 0.98f}},
        // A reported area hanging past the screen is clipped to it first.
        FitCase{
            "AreaPastTheRightEdgeIsClipped", 2000, 1000, {100, 0, 2000, 1000}, {0.05f, 0}, {1, 1}}),
    [](const auto& info) { return info.param.name; });

TEST_F(SafeAeraTest, ASafeAreaThatChangesIsFollowedTheNextFrame) {
    sw::screen().set_size(2400, 1080);
    frame();
    expect_near(rect_of("/UI/SafeArea"), sw::screen().rect());
    // The phone turns: the notch moves to the other side.
    sw::screen().set_safe_area({0, 0, 2312, 1080});
    // The element picks up the changed area while a frame runs, so one is needed before the
    // rectangles are read.
    frame();
    EXPECT_NEAR(rect_of("/UI/SafeArea").right(), 2312, 0.01);
    EXPECT_NEAR(fit->max_anchor().x, 2312.0f / 2400.0f, 1e-6);
    // With no area reported, the whole screen counts as safe, so the far anchor returns to exactly
    // 1.
    sw::screen().clear_safe_area();
    frame();
    EXPECT_EQ(fit->max_anchor(), glm::vec2(1.0f));
}

TEST_F(SafeAeraTest, TheBannerMovesOnlyTheTopEdgeDownAndTheAnchorsStayTheSafeAreas) {
    sw::screen().set_size(2400, 1080);
    sw::screen().set_safe_area({88, 0, 2224, 1080});
    sw::screen().set_banner_shown(true);
    frame();
    EXPECT_NEAR(fit->min_anchor().x, 0.0367f, 5e-5);
    // The anchor stays at the top of the screen although the element's top edge has moved below
    // the banner. The room for the banner therefore comes from the element's offsets, not from its
    // anchors.
    EXPECT_EQ(fit->min_anchor().y, 0.0f);
    const sw::PixelRect strip = sw::screen().banner_strip();
    ASSERT_GT(strip.h, 0.0f);
    const sw::PixelRect got = rect_of("/UI/SafeArea");
    const sw::PixelRect want = sw::screen().content_area();
    EXPECT_NEAR(got.x, want.x, 0.01);
    // The top edge meets the bottom of the strip, while the bottom edge, checked below, stays at
    // 1080. The element gets shorter and is not pushed down as a whole.
    EXPECT_NEAR(got.y, strip.bottom(), 0.01);
    EXPECT_NEAR(got.w, want.w, 0.01);
    EXPECT_NEAR(got.bottom(), 1080, 0.01);
    // The banner goes: the content takes the strip back.
    sw::screen().set_banner_shown(false);
    frame();
    EXPECT_EQ(rect_of("/UI/SafeArea").y, 0.0f);
}

TEST_F(SafeAeraTest, OnACanvasThatReservesTheBannersPlaceNothingMovesWhenTheBannerArrives) {
    sw::screen().set_size(2400, 1080);
    sw::screen().set_safe_area({88, 0, 2224, 1080});
    // Set before the first frame, so the content leaves room for the banner from the start.
    w.find_path("/UI")->get_component<sw::Canvas>()->reserve_banner = true;
    frame();
    const sw::PixelRect before = rect_of("/UI/SafeArea");
    // banner_place gives the banner's position even while it is hidden, which is the case here.
    EXPECT_NEAR(before.y, sw::screen().banner_place().bottom(), 0.01) << "below it from the start";
    EXPECT_GT(before.y, 0.0f);
    sw::screen().set_banner_shown(true);
    frame();
    expect_near(rect_of("/UI/SafeArea"), before);
    // The backdrop still covers the whole screen.
    expect_near(rect_of("/UI/Backdrop"), {0, 0, 2400, 1080});
}

TEST_F(SafeAeraTest, AScreenShownMidFrameIsFittedBeforeItIsDrawn) {
    frame();
    // Switched off while the screen changes, so the element still has its old fit when it is shown
    // again.
    area->set_active(false);
    frame();
    sw::screen().set_size(2400, 1080);
    sw::screen().set_safe_area({88, 0, 2224, 1080});
    area->set_active(true);
    // No frame runs between switching the element on and this check, so activation itself has to
    // bring the fit up to date.
    EXPECT_NEAR(rect_of("/UI/SafeArea").x, 88, 0.01);
}

TEST_F(SafeAeraTest, WithoutARectTransformItSaysSoOnceAndTheFrameGoesOn) {
    sw::log::clear();
    auto& bare = w.create_object("Bare", w.find_path("/UI"));
    sw::add_registered<sw::game::SafeAera>(bare);
    // Three frames meet the same missing RectTransform, yet one warning is expected, so the
    // element has to remember that it has already reported it.
    for (int i = 0; i < 3; ++i) frame();
    int warnings = 0;
    for (const auto& line : sw::log::lines_since(0))
        if (line.find("/UI/Bare SafeAera: no RectTransform") != std::string::npos) ++warnings;
    EXPECT_EQ(warnings, 1);
    // The other element is fitted all the same.
    sw::screen().set_size(2400, 1080);
    sw::screen().set_safe_area({88, 0, 2224, 1080});
    frame();
    EXPECT_NEAR(rect_of("/UI/SafeArea").x, 88, 0.01);
}

}  // namespace
