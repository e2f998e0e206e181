// The laid-out UI checked as a player meets it: overlapping buttons, widgets
// outside the safe area or under the banner, and sizes too small to use,
// each named by path; what a finger cannot reach is not held against it.
#include "platform/ui/layout_check.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/log.hpp"
#include "platform/core/world.hpp"
#include "platform/data/scene_loader.hpp"
#include "platform/ui/ui.hpp"
#include "register_types_once.hpp"

namespace {

// A widget at x, y (canvas units from the top-left) of w x h; "b" a button,
// "t" a text, "i" an image that takes pointers, "d" one that does not.
std::string widget(const std::string& name, const std::string& kind, int x, int y, int w, int h,
                   const std::string& children = "") {
    // Anchors and pivot all sit at 0,0, so anchoredPosition is the widget's top-left corner and a
    // child's x and y count from its parent's corner. Strings go into the JSON unescaped, so a
    // name must hold no quote or backslash.
    std::string comps = R"({"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0],
        "pivot": [0, 0], "anchoredPosition": [)" +
                        std::to_string(x) + ", " + std::to_string(y) + R"(], "sizeDelta": [)" +
                        std::to_string(w) + ", " + std::to_string(h) + "]}";
    // A kind other than these four adds no component, leaving a bare rectangle.
    if (kind == "b") comps += R"(, {"type": "Image"}, {"type": "Button"})";
    // The font size, not the box height, gives the pixel heights expected of texts: 20 units come
    // out as 13 px at 800x480 and 34 px at 2400x1080.
    if (kind == "t") comps += R"(, {"type": "Text", "text": "Hello", "fontSize": 20})";
    if (kind == "i") comps += R"(, {"type": "Image"})";
    if (kind == "d") comps += R"(, {"type": "Image", "raycastTarget": false})";
    return R"({"name": ")" + name + R"(", "components": [)" + comps + "]" +
           (children.empty() ? "" : R"(, "children": [)" + children + "]") + "}";
}

// One layout, the screen it is shown on and the problems it should give. The builder methods each
// change a copy and return it, so calls chain inside the parameter list.
struct Case {
    // Also becomes the test's name in googletest, so it must be unique and made of letters, digits
    // or underscores.
    std::string name;
    std::string widgets;  // the canvas's children
    // Pasted straight after the "match" field, so a value that isn't empty must begin with a
    // comma.
    std::string canvas;   // extra Canvas fields
    int width = 1280, height = 720;
    sw::PixelRect safe;  // empty: the whole screen
    bool banner = false;
    sw::LayoutCheck check = sw::LayoutCheck::fits;
    std::vector<std::string> want;  // a part of each problem, in order; none: it fits

    // Sets the safe area along with the size; leaving area out puts it back to the whole screen.
    Case at(int w, int h, sw::PixelRect area = {}) const {
        Case c = *this;
        c.width = w, c.height = h, c.safe = area;
        return c;
    }
    Case with_banner() const {
        Case c = *this;
        c.banner = true;
        return c;
    }
    Case reserving() const {
        Case c = *this;
        c.canvas = R"(, "reserveBanner": true)";
        return c;
    }
    Case sizes() const {
        Case c = *this;
        c.check = sw::LayoutCheck::sizes;
        return c;
    }
    // Order matters: problem i is searched for the i-th string.
    Case fails(std::vector<std::string> problems) const {
        Case c = *this;
        c.want = std::move(problems);
        return c;
    }
};

Case layout(std::string name, std::string widgets) {
    Case c;
    c.name = std::move(name);
    c.widgets = std::move(widgets);
    return c;
}

// Anchored to both corners with no extra size, it fills the canvas at any resolution, where
// widget() would keep a fixed size.
std::string backdrop() {
    return R"({"name": "Backdrop", "components": [{"type": "RectTransform", "anchorMin": [0, 0],
        "anchorMax": [1, 1], "sizeDelta": [0, 0]}, {"type": "Image"}, {"type": "Button"}]})";
}

