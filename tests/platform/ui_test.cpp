/*
 * Builds small trees of canvases and widgets in a world and compares what the UI layer reports
 * with pixel values worked out by hand. The fixture's helpers stack up: a canvas is the root, a
 * box places a rectangle in it, an image makes the box a pointer target, and a button adds
 * listeners that count events. Layout is read straight from the tree, while pointer tests run a
 * frame first and then call the event system directly, with no input device. The screen, the event
 * system, the type registry and the log are shared by the process, so the fixture resets or marks
 * them around a test.
 */
#include "platform/ui/ui.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "platform/core/log.hpp"
#include "platform/core/world.hpp"
#include "platform/data/registry.hpp"
#include "platform/data/scene_loader.hpp"

namespace {

using glm::vec2;
using sw::PixelRect;

// The world is a member, so it is destroyed after TearDown has run. Both resets in TearDown
// therefore happen while the objects of the test still exist.
class UiTest : public ::testing::Test {
  protected:
    // Runs again for each test on the same process-wide registry, so registering the UI types must
    // stand being repeated.
    void SetUp() override {
        sw::register_ui_types(sw::types());
        sw::screen().reset();
        sw::event_system().reset();
        sw::log::set_quiet(true);
        // Marks where the log stands now. logged() searches from here on, so a line left by an
        // earlier test cannot satisfy a check in this one.
        log_from = sw::log::line_count();
    }
    void TearDown() override {
        sw::event_system().reset();
        sw::screen().reset();
    }

    // Made without a parent, so it is a root canvas. It gets no RectTransform, because a root
    // canvas takes its rectangle from the screen.
    sw::Canvas* canvas(const std::string& name, int sort = 0) {
        auto& o = w.create_object(name);
        auto* c = sw::add_registered<sw::Canvas>(o);
        c->sort_order = sort;
        return c;
    }
    // A widget with a RectTransform: pivot at its top-left, placed by pixel
    // offset from the parent's top-left (canvas scale 1).
    sw::SceneObject& box(sw::SceneObject& parent, const std::string& name, PixelRect r) {
        auto& o = w.create_object(name, &parent);
        auto* rt = sw::add_registered<sw::RectTransform>(o);
        // With both anchors and the pivot at zero, the anchored position is the offset of the
        // top-left corner and the size delta is the whole size. At canvas scale 2 the same box
        // lands at twice the offset with twice the size.
        rt->anchor_min = rt->anchor_max = rt->pivot = vec2(0.0f);
        rt->anchored_position = {r.x, r.y};
        rt->size_delta = {r.w, r.h};
        return o;
    }
    // The Image is what takes the pointer. A bare box() lets hits through, which is why tests use
    // it for holders and scrolled content.
    sw::SceneObject& image(sw::SceneObject& parent, const std::string& name, PixelRect r) {
        auto& o = box(parent, name, r);
        sw::add_registered<sw::Image>(o);
        return o;
    }
    // An image with a button that counts its events.
    struct Counts {
        int down = 0, up = 0, click = 0;
    };
    // The listeners capture `n` by reference, so the counter has to live as long as events can
    // still reach the button.
    sw::Button* button(sw::SceneObject& parent, const std::string& name, PixelRect r, Counts& n) {
        auto& o = image(parent, name, r);
        auto* b = sw::add_registered<sw::Button>(o);
        b->on_pointer_down.add([&n] { ++n.down; });
        b->on_pointer_up.add([&n] { ++n.up; });
        b->on_click.add([&n] { ++n.click; });
        return b;
    }
    // Turns a miss into an empty name, so that hits and misses are compared in the same way and a
    // failure prints the name of the widget that was hit.
    std::string hit_name(float x, float y) {
        sw::SceneObject* o = sw::event_system().hit_test(x, y);
        return o ? o->name() : "";
    }
    // Stops at the first line containing `part`, so it proves that a message came, not how often.
    bool logged(const std::string& part) {
        for (auto& line : sw::log::lines_since(log_from))
            if (line.find(part) != std::string::npos) return true;
        return false;
    }
    void frame() { w.run_frame(1.0 / 60.0); }

