// The window's frame loop with SDL's offscreen driver: a frame that would
// show what the window shows is not drawn, any change that shows is, and a
// screenshot always draws the state as it is.
#include "platform/backend/window.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/backend/png.hpp"
#include "platform/core/log.hpp"
#include "platform/core/world.hpp"
#include "platform/render/render.hpp"
#include "platform/ui/ui.hpp"

namespace {

namespace fs = std::filesystem;

// Each test gets its own world and window, as gtest builds a new fixture per test. The scene has
// one thing of each kind the tests change: a mesh, an image and a text.
class WindowFrames : public ::testing::Test {
  public:
    void SetUp() override {
        sw::register_ui_types(sw::types());
        // Undone in TearDown, which gtest also runs when SetUp skips the test.
        sw::log::set_quiet(true);
        // No X server needed (a DISPLAY is used when it is there).
        if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
        // The last argument 0 keeps a value already set in the environment.
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        sw::WindowSettings settings;
        settings.width = 320;
        settings.height = 240;
        std::string why;
        window = sw::Window::open(settings, why);
        // Returns from SetUp and skips the test body, so no test has to check for a null window or
        // null component pointers.
        if (!window) GTEST_SKIP() << "no window: " << why;
        window->set_pacing(false);

        auto& cam = world.create_object("Camera");
        cam.transform().set_local_position({0, 0, -5});
        cam.add_component<sw::Camera>();
        mesh = world.create_object("Box").add_component<sw::MeshRenderer>();
        auto& ui = world.create_object("UI");
        // The same size as the window, so the boxes below can be read as screenshot pixels.
        sw::add_registered<sw::Canvas>(ui)->set_reference_resolution({320, 240});
        image = sw::add_registered<sw::Image>(box(ui, "Marker", {0, 0, 40, 40}));
        image->color = {1, 0, 0, 1};
        label = sw::add_registered<sw::Text>(box(ui, "Label", {100, 100, 200, 40}));
        window->attach(world);
    }
    // Anchors and pivot share one corner, so the position is r.x, r.y and the size r.w by r.h,
    // whatever the parent's size.
    sw::SceneObject& box(sw::SceneObject& parent, const std::string& name, sw::PixelRect r) {
        auto& o = world.create_object(name, &parent);
        auto* rt = sw::add_registered<sw::RectTransform>(o);
        rt->anchor_min = rt->anchor_max = rt->pivot = glm::vec2(0.0f);
        rt->anchored_position = {r.x, r.y};
        rt->size_delta = {r.w, r.h};
        return o;
    }
    void TearDown() override {
        // Closed while the log is still quiet and the attached world still exists; after a skip
        // this does nothing.
        window.reset();
        sw::log::set_quiet(false);
    }

    // Returns the window's running total, not the count for these frames, so callers compare it
    // with an earlier total.
    long drawn_after(int frames) {
        for (int i = 0; i < frames; ++i) window->frame(1.0 / 60.0);
        return window->stats().drawn;
    }
    // The colour of the marker's middle in a screenshot taken now.
    std::string marker_in_screenshot() {
        fs::path file = fs::path(::testing::TempDir()) / "window_frames.png";
        std::string why;
        // EXPECT rather than ASSERT, which cannot be used in a function that returns a value; a
        // failed read can then end as "none" below.
        EXPECT_TRUE(window->screenshot(file.string(), why)) << why;
        sw::png::Image pic;
        EXPECT_TRUE(sw::png::read_file(file.string(), pic, why)) << why;
        fs::remove(file);
        if (pic.pixels.empty()) return "none";
        // One digit per channel, in the order red, green, blue: a pixel of 255, 0, 0 gives "100".
        auto level = [&](int c) { return pic.at(20, 20)[c] > 128 ? '1' : '0'; };
        return {level(0), level(1), level(2)};
    }

    // Declared before the window so that it is destroyed after it.
    sw::World world;
    std::unique_ptr<sw::Window> window;
    // These point at components of objects in the world and stay null until SetUp has added them.
    sw::MeshRenderer* mesh = nullptr;
    sw::Image* image = nullptr;
    sw::Text* label = nullptr;
};

TEST_F(WindowFrames, OnlyFramesThatChangeSomethingAreDrawn) {
    EXPECT_EQ(drawn_after(5), 1) << "the first frame, then nothing changed";
    struct Case {
        const char* what;
        void (*apply)(WindowFrames&);
    };
    // The order matters: hiding the marker comes last, since its colour change could not show once
    // it is hidden.
    const Case cases[] = {
        {"a mesh moved",
         [](WindowFrames& t) {
             t.mesh->transform().set_local_position({1, 0, 0});
         }},
        {"an image's colour",
         [](WindowFrames& t) {
             t.image->color = {0, 1, 0, 1};
         }},
        {"a text", [](WindowFrames& t) { t.label->set_text("Ready"); }},
        {"a widget hidden", [](WindowFrames& t) { t.image->object().set_active(false); }},
    };
    // The total so far, from the first frame checked above.
    long drawn = 1;
    for (const Case& c : cases) {
        c.apply(*this);
        EXPECT_EQ(drawn_after(1), drawn + 1) << c.what << " is drawn";
        EXPECT_EQ(drawn_after(3), drawn + 1) << "and then nothing more after " << c.what;
        ++drawn;
    }
    // Four cases have brought the total to 5, so three unchanged frames must now make it 8.
    window->set_draw_every_frame(true);
    EXPECT_EQ(drawn_after(3), drawn + 3) << "drawing every frame";
}

TEST_F(WindowFrames, AScreenshotShowsTheStateAsItIsNow) {
    drawn_after(3);
    EXPECT_EQ(marker_in_screenshot(), "100") << "after frames that were not drawn";
    // Changed since the last frame: no frame has drawn it yet.
    image->color = {0, 0, 1, 1};
    EXPECT_EQ(marker_in_screenshot(), "001");
    // Read after the screenshots, so the check holds whether or not they count as drawn frames.
    const long drawn = window->stats().drawn;
    EXPECT_EQ(drawn_after(1), drawn + 1) << "the window shows the change too";
}

// The cut texts are those of the last frame drawn, also while later frames
// change nothing and are not drawn.
TEST_F(WindowFrames, CutTextsAreThoseOfTheLastDrawnFrame) {
    label->font_size = 20;
    label->set_text(
        "A sentence far too long for the small box of the label, which holds two "
        "short lines at most");
    drawn_after(1);
    // ASSERT stops the test here, as the next line reads the first entry.
    ASSERT_EQ(window->cut_texts().size(), 1u);
    EXPECT_EQ(window->cut_texts()[0].path, label->object().path());
    drawn_after(2);
    EXPECT_EQ(window->cut_texts().size(), 1u) << "frames not drawn keep it";
    label->set_text("Ready");
    // The new text makes this frame a drawn one, which replaces the list.
    drawn_after(1);
    EXPECT_TRUE(window->cut_texts().empty());
}

}  // namespace