class LayoutCheck : public ::testing::TestWithParam<Case> {
  protected:
    // The screen is shared by all tests in the process, so it is reset both before and after each
    // one; otherwise a banner or notch would carry over into the next layout.
    void SetUp() override {
        test_support::register_types_once();
        sw::log::set_quiet(true);
        sw::screen().reset();
    }
    void TearDown() override { sw::screen().reset(); }
};

TEST_P(LayoutCheck, NamesEachProblemOrPasses) {
    const Case& c = GetParam();
    // The screen is set up before the scene is loaded and run, so the frame below lays the widgets
    // out for this size.
    sw::screen().set_size(c.width, c.height);
    if (!c.safe.empty()) sw::screen().set_safe_area(c.safe);
    sw::screen().set_banner_shown(c.banner);
    // With match 0.5 the canvas scale is the geometric mean of the two screen ratios. At 1280x720
    // it is 1, so units equal pixels; at 2400x1080 it is the root of 1.875 x 1.5, about 1.677,
    // which turns a 200x80 button into 335x134.
    const std::string text = R"({"objects": [{"name": "UI", "components": [{"type": "Canvas",
        "referenceResolution": [1280, 720], "match": 0.5)" +
                             c.canvas + R"(}], "children": [)" + c.widgets + "]}]}";
    sw::World w;
    auto r = sw::load_scene_text(text, "scenes/layout.json", {SW_TEST_ASSETS, nullptr});
    ASSERT_FALSE(r.error) << r.error->message();
    for (auto& root : r.roots) w.add_root(std::move(root));
    // One frame is run so that the check sees widgets already laid out.
    w.run_frame(1.0 / 60);
    auto got = sw::layout_problems(w, sw::layout_rules(w), c.check);
    // Gathered only for the failure message, which then lists every problem found.
    std::string all;
    for (auto& g : got) all += "\n  " + g;
    // Must stop the test on a mismatch, because the loop below indexes want by got's size.
    ASSERT_EQ(got.size(), c.want.size()) << all;
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_NE(got[i].find(c.want[i]), std::string::npos) << got[i];
}

// Keeps 88 px clear on the left and, since 88 + 2224 is 2312, on the right of a 2400 px wide
// screen.
const sw::PixelRect kNotch{88, 0, 2224, 1080};