    sw::World w;
    std::size_t log_from = 0;
};

// Allows a thousandth of a pixel, since scaled layouts are computed in floats. `what` tells the
// cases apart, because they all fail on these same four lines.
void expect_rect(const PixelRect& got, const PixelRect& want, const std::string& what) {
    const float eps = 1e-3f;
    EXPECT_NEAR(got.x, want.x, eps) << what;
    EXPECT_NEAR(got.y, want.y, eps) << what;
    EXPECT_NEAR(got.w, want.w, eps) << what;
    EXPECT_NEAR(got.h, want.h, eps) << what;
}

// ---- layout -------------------------------------------------------------------

TEST_F(UiTest, AnchorLayoutFollowsParentAndCanvasScale) {
    // An edge pair on one axis comes from the anchors as fractions of the parent, plus the size
    // delta, laid around the pivot and shifted by the position. y grows downwards.
    struct Case {
        const char* name;
        vec2 anchor_min, anchor_max, pivot, position, size;
        PixelRect want;  // at canvas scale 1, inside a panel at (100, 50) 800x400
    };
    // For "top strip" the anchors span the panel's width, so the width is 800 - 40 = 760. The
    // pivot sits at 100 + 0.5 * 800 = 500, which puts the left edge at 500 - 380 = 120, and the
    // top is 50 + 5 = 55. For "bottom right" the left edge is 900 - 10 - 50 = 840.
    const Case cases[] = {
        {"stretch", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {100, 50, 800, 400}},
        {"stretch inset", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -10}, {110, 55, 780, 390}},
        {"top left", {0, 0}, {0, 0}, {0, 0}, {10, 20}, {50, 30}, {110, 70, 50, 30}},
        {"bottom right", {1, 1}, {1, 1}, {1, 1}, {-10, -20}, {50, 30}, {840, 400, 50, 30}},
        {"centre",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0, 0},
         {100, 60},
         {450, 220, 100, 60}},
        {"pivot top right",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {1, 0},
         {0, 0},
         {100, 60},
         {400, 250, 100, 60}},
        {"top strip", {0, 0}, {1, 0}, {0.5f, 0}, {0, 5}, {-40, 30}, {120, 55, 760, 30}},
        {"negative size is empty", {0, 0}, {0, 0}, {0, 0}, {0, 0}, {-5, 10}, {100, 50, 0, 10}},
    };
    auto* c = canvas("Canvas");
    auto& panel = box(c->object(), "Panel", {100, 50, 800, 400});
    // Doubling both sides of the screen doubles the canvas scale, and the whole layout must double
    // with it: "top left" goes from 110,70 to 220,140. The objects of the first pass stay under
    // the panel, as siblings do not affect one another's rectangle.
    for (float scale : {1.0f, 2.0f}) {
        sw::screen().set_size(static_cast<int>(1280 * scale), static_cast<int>(720 * scale));
        ASSERT_FLOAT_EQ(c->scale_factor(), scale);
        for (const Case& k : cases) {
            auto& o = w.create_object(k.name, &panel);
            auto* rt = sw::add_registered<sw::RectTransform>(o);
            rt->anchor_min = k.anchor_min;
            rt->anchor_max = k.anchor_max;
            rt->pivot = k.pivot;
            rt->anchored_position = k.position;
            rt->size_delta = k.size;
            auto r = sw::pixel_rect(o);
            // Asserted, not just expected, because the result is dereferenced below.
            ASSERT_TRUE(r) << k.name;
            PixelRect want{k.want.x * scale, k.want.y * scale, k.want.w * scale, k.want.h * scale};
            expect_rect(*r, want, std::string(k.name) + " at scale " + std::to_string(scale));
        }
    }
    // The loop leaves the screen at its second size, hence 2560 by 1440. The loose object has no
    // canvas above it, so it has no rectangle at all.
    expect_rect(*sw::pixel_rect(c->object()), {0, 0, 2560, 1440}, "the canvas is the screen");
    EXPECT_FALSE(sw::pixel_rect(w.create_object("Loose")));
}

// The scale is (w / 1280)^(1 - match) * (h / 720)^match, a blend of the two ratios in log space.
// At 1280x1440 the ratios are 1 and 2, so a match of 0.5 gives the square root of 2, about 1.414,
// where a plain average would give 1.5.
TEST_F(UiTest, ScalerBlendsWidthAndHeightInLogSpace) {
    auto* c = canvas("Canvas");
    struct Case {
        int w, h;
        float match, want;
    };
    // In the last row a match of 7 counts as 1, so the height ratio of 1 decides alone and the
    // doubled width has no say.
    const Case cases[] = {
        {1280, 1440, 0.0f, 1.0f}, {1280, 1440, 1.0f, 2.0f}, {1280, 1440, 0.5f, std::sqrt(2.0f)},
        {640, 1440, 0.5f, 1.0f},  // half as wide, twice as high: they cancel
        {2560, 720, 7.0f, 1.0f},  // match clamps to 1
    };
    for (const Case& k : cases) {
        sw::screen().set_size(k.w, k.h);
        c->set_match(k.match);
        EXPECT_NEAR(c->scale_factor(), k.want, 1e-5f) << k.w << "x" << k.h << " match " << k.match;
    }
    // A zero width must not become the reference, because the scale divides by it. The resolution
    // still reads 1280 by 720 and the log names the field.
    c->set_reference_resolution({0, 720});
    EXPECT_EQ(c->reference_resolution(), vec2(1280, 720));
    EXPECT_TRUE(logged("referenceResolution"));
}

TEST_F(UiTest, TransformScaleShrinksAboutThePivotAndCarriesToChildren) {
    auto* c = canvas("Canvas");
    auto& dialog = image(c->object(), "Dialog", {100, 100, 400, 200});
    // Moving the pivot to the middle would shift the rectangle by half its size, so the position
    // moves with it: 100 + 400 / 2 = 300 and 100 + 200 / 2 = 200.
    dialog.get_component<sw::RectTransform>()->pivot = {0.5f, 0.5f};
    dialog.get_component<sw::RectTransform>()->anchored_position = {300, 200};  // centre
    auto& child = image(dialog, "Child", {0, 0, 100, 50});
    dialog.transform().set_local_scale({0.5f, 0.5f, 1.0f});
    // Half of 400x200 is 200x100 around the pivot at 300,200, so the corner moves to 200,150. The
    // child starts at that corner and is halved too.
    expect_rect(*sw::pixel_rect(dialog), {200, 150, 200, 100}, "dialog");
    expect_rect(*sw::pixel_rect(child), {200, 150, 50, 25}, "child");

    frame();
    // At scale zero the dialog and its child collapse onto the pivot, the very point probed next,
    // so a hit test that counted both edges as inside would still find them.
    dialog.transform().set_local_scale({0.0f, 0.0f, 1.0f});
    EXPECT_EQ(hit_name(300, 200), "") << "a dialog scaled to nothing takes no pointers";
}

TEST_F(UiTest, SafeAreaDefaultsToTheScreenAndStaysOnIt) {
    EXPECT_EQ(sw::screen().safe_area(), (PixelRect{0, 0, 1280, 720}));
    sw::screen().set_safe_area({60, 0, 1160, 690});
    EXPECT_EQ(sw::screen().safe_area(), (PixelRect{60, 0, 1160, 690}));

    // A stretched rect on the safe-area anchors covers the safe area, at any canvas scale.
    auto* c = canvas("Canvas");
    auto& safe = w.create_object("Safe", &c->object());
    auto* rt = sw::add_registered<sw::RectTransform>(safe);
    rt->stretch();
    // Assigned after stretch() so that these anchors are the ones that stay. They are fractions of
    // the screen, 60 / 1280 to 1220 / 1280 across and 0 to 690 / 720 down, which is why the canvas
    // scale drops out of the result.
    std::tie(rt->anchor_min, rt->anchor_max) = sw::screen().safe_area_anchors();
    expect_rect(*sw::pixel_rect(safe), {60, 0, 1160, 690}, "safe panel");
    // Halving the reference resolution doubles the canvas scale without touching the screen.
    c->set_reference_resolution({640, 360});
    expect_rect(*sw::pixel_rect(safe), {60, 0, 1160, 690}, "safe panel at scale 2");

    // This area begins at x 2000 on a screen 1280 wide, so nothing of it is visible.
    sw::screen().set_safe_area({2000, 0, 100, 100});
    EXPECT_TRUE(logged("safe area"));
    EXPECT_EQ(sw::screen().safe_area(), (PixelRect{60, 0, 1160, 690}))
        << "a refused area changes nothing";

    // The right edge was at 60 + 1160 = 1220 and is cut at 1000, leaving a width of 940. The
    // height of 690 is cut to 600.
    sw::screen().set_size(1000, 600);
    EXPECT_EQ(sw::screen().safe_area(), (PixelRect{60, 0, 940, 600}))
        << "clipped to a smaller screen";
    sw::screen().set_size(0, 600);
    EXPECT_EQ(sw::screen().width(), 1000);
}