// Expected numbers follow from the rectangles. A spans 100 to 300 across and 100 to 180 down, B
// starts at 280,150, so they share 20x30; side by side, A ends at 300 where B begins, and touching
// is no overlap. Label covers Skip entirely but takes no pointers, so only Panel is reported. A
// top edge at 20 lying 44 px too high puts the banner's lower edge at 64. At 800x480 the scale is
// about 0.645: Big's 76 units give 49 px and pass the 48 limit, while A's 40 give 26.
INSTANTIATE_TEST_SUITE_P(
    Layouts, LayoutCheck,
    ::testing::Values(
        layout("SideBySideButtonsFit",
               widget("A", "b", 100, 100, 200, 80) + "," + widget("B", "b", 300, 100, 200, 80)),
        layout("OverlappingButtonsAreNamedBoth",
               widget("A", "b", 100, 100, 200, 80) + "," + widget("B", "b", 280, 150, 200, 80))
            .fails({"buttons '/UI/A' and '/UI/B' overlap (20x30 at 280,150)"}),
        layout("AButtonInsideItsCardIsMeantToBeThere",
               widget("Card", "b", 100, 100, 400, 300, widget("Badge", "b", 10, 10, 80, 80))),
        layout("AFullScreenBackdropButtonIsNotComparedOrHeldToTheSafeArea",
               backdrop() + "," + widget("A", "b", 100, 100, 200, 80))
            .at(2400, 1080, kNotch),
        layout("AButtonWhollyUnderAPopupsDimCannotBeTappedAndDoesNotCount",
               widget("A", "b", 100, 100, 200, 80) + "," + widget("Dim", "i", 0, 0, 1280, 720) +
                   "," + widget("B", "b", 150, 120, 200, 80)),
        layout("APanelOverPartOfAButtonIsNamed", widget("Skip", "b", 100, 100, 200, 80) + "," +
                                                     widget("Panel", "i", 250, 150, 500, 300) +
                                                     "," + widget("Label", "d", 100, 100, 200, 80))
            .fails({"button '/UI/Skip' is partly under '/UI/Panel'"}),
        layout("WidgetsInTheNotchAreNamedWithHowFarTheyReach",
               widget("A", "b", 0, 300, 200, 80) + "," + widget("T", "t", 400, 300, 200, 40))
            .at(2400, 1080, kNotch)
            .fails({"button '/UI/A' (335x134 at 0,503) lies 88 px past the left"}),
        layout("UnderTheShownBanner", widget("A", "b", 100, 20, 200, 80))
            .with_banner()
            .fails({"button '/UI/A' (200x80 at 100,20) lies 44 px past the top"}),
        layout("UnderTheBannersPlaceBeforeItArrivesOnACanvasThatReservesIt",
               widget("T", "t", 100, 20, 200, 40))
            .reserving()
            .fails({"text '/UI/T' (200x40 at 100,20) lies 44 px past the top"}),
        layout("TheBannersPlaceIsFreeWhereNoBannerShowsOrIsReserved",
               widget("T", "t", 100, 20, 200, 40)),
        layout("SmallTextAndTargetsAt800x480", widget("A", "b", 100, 100, 120, 40) + "," +
                                                   widget("T", "t", 400, 100, 200, 40) + "," +
                                                   widget("Big", "b", 100, 300, 120, 76))
            .at(800, 480)
            .sizes()
            .fails({"button '/UI/A' is 77x26 px, less than 48 a side",
                    "text '/UI/T' is 13 px high, less than 14"}),
        layout("SizesGrowWithTheScreen", widget("T", "t", 400, 100, 200, 40))
            .at(2400, 1080)
            .sizes()
            .fails({"text '/UI/T' is 34 px high, less than 36"})),
    [](const auto& info) { return info.param.name; });

// A plain test outside the fixture, so it does the same setup itself.
TEST(LayoutCheckScroll, OnlyThePartAScrollViewShowsCounts) {
    test_support::register_types_once();
    sw::log::set_quiet(true);
    sw::screen().reset();
    // A strip of chips wider than its viewport: the chips scrolled past the
    // viewport's end lie under the button beside it, but cannot be seen.
    const std::string chips = widget("Chip0", "b", 0, 0, 200, 80) + "," +
                              widget("Chip1", "b", 220, 0, 200, 80) + "," +
                              widget("Chip2", "b", 440, 0, 200, 80);
    // List shows 100 to 500 across and Next begins at 520. Chip2 lies at 540 to 740, over Next's
    // 520 to 620, so it would be reported as an overlap if its full rectangle counted instead of
    // the part inside the viewport.
    const std::string text = R"({"objects": [{"name": "UI", "components": [{"type": "Canvas"}],
      "children": [)" + widget("Next", "b", 520, 100, 100, 80) +
                             R"(, {"name": "List", "components": [{"type": "RectTransform",
        "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0], "anchoredPosition": [100, 100],
        "sizeDelta": [400, 80]}, {"type": "Image"}, {"type": "ListView", "content": "Strip"}],
        "children": [{"name": "Strip", "components": [{"type": "RectTransform", "anchorMin": [0, 0],
          "anchorMax": [0, 0], "pivot": [0, 0], "sizeDelta": [640, 80]}], "children": [)" +
                             chips + "]}]}]}]}";
    sw::World w;
    auto r = sw::load_scene_text(text, "scenes/layout.json", {SW_TEST_ASSETS, nullptr});
    ASSERT_FALSE(r.error) << r.error->message();
    for (auto& root : r.roots) w.add_root(std::move(root));
    w.run_frame(1.0 / 60);
    auto got = sw::layout_problems(w, sw::layout_rules(w), sw::LayoutCheck::fits);
    // The streamed message is evaluated only when the expectation fails, so front() is never
    // called on an empty list.
    EXPECT_TRUE(got.empty()) << got.front();
    sw::screen().reset();
}

}  // namespace