TEST_F(UiTest, BannerStripComesOffTheTopOfTheContentArea) {
    struct Case {
        int w, h;
        PixelRect safe, content;
    };
    // The strip in these rows is 64 pixels times the smaller of width / 1280 and height / 720:
    // 800x600 gives 64 * 0.625 = 40, and 2400x1080 gives 64 * 1.5 = 96. The side inset of 88 is
    // kept.
    const Case cases[] = {
        {1280, 720, {0, 0, 1280, 720}, {0, 64, 1280, 656}},
        {800, 600, {0, 0, 800, 600}, {0, 40, 800, 560}},
        {2400, 1080, {88, 0, 2224, 1080}, {88, 96, 2224, 984}},
    };
    for (const Case& c : cases) {
        sw::screen().set_size(c.w, c.h);
        sw::screen().set_safe_area(c.safe);
        EXPECT_EQ(sw::screen().content_area(), c.safe) << c.w << "x" << c.h << " without a banner";
        sw::screen().set_banner_shown(true);
        expect_rect(sw::screen().content_area(), c.content,
                    std::to_string(c.w) + "x" + std::to_string(c.h) + " with the banner");
        // Switched off again because the next case starts by checking the area without a banner.
        sw::screen().set_banner_shown(false);
    }

    // A canvas that fits the content area moves its bottom-anchored controls
    // in from the sides and its top-anchored ones below the banner.
    sw::screen().reset();
    sw::screen().set_safe_area({60, 0, 1160, 720});
    sw::screen().set_banner_shown(true);
    auto* c = canvas("Pedals");
    c->fit_content_area = true;
    // The content area begins at 60,64, so an offset of 10,10 ends up at 70,74.
    auto& top_left = box(c->object(), "TopLeft", {10, 10, 100, 50});
    expect_rect(*sw::pixel_rect(top_left), {70, 74, 100, 50}, "a control at the top left");
    // The flag is read when the rectangle is asked for, so the change shows without a frame in
    // between.
    c->fit_content_area = false;
    expect_rect(*sw::pixel_rect(top_left), {10, 10, 100, 50}, "the same on a full-screen canvas");

    // A window fitted to a smaller desktop keeps the safe area's share.
    sw::screen().set_size(2400, 1080);
    sw::screen().set_safe_area({88, 0, 2224, 1080});
    sw::screen().set_size(1280, 576);
    // The factor applies to the area as it was set, not as the smaller screen clips it: 2224 *
    // 0.5333 = 1186.13. Scaling the clipped width of 1192 would give about 635.7.
    sw::screen().scale_safe_area(1280.0f / 2400.0f);
    expect_rect(sw::screen().safe_area(), {46.9333f, 0, 1186.1333f, 576}, "fitted safe area");
}

// ---- scene data -----------------------------------------------------------------

TEST_F(UiTest, FillAmountIsClampedOnEveryWayIn) {
    auto* c = canvas("Canvas");
    auto* img = image(c->object(), "Bar", {0, 0, 10, 10}).get_component<sw::Image>();
    const sw::TypeInfo* info = sw::types().find("Image");
    ASSERT_TRUE(info && info->field("fillAmount") && info->op("SetFillAmount"));
    struct Case {
        float in, want;
    };
    // NaN compares false with both bounds, so an ordinary clamp would let it through. It has to
    // come out as 0 on all three ways in.
    const Case cases[] = {{0.25f, 0.25f}, {-1.0f, 0.0f}, {1.5f, 1.0f}, {NAN, 0.0f}, {1.0f, 1.0f}};
    for (const Case& k : cases) {
        // None of the cases expects 0.5, so a setter that ignored its input would be caught.
        img->set_fill_amount(0.5f);
        img->set_fill_amount(k.in);
        EXPECT_EQ(img->fill_amount(), k.want) << "setter " << k.in;

        sw::FieldValue v;
        v.kind = sw::Kind::number;
        v.d = k.in;
        info->field("fillAmount")->set(*img, v);
        EXPECT_EQ(img->fill_amount(), k.want) << "field " << k.in;
        EXPECT_EQ(info->field("fillAmount")->get(*img).d, k.want);

        sw::OpArg a;
        a.kind = sw::Kind::number;
        a.f = k.in;
        info->op("SetFillAmount")->invoke(*img, a);
        EXPECT_EQ(img->fill_amount(), k.want) << "operation " << k.in;
    }
}

TEST_F(UiTest, SceneFilesSetWidgetFieldsAndBindButtons) {
    // The fill amount of 2.5 and the fill origin of 9 are out of range on purpose and must arrive
    // as 1 and 3. The two calls on Play show both forms of target: one path names the component
    // after `#`, the other names just the object.
    const char* scene = R"({"objects": [{
        "name": "UI",
        "components": [{"type": "Canvas", "renderMode": "overlay", "sortOrder": 3,
                        "referenceResolution": [640, 360], "match": 0.5}],
        "children": [
          {"name": "Label", "components": [
             {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 0],
              "pivot": [0, 0], "anchoredPosition": [0, 10], "sizeDelta": [0, 40]},
             {"type": "Text", "text": "Play?", "fontSize": 20, "alignment": "center",
              "color": "#ff0000"}]},
          {"name": "Bar", "components": [
             {"type": "RectTransform"},
             {"type": "Image", "sprite": "bar", "fillAmount": 2.5, "fillMethod": "radial360",
              "fillOrigin": 9}]},
          {"name": "Play", "components": [
             {"type": "RectTransform", "sizeDelta": [200, 80]},
             {"type": "Image"},
             {"type": "Button", "onClick": [
                {"target": "/UI/Label#Text", "call": "SetText", "args": ["Go"]},
                {"target": "/UI/Bar", "call": "SetFillAmount", "args": [0.5]}]}]}
        ]}]})";
    auto loaded = sw::load_scene_text(scene, "ui_test.json", {});
    ASSERT_FALSE(loaded.error) << loaded.error->message();
    // Ownership of the loaded roots passes to the world here. The lookups by path below work on
    // the world, not on the load result.
    for (auto& r : loaded.roots) w.add_root(std::move(r));
    frame();

    auto* c = w.find<sw::Canvas>();
    EXPECT_EQ(c->sort_order, 3);
    EXPECT_EQ(c->reference_resolution(), vec2(640, 360));
    // Both ratios are 2 (1280 / 640 and 720 / 360), so the match value makes no difference.
    EXPECT_FLOAT_EQ(c->scale_factor(), 2.0f);
    auto* label = w.find_path("/UI/Label")->get_component<sw::Text>();
    EXPECT_EQ(label->alignment, sw::TextAlign::center);
    EXPECT_EQ(label->font_size, 20);
    EXPECT_EQ(label->color, (sw::Color{1, 0, 0, 1}));
    // The anchors span the canvas, so the width is the full 1280. The offset of 10 and the height
    // of 40 are doubled by the scale.
    expect_rect(*sw::pixel_rect(*w.find_path("/UI/Label")), {0, 20, 1280, 80}, "label");
    auto* bar = w.find_path("/UI/Bar")->get_component<sw::Image>();
    EXPECT_EQ(bar->fill_amount(), 1.0f);
    EXPECT_EQ(bar->fill_method, sw::FillMethod::radial360);
    EXPECT_EQ(bar->fill_origin(), 3);

    // A single click runs both bound calls: the first changes the label and the second the bar.
    ASSERT_TRUE(sw::event_system().click(*w.find_path("/UI/Play")));
    EXPECT_EQ(label->text(), "Go");
    EXPECT_EQ(bar->fill_amount(), 0.5f);
}

TEST_F(UiTest, SceneFilesRejectUnknownWords) {
    auto loaded = sw::load_scene_text(
        R"({"objects": [{"name": "Odd", "components": [{"type": "Text", "alignment": "justified"}]}]})",
        "ui_test.json", {});
    // A word outside the list is an error, not a silent default. The pointer leads to the exact
    // field, and the reason lists the accepted words.
    ASSERT_TRUE(loaded.error);
    EXPECT_EQ(loaded.error->pointer, "/objects/0/components/0/alignment");
    EXPECT_EQ(loaded.error->reason, "unknown value 'justified' (left, center, right)");
}

// ---- hit testing --------------------------------------------------------------

TEST_F(UiTest, TopMostWidgetWinsBySortOrderThenDrawOrder) {
    auto* high = canvas("High", 1);  // made first: sort order beats hierarchy order
    auto* low = canvas("Low", 0);
    image(low->object(), "Back", {0, 0, 1280, 720});
    auto& panel = image(low->object(), "Panel", {100, 100, 400, 400});
    image(panel, "PanelChild", {0, 0, 100, 100});  // at 100..200
    image(low->object(), "Later", {300, 300, 100, 100});
    // Covers the same square as Later and comes after it, so the point 350,350 tells whether the
    // label lets pointers through.
    auto& label = box(low->object(), "Label", {300, 300, 100, 100});
    sw::add_registered<sw::Text>(label);  // text takes no pointers by default
    image(high->object(), "Popup", {450, 450, 100, 100});
    frame();

    EXPECT_EQ(hit_name(10, 10), "Back");
    EXPECT_EQ(hit_name(150, 150), "PanelChild") << "a child draws over its parent";
    EXPECT_EQ(hit_name(250, 250), "Panel");
    EXPECT_EQ(hit_name(350, 350), "Later") << "a later sibling draws over an earlier one";
    EXPECT_EQ(hit_name(460, 460), "Popup") << "a higher sort order draws on top";
    // The sort order is read at the time of the hit test, so no frame is needed. Panel spans 100
    // to 500 and is next in line at 460.
    high->sort_order = -1;
    EXPECT_EQ(hit_name(460, 460), "Panel");

    // A camera canvas sits below every overlay whatever its sort order.
    high->sort_order = 5;
    high->render_mode = sw::RenderMode::camera;
    high->camera = &w.create_object("Camera");
    EXPECT_EQ(hit_name(460, 460), "Panel");

    label.get_component<sw::Text>()->raycast_target = true;
    EXPECT_EQ(hit_name(350, 350), "Label");
    // A rectangle includes its left edge but not its right one: Back spans 0 to 1280, so x 1280 is
    // the first position outside.
    EXPECT_EQ(hit_name(1280, 100), "") << "the right edge is outside";
    std::vector<std::string> order;
    // Visits in draw order, bottom first, so the widget that wins a hit test is the last one here
    // that contains the point. High leads although its sort order is 5, because it is now a camera
    // canvas.
    sw::visit_ui(w, [&](const sw::UiItem& item) { order.push_back(item.object->name()); });
    EXPECT_EQ(order, (std::vector<std::string>{"High", "Popup", "Low", "Back", "Panel",
                                               "PanelChild", "Later", "Label"}));

    // Switching its camera off takes a camera canvas away.
    high->camera->set_active(false);
    order.clear();
    sw::visit_ui(w, [&](const sw::UiItem& item) { order.push_back(item.object->name()); });
    EXPECT_EQ(order.front(), "Low");
}

TEST_F(UiTest, HiddenWidgetsTakeNoPointers) {
    // Three images lie over one another at 120,120: Inner on Front on Back. The steps below take
    // one away at a time, so the name that comes back shows which rule applied.
    auto* c = canvas("Canvas");
    image(c->object(), "Back", {0, 0, 1280, 720});
    auto& front = image(c->object(), "Front", {100, 100, 100, 100});
    auto& holder = box(c->object(), "Holder", {0, 0, 1280, 720});
    auto& inner = image(holder, "Inner", {100, 100, 50, 50});
    frame();
    EXPECT_EQ(hit_name(120, 120), "Inner");

    holder.set_active(false);
    EXPECT_EQ(hit_name(120, 120), "Front") << "a child of an inactive object";
    front.get_component<sw::Image>()->set_enabled(false);
    EXPECT_EQ(hit_name(120, 120), "Back") << "a disabled image";
    // Enabled again first, so that the next check depends on the raycast flag alone.
    front.get_component<sw::Image>()->set_enabled(true);
    front.get_component<sw::Image>()->raycast_target = false;
    EXPECT_EQ(hit_name(120, 120), "Back") << "raycast target off";
    c->set_enabled(false);
    EXPECT_EQ(hit_name(120, 120), "") << "a disabled canvas";
    c->set_enabled(true);
    holder.set_active(true);
    auto* nested = sw::add_registered<sw::Canvas>(holder);
    EXPECT_EQ(hit_name(120, 120), "Inner") << "a canvas inside another is an ordinary widget";
    nested->set_enabled(false);
    EXPECT_EQ(hit_name(120, 120), "Back") << "a disabled inner canvas hides what it holds";
    nested->set_enabled(true);
    // No frame runs before the check, so Inner is marked but not yet removed, and the hit test
    // must skip it. Front still has its raycast target off, which leaves Back.
    w.destroy(inner);
    EXPECT_EQ(hit_name(120, 120), "Back") << "an object waiting to be destroyed";
}

// ---- buttons ------------------------------------------------------------------

TEST_F(UiTest, ClickNeedsDownAndUpOnTheSameButton) {
    auto* c = canvas("Canvas");
    Counts a, b;
    button(c->object(), "A", {0, 0, 100, 100}, a);
    button(c->object(), "B", {200, 0, 100, 100}, b);
    frame();
    auto& es = sw::event_system();

    // The two points differ but lie on the same button, and that is what counts for a click.
    es.pointer_down(0, 50, 50);
    es.pointer_up(0, 60, 40);
    EXPECT_EQ(a.click, 1);

    es.pointer_down(0, 50, 50);
    es.pointer_move(0, 250, 50);
    es.pointer_up(0, 250, 50);
    EXPECT_EQ(a.click, 1) << "released on another button";
    EXPECT_EQ(a.up, 2) << "the pressed button still gets its up";
    EXPECT_EQ(b.down + b.up + b.click, 0);

    es.pointer_down(0, 50, 50);
    es.pointer_up(0, 700, 700);
    EXPECT_EQ(a.click, 1) << "released over nothing";
    EXPECT_EQ(a.up, 3);

    // A down that hits nothing leaves no button to remember, so the up over A has nobody to go to
    // and all three counts stay as they were.
    es.pointer_down(0, 500, 500);  // nothing there
    es.pointer_up(0, 50, 50);
    EXPECT_EQ(a.down, 3);
    EXPECT_EQ(a.up, 3);
    EXPECT_EQ(a.click, 1) << "an up alone is no click";
}

TEST_F(UiTest, NonInteractableAndInactiveButtonsAreNotClicked) {
    auto* c = canvas("Canvas");
    Counts n;
    auto* b = button(c->object(), "Play", {0, 0, 100, 100}, n);
    image(b->object(), "Icon", {25, 25, 50, 50});  // a hit on the icon goes to the button
    frame();
    auto& es = sw::event_system();
    std::string why;

    // click() aims at the middle of the button, here 50,50, where the icon lies. The hit is passed
    // up the parents until a Button is found.
    ASSERT_TRUE(es.click(b->object(), why)) << why;
    EXPECT_EQ(n.click, 1);
    es.pointer_down(3, 50, 50);
    es.pointer_up(3, 50, 50);
    EXPECT_EQ(n.click, 2);

    b->interactable = false;
    EXPECT_FALSE(es.click(b->object(), why));
    EXPECT_EQ(why, "a Button that is not interactable");
    es.pointer_down(0, 50, 50);
    es.pointer_up(0, 50, 50);
    EXPECT_EQ(n.down, 2);
    EXPECT_EQ(n.click, 2) << "pointers are ignored";

    b->interactable = true;
    b->object().set_active(false);
    EXPECT_FALSE(es.click(b->object(), why));
    EXPECT_EQ(why, "an inactive object");
    b->object().set_active(true);

    // Covers only a corner of the button, but that includes its middle, the one point click()
    // tries. The call is refused and the count stays at 2.
    image(c->object(), "Cover", {0, 0, 60, 60});
    EXPECT_FALSE(es.click(b->object(), why));
    EXPECT_EQ(why, "'/Canvas/Cover' on top at 50,50");
    EXPECT_EQ(n.click, 2);

    auto& plain = image(c->object(), "Plain", {400, 400, 10, 10});
    EXPECT_FALSE(es.click(plain, why));
    EXPECT_EQ(why, "no Button on it or its parents");
    EXPECT_FALSE(es.click(w.create_object("Loose"), why));
}

TEST_F(UiTest, HoldButtonStaysPressedUntilItsUp) {
    auto* c = canvas("Canvas");
    Counts n;
    auto* b = button(c->object(), "Raise", {0, 0, 100, 100}, n);
    frame();
    auto& es = sw::event_system();
    std::string why;

    // down() uses pointer 0, as pressed_button(0) shows below, so it can be combined with a real
    // pointer of another number.
    ASSERT_TRUE(es.down(b->object(), why)) << why;
    for (int i = 0; i < 10; ++i) frame();
    EXPECT_TRUE(b->pressed());
    EXPECT_EQ(n.down, 1);
    EXPECT_EQ(n.up + n.click, 0);
    EXPECT_EQ(es.pressed_button(0), b);

    // A second finger on the same button; it stays pressed until both lift.
    es.pointer_down(2, 10, 10);
    // Each of the two pointers gets its own up and its own click, which makes two of both once
    // pointer 2 has lifted as well.
    ASSERT_TRUE(es.up(b->object(), why)) << why;
    EXPECT_TRUE(b->pressed());
    es.pointer_up(2, 10, 10);
    EXPECT_FALSE(b->pressed());
    EXPECT_EQ(n.down, 2);
    EXPECT_EQ(n.up, 2);
    EXPECT_EQ(n.click, 2);
    EXPECT_FALSE(es.up(b->object(), why));
    EXPECT_EQ(why, "no pointer down on it");

    // Hidden while held: the release still arrives, so nothing stays held.
    ASSERT_TRUE(es.down(b->object(), why));
    b->object().set_active(false);
    // The up goes to the button that took the down, even though a hit test no longer finds it.
    // With nothing under the pointer it counts as an up but not as a click.
    ASSERT_TRUE(es.up(b->object(), why));
    EXPECT_EQ(n.up, 3);
    EXPECT_EQ(n.click, 2);
    EXPECT_FALSE(b->pressed());
}

TEST_F(UiTest, ThrowingListenerIsLoggedAndTheRestStillRun) {
    auto* c = canvas("Canvas");
    Counts n;
    auto* b = button(c->object(), "Play", {0, 0, 100, 100}, n);
    auto* list = sw::add_registered<sw::ListView>(image(c->object(), "List", {200, 0, 10, 10}));
    // Drops the counting listener that button() added, so that `n.click` counts just the two added
    // here. They stand behind the two failing ones, and a total of 2 proves that neither failure
    // stopped the list.
    b->on_click.clear();
    b->on_click.add([] { throw std::runtime_error("listener broke"); });
    b->on_click.add([&n] { ++n.click; });
    // A bound call that fails names its object; later calls still run.
    sw::BoundCall bad;
    // The call fails because the list has no content, before the index of 4 could matter. Its
    // message names the object, the operation and the reference that is not set.
    bad.target.reset(list);
    bad.op = sw::types().find("ListView")->op("ScrollToChild");
    bad.arg.kind = sw::Kind::integer;
    bad.arg.i = 4;
    b->on_click.add(bad);
    b->on_click.add([&n] { ++n.click; });
    frame();

    EXPECT_TRUE(sw::event_system().click(b->object()));
    EXPECT_EQ(n.click, 2);
    EXPECT_TRUE(logged("listener broke"));
    EXPECT_TRUE(
        logged("ERROR /Canvas/List ListView.ScrollToChild: reference 'content' is not set"));
    frame();
    EXPECT_TRUE(sw::event_system().click(b->object())) << "the button still works";
}

// ---- list view ----------------------------------------------------------------

TEST_F(UiTest, ListViewScrollsDragsAndClipsItsContent) {
    auto* c = canvas("Canvas");
    // The viewport is 500 wide and spans x 100 to 600. The content is 1200 wide, so 700 pixels are
    // out of sight and its left edge sits at 100 - 700 * position.
    auto& view = image(c->object(), "List", {100, 100, 500, 200});
    auto& content = box(view, "Content", {0, 0, 1200, 200});
    Counts item[3];
    for (int i = 0; i < 3; ++i)
        button(content, "Item" + std::to_string(i), {i * 400.0f, 0, 400, 200}, item[i]);
    auto* list = sw::add_registered<sw::ListView>(view);
    list->content.reset(&content);
    frame();
    auto left = [&] { return sw::pixel_rect(content)->x; };

    EXPECT_FLOAT_EQ(left(), 100);
    list->set_horizontal_normalized_position(1.0f);
    EXPECT_FLOAT_EQ(left(), 100 - 700) << "the right end meets the viewport's right edge";
    list->set_horizontal_normalized_position(1.7f);
    EXPECT_EQ(list->horizontal_normalized_position(), 1.0f);
    // The middle of item 1 is at 600 within the content and half the viewport is 250, so the
    // scroll is 350 of 700, or 0.5.
    list->scroll_to_child(1);
    EXPECT_FLOAT_EQ(list->horizontal_normalized_position(), 0.5f);
    EXPECT_FLOAT_EQ(sw::pixel_rect(*content.child(1))->center().x, 350) << "centred";
    // The index is out of range, since the three items are numbered 0 to 2.
    EXPECT_THROW(list->scroll_to_child(3), sw::StepError);

    // Item 2 is partly outside the viewport: only its visible part takes pointers.
    list->set_horizontal_normalized_position(0.0f);
    // Item 1 spans 500 to 900 here and the viewport ends at 600. So 550 hits it, while 650 is on
    // the item but outside the viewport.
    EXPECT_EQ(hit_name(550, 150), "Item1");
    EXPECT_EQ(hit_name(650, 150), "") << "clipped";
    std::string why;
    EXPECT_FALSE(sw::event_system().click(*content.child(2), why));
    EXPECT_EQ(why, "nothing that takes pointers at 1100,200");

    // A drag scrolls with the finger and is no click.
    auto& es = sw::event_system();
    es.pointer_down(1, 300, 150);
    es.pointer_move(1, 295, 150);  // under the threshold: nothing moves
    EXPECT_FLOAT_EQ(left(), 100);
    es.pointer_move(1, 160, 150);
    // The shift is measured from where the finger went down, so the first 5 pixels are not lost:
    // 100 + (160 - 300) = -40.
    EXPECT_FLOAT_EQ(left(), -40);
    es.pointer_up(1, 160, 150);
    EXPECT_EQ(item[0].click, 0);
    // The pressed button still gets its up, so it does not stay held, but the drag has taken its
    // click away.
    EXPECT_EQ(item[0].up, 1);
    EXPECT_FLOAT_EQ(list->horizontal_normalized_position(), 140.0f / 700.0f);
    frame();
    EXPECT_FLOAT_EQ(left(), -40) << "the position holds from frame to frame";

    // Without content the list has nothing to place. It says so in the log and the frames go on.
    list->content.reset();
    frame();
    frame();
    EXPECT_TRUE(logged("/Canvas/List ListView: content is not set"));
}

}  // namespace
