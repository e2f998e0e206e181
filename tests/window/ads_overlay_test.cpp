/*
 * Tests what the advert overlay swallows, where it lays things out and what it paints. The fixture
 * resets the shared sw::ads() service and gives it a clock that moves only by hand, so a countdown
 * of seconds passes at once and comes out the same each run. Input tests need no window: they ask
 * the layout where a button is, then send pointer calls or SDL events there. Drawing tests open a
 * hidden GL window, paint over a plain colour, read the pixels back and compare single points, and
 * are skipped when no GL context can be made.
 */
#include "platform/backend/ad_overlay.hpp"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <tuple>
#include <vector>

#include "platform/backend/gl_util.hpp"
#include "platform/backend/png.hpp"
#include "platform/core/log.hpp"
#include "platform/services/ads.hpp"
#include "platform/ui/screen.hpp"

namespace {

// The window, the layout and the pixel indexing in Shot all use this one size, so a point taken
// from a layout is also a point in the picture.
constexpr int kWidth = 1280, kHeight = 720;

class AdOverlayTest : public ::testing::Test {
  protected:
    // Reset comes first because it would otherwise undo the settings after it. The clock lambda
    // holds the fixture's address, so the service must not call it once the test is over.
    void SetUp() override {
        sw::log::set_quiet(true);
        sw::ads().reset();
        sw::ads().set_clock([this] { return now; });
        sw::ads().set_quiet_start_seconds(0);
        sw::screen().set_size(kWidth, kHeight);
        sw::screen().clear_safe_area();
    }
    void TearDown() override {
        sw::ads().reset();
        sw::log::set_quiet(false);
    }
    void run(double seconds) {
        // Time passes in frames of 0.1 s, each followed by new_frame(). The small margin absorbs
        // rounding: ten additions of 0.1 give slightly less than 1, so without it run(1) would
        // take an eleventh step.
        for (double t = 0; t < seconds - 1e-9; t += 0.1) {
            now += 0.1;
            sw::ads().new_frame();
        }
    }
    static SDL_Event mouse(Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        // SDL_Event is a union and motion and button events keep x and y in different places, so
        // the coordinates must go into the member that matches the type.
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = x, e.motion.y = y;
        } else {
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = x, e.button.y = y;
        }
        return e;
    }
    // Worked out afresh from the service's present state on each call, so call it while the advert
    // in question is up; a rectangle kept from an earlier advert may not fit the next. It does not
    // ask for the notice.
    sw::AdLayout layout() const {
        return sw::ad_layout(sw::ads().view(), sw::ads().banner_visible(), kWidth, kHeight,
                             sw::screen().safe_area());
    }
    // A tap on the close button through SDL mouse events; true when every
    // event but the up was kept from the game.
    bool tap_close(sw::AdOverlay& overlay) {
        auto c = layout().close.center();
        int x = static_cast<int>(c.x), y = static_cast<int>(c.y);
        bool down = overlay.handle_event(mouse(SDL_MOUSEBUTTONDOWN, x, y));
        // The one-pixel move stands for a finger that is not quite still: the release is still on
        // the button and has to count as a tap.
        bool move = overlay.handle_event(mouse(SDL_MOUSEMOTION, x + 1, y));
        bool up = overlay.handle_event(mouse(SDL_MOUSEBUTTONUP, x + 1, y));
        return down && move && !up;
    }

    // Seconds, as the service's clock reads them. Each test gets a new fixture and so starts from
    // 10 again.
    double now = 10;
};

TEST_F(AdOverlayTest, CloseButtonWorksOnlyAfterTheInterstitialCountdown) {
    sw::AdOverlay overlay;
    sw::ads().set_visible(true);
    sw::ads().show_interstitial(sw::AdMoment::level_result);
    run(1);
    EXPECT_TRUE(tap_close(overlay));
    EXPECT_TRUE(sw::ads().advert_up()) << "the button is locked for 3 s";
    // Pressed while locked, let go after it unlocked: not a tap on it.
    auto c = layout().close.center();
    // The last argument is the phase: 0 down, 1 move, 2 up. This press comes 1 s into the advert
    // and its release at 3.5 s, on either side of the 3 s lock.
    overlay.pointer(1, c.x, c.y, 0);
    run(2.5);
    overlay.pointer(1, c.x, c.y, 2);
    EXPECT_TRUE(sw::ads().advert_up());
    // A press that slides off the button does nothing.
    overlay.pointer(1, c.x, c.y, 0);
    // The lock is over by now, so only the place of the release can keep the advert up.
    overlay.pointer(1, c.x - 300, c.y + 300, 2);
    EXPECT_TRUE(sw::ads().advert_up());
    EXPECT_TRUE(tap_close(overlay));
    EXPECT_FALSE(sw::ads().advert_up());
}

TEST_F(AdOverlayTest, EarlyCloseGivesFalseAndAFullWatchGivesTrue) {
    sw::AdOverlay overlay;
    sw::ads().set_visible(true);
    std::vector<bool> got;
    sw::ads().show_rewarded([&](bool w) { got.push_back(w); });
    // Two seconds into a 5 s advert, so closing it here counts as not watched.
    run(2);
    EXPECT_TRUE(tap_close(overlay));
    EXPECT_TRUE(got.empty()) << "never inside an input event";
    sw::ads().new_frame();
    sw::ads().show_rewarded([&](bool w) { got.push_back(w); });
    // Just past the full 5 s, with no tap. The list then holds both answers in order, which also
    // shows that neither callback ran twice.
    run(5.2);
    EXPECT_EQ(got, (std::vector<bool>{false, true}));
}

TEST_F(AdOverlayTest, TheAdvertsButtonAsksForTheStoreOnTheMachineItShows) {
    sw::AdOverlay overlay;
    sw::ads().set_visible(true);
    // Lets the four interstitials below follow one another with no enforced gap.
    sw::ads().set_interstitial_min_seconds(0);
    std::vector<int> asked;
    sw::ads().set_on_advert_button([&](int machine) { asked.push_back(machine); });
    std::vector<int> shown;
    for (int i = 0; i < 4; ++i) {
        sw::ads().show_interstitial(sw::AdMoment::level_result);
        // Read while the advert is up, to be matched later with the machine its button asks for.
        shown.push_back(sw::advert_machine());
        auto b = layout().button.center();
        overlay.pointer(1, b.x, b.y, 0);
        overlay.pointer(1, b.x, b.y, 2);
        EXPECT_TRUE(sw::ads().advert_up()) << "locked for 3 s like the close button";
        run(3.1);
        // Pressed on the button, let go off it: nothing.
        overlay.pointer(1, b.x, b.y, 0);
        overlay.pointer(1, b.x, b.y + 200, 2);
        EXPECT_TRUE(sw::ads().advert_up());
        EXPECT_TRUE(overlay.pointer(1, b.x, b.y, 0));
        // As with the close button, the press is swallowed but the release is passed on, even
        // though this release closes the advert.
        EXPECT_FALSE(overlay.pointer(1, b.x, b.y, 2));
        EXPECT_FALSE(sw::ads().advert_up());
        sw::ads().new_frame();
    }
    // Equal lists mean one request for each advert, so neither the locked tap nor the one let go
    // off the button sent any. Comparing after the loop leaves open whether a request comes during
    // the release or in the next frame.
    EXPECT_EQ(asked, shown);
    for (int m : shown) {
        EXPECT_GE(m, 0);
        EXPECT_LT(m, 7) << "a machine of the store";
    }
    EXPECT_NE(shown[0], shown[1]) << "adverts take turns";
    // The fourth advert is the first one again: the turn goes round after three, which is why the
    // loop shows four.
    EXPECT_EQ(shown[0], shown[3]);
}

TEST_F(AdOverlayTest, PointersAreKeptFromTheGameOnlyWhileAnAdvertIsUp) {
    sw::AdOverlay overlay;
    sw::ads().set_visible(true);
    struct Case {
        const char* name;
        float x, y;
        int phase;
        bool up, banner, swallowed;
    } cases[] = {
        {"down, nothing up", 640, 400, 0, false, false, false},
        {"move, nothing up", 640, 400, 1, false, false, false},
        {"down on the banner", 640, 30, 0, false, true, true},
        {"down under the banner", 640, 400, 0, false, true, false},
        {"down behind an advert", 640, 400, 0, true, false, true},
        {"move behind an advert", 640, 400, 1, true, false, true},
        {"up behind an advert", 640, 400, 2, true, false, false},
    };
    // The service starts afresh for each row but the overlay does not, so a row's answer must not
    // depend on a press that an earlier row left without a release.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sw::ads().reset();
        sw::ads().set_clock([this] { return now; });
        sw::ads().set_quiet_start_seconds(0);
        sw::ads().set_visible(true);
        if (c.banner) sw::ads().show_banner_top();
        if (c.up) sw::ads().show_interstitial(sw::AdMoment::level_result);
        EXPECT_EQ(overlay.pointer(1, c.x, c.y, c.phase), c.swallowed);
    }
    // Carries on from the last row of the table, whose interstitial is still up and still locked
    // because no time has passed. A row added at the end must leave an advert up too.
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_ESCAPE;
    EXPECT_TRUE(overlay.handle_event(key)) << "the game is not paused behind an advert";
    EXPECT_TRUE(sw::ads().advert_up()) << "locked";
    run(3.2);
    EXPECT_TRUE(overlay.handle_event(key));
    EXPECT_FALSE(sw::ads().advert_up()) << "Escape is the close button";
    // With the advert gone, Escape belongs to the game again.
    EXPECT_FALSE(overlay.handle_event(key));
}

TEST_F(AdOverlayTest, LayoutFitsTheScreenAndTheSafeArea) {
    for (auto [w, h] :
         {std::pair{1280.0f, 720.0f}, {2400.0f, 1080.0f}, {720.0f, 1280.0f}, {800.0f, 480.0f}}) {
        sw::AdView v{sw::AdKind::rewarded, 0, 5, true};
        // Cuts 60 pixels off the left and right, as a notch would: at 1280 wide, x runs from 60 to
        // 1220.
        sw::PixelRect safe{60, 0, w - 120, h};
        sw::AdLayout l = sw::ad_layout(v, true, w, h, safe);
        for (const auto& r : {l.card, l.close, l.bar, l.banner}) {
            EXPECT_GE(r.x, 0);
            EXPECT_GE(r.y, 0);
            EXPECT_LE(r.right(), w + 0.5f);
            EXPECT_LE(r.bottom(), h + 0.5f);
        }
        EXPECT_LE(l.close.right(), safe.right());
        EXPECT_GE(l.banner.x, safe.x);
        sw::AdView i{sw::AdKind::interstitial, 0, 3, true};
        // The final true asks for the notice's rectangle as well; without it the notice is empty,
        // as checked at the end of the loop.
        sw::AdLayout li = sw::ad_layout(i, false, w, h, safe, true);
        for (const auto& r : {li.button, li.notice}) {
            EXPECT_FALSE(r.empty());
            EXPECT_GE(r.x, safe.x);
            EXPECT_LE(r.right(), safe.right() + 0.5f);
            EXPECT_LE(r.bottom(), h);
        }
        EXPECT_LE(li.button.bottom(), li.card.bottom()) << "on the card";
        // The game plays landscape, 800x480 at the least.
        for (const auto& r : {li.button, li.close}) {
            // Passes over 720x1280 only, which still had to meet the fitting checks above.
            if (w < h) continue;
            EXPECT_GE(r.h, 48.0f) << "a finger's tap at " << w << "x" << h;
            EXPECT_GE(r.w, 48.0f);
        }
        EXPECT_TRUE(sw::ad_layout({}, false, w, h, safe).notice.empty());
    }
}

// ---- drawing (GL) ----------------------------------------------------------------

struct Gl {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    std::string why;
    Gl() {
        // The 0 keeps a video driver already set in the environment, so the tests can be run on a
        // real display.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            why = SDL_GetError();
            return;
        }
        // Tries OpenGL ES 3.0, then desktop core 3.3. The attributes take effect when a window is
        // created, so each try needs a window of its own, and `why` gathers the error of each
        // failed try.
        for (auto [profile, major, minor] :
             {std::tuple{SDL_GL_CONTEXT_PROFILE_ES, 3, 0}, {SDL_GL_CONTEXT_PROFILE_CORE, 3, 3}}) {
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, profile);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, major);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, minor);
            window = SDL_CreateWindow("ads test", 0, 0, kWidth, kHeight,
                                      SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
            if (window) context = SDL_GL_CreateContext(window);
            if (context) return;
            why += SDL_GetError();
            if (window) SDL_DestroyWindow(window);
            // Cleared so that the destructor does not destroy the same window again.
            window = nullptr;
        }
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    ~Gl() {
        if (context) SDL_GL_DeleteContext(context);
        if (window) SDL_DestroyWindow(window);
        // Video is shut down here only if a context was made; on failure the constructor has
        // already done it, or it never started.
        if (context) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
};

struct Shot {
    std::vector<std::uint8_t> rgb;
    // Three bytes a pixel, top row first, fractions cut off: (640, 8) starts at byte (8 * 1280 +
    // 640) * 3 = 32640. There is no bounds check, so the point must lie inside the picture.
    std::array<int, 3> at(float x, float y) const {
        auto i = (static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)) * 3;
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
};

// Draws over a plain green "game" and writes the picture next to the other
// test pictures (SW_TEST_SHOTS, else the temp folder).
Shot draw(sw::AdOverlay& overlay, const std::string& name) {
    glViewport(0, 0, kWidth, kHeight);
    glClearColor(0.1f, 0.6f, 0.2f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    overlay.draw(kWidth, kHeight);
    std::vector<std::uint8_t> rgba(std::size_t(kWidth) * kHeight * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Read before any buffer swap, while the drawn frame is still there. RGBA bytes are a format
    // that OpenGL ES also accepts for reading; the alpha is dropped below.
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    sw::png::Image image;
    image.width = kWidth, image.height = kHeight, image.channels = 3;
    image.pixels.resize(std::size_t(kWidth) * kHeight * 3);
    // GL returns the bottom row first, so the rows are turned over: picture row 0 comes from GL
    // row 719.
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            for (int k = 0; k < 3; ++k)
                image.pixels[(std::size_t(y) * kWidth + x) * 3 + k] =
                    rgba[(std::size_t(kHeight - 1 - y) * kWidth + x) * 4 + k];
    const char* dir = std::getenv("SW_TEST_SHOTS");
    auto path = (dir ? std::filesystem::path(dir) : std::filesystem::temp_directory_path()) /
                ("ads_" + name + ".png");
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    std::string why;
    // The picture is for people to look at. Failing to write it does not fail the test, as the
    // checks use the pixels in memory.
    if (sw::png::write_file(path.string(), image, why))
        std::cout << "picture: " << path.string() << "\n";
    return {std::move(image.pixels)};
}

// Every channel must be within the tolerance on its own; differences are not added up.
bool near(std::array<int, 3> got, std::array<int, 3> want, int tolerance) {
    for (int k = 0; k < 3; ++k)
        if (std::abs(got[k] - want[k]) > tolerance) return false;
    return true;
}

TEST_F(AdOverlayTest, DrawsOverTheGameOnlyWhileSomethingIsShown) {
    // Declared before the overlay so that it is destroyed after it, leaving the context alive
    // while the overlay is torn down.
    Gl gl;
    if (!gl.context) GTEST_SKIP() << "no GL context: " << gl.why;
    sw::AdOverlay overlay;
    ASSERT_TRUE(overlay.init());
    // This test does not call set_visible() itself, so it relies on adverts being visible once
    // init() has run.
    EXPECT_TRUE(sw::ads().visible());
    // The clear colour of draw() in bytes: 0.1, 0.6 and 0.2 of 255 are 25.5, 153 and 51. The
    // tolerance of 2 takes up the rounding.
    const std::array<int, 3> game{26, 153, 51};

    Shot none = draw(overlay, "none");
    EXPECT_EQ(overlay.draw_calls(), 0);
    EXPECT_TRUE(near(none.at(640, 360), game, 2));

    sw::ads().show_banner_top();
    Shot banner = draw(overlay, "banner");
    EXPECT_TRUE(near(banner.at(640, 8), {242, 183, 5}, 8)) << "yellow strip at the top";
    EXPECT_TRUE(near(banner.at(640, 360), game, 2)) << "the game shows under it";
    sw::ads().hide_banner();
    EXPECT_TRUE(near(draw(overlay, "hidden").at(640, 8), game, 2));

    sw::ads().show_interstitial(sw::AdMoment::level_result);
    Shot locked = draw(overlay, "interstitial");
    sw::AdLayout l = layout();
    EXPECT_TRUE(near(locked.at(10, 700), {16, 26, 36}, 4)) << "covers the whole screen";
    EXPECT_TRUE(near(locked.at(l.card.x + 20, l.card.center().y), {253, 246, 227}, 6));
    // Sampled 12 pixels in from the left edge, clear of the cross in the middle, to get the
    // button's own colour.
    EXPECT_TRUE(near(locked.at(l.close.x + 12, l.close.center().y), {89, 97, 105}, 10))
        << "grey, locked button";
    run(3.2);
    Shot open = draw(overlay, "interstitial_open");
    EXPECT_TRUE(near(open.at(l.close.x + 12, l.close.center().y), {29, 39, 49}, 10))
        << "dark, working button";
    EXPECT_TRUE(near(open.at(l.close.center().x, l.close.center().y), {255, 255, 255}, 40))
        << "with a cross";
    sw::ads().close_advert();

    sw::ads().show_rewarded(nullptr);
    run(2);
    Shot video = draw(overlay, "rewarded");
    l = layout();
    // 2 s of 5 s fills 40% of the bar, so a point at 30% must be yellow and one at 50% clearly
    // not.
    EXPECT_TRUE(near(video.at(l.bar.x + l.bar.w * 0.3f, l.bar.center().y), {242, 183, 5}, 10))
        << "progress at 40%";
    EXPECT_FALSE(near(video.at(l.bar.x + l.bar.w * 0.5f, l.bar.center().y), {242, 183, 5}, 40));
    EXPECT_TRUE(near(video.at(l.card.x + 30, l.card.y + 30), {143, 201, 240}, 8)) << "sky";

    // Closed before its end: the game shows again, with the notice over it.
    sw::ads().close_advert();
    sw::ads().new_frame();
    Shot early = draw(overlay, "closed_early");
    // layout() leaves the notice out, so it is asked for directly, with no advert and no banner.
    l = sw::ad_layout({}, false, kWidth, kHeight, {}, true);
    EXPECT_TRUE(near(early.at(640, 100), game, 2));
    EXPECT_TRUE(near(early.at(l.notice.x + 20, l.notice.center().y), {29, 39, 49}, 8));
    bool lettered = false;
    // Looks along the notice's middle row for one nearly white pixel, so the check does not depend
    // on where each letter falls.
    for (float x = l.notice.x + 40; x < l.notice.right() - 40; x += 1)
        lettered |= near(early.at(x, l.notice.center().y), {255, 255, 255}, 30);
    EXPECT_TRUE(lettered) << "white text";
    run(2.1);
    // The notice is gone after about 2 s. The old rectangle is kept on purpose, to look at the
    // very spot it covered.
    EXPECT_TRUE(
        near(draw(overlay, "notice_gone").at(l.notice.x + 20, l.notice.center().y), game, 2));
    EXPECT_EQ(overlay.draw_calls(), 0);
}

TEST_F(AdOverlayTest, EachInterstitialShowsItsMachineAndAWorkingButton) {
    Gl gl;
    if (!gl.context) GTEST_SKIP() << "no GL context: " << gl.why;
    sw::AdOverlay overlay;
    ASSERT_TRUE(overlay.init());
    sw::ads().set_interstitial_min_seconds(0);
    std::vector<std::vector<std::uint8_t>> pictures;
    for (int i = 0; i < 3; ++i) {
        sw::ads().show_interstitial(sw::AdMoment::level_result);
        sw::AdLayout l = layout();
        Shot locked = draw(overlay, "machine" + std::to_string(i) + "_locked");
        EXPECT_TRUE(near(locked.at(l.button.x + 40, l.button.center().y), {199, 201, 204}, 10))
            << "greyed while locked";
        run(3.1);
        Shot open = draw(overlay, "machine" + std::to_string(i));
        EXPECT_TRUE(near(open.at(l.button.x + 40, l.button.center().y), {242, 183, 5}, 10))
            << "yellow once it works";
        // The art only: the rest of the card is the same for every machine.
        std::vector<std::uint8_t> art;
        // Every fourth pixel each way is enough to tell the pictures apart. All three are taken
        // after the countdown, so a locked and an open button cannot account for a difference.
        for (float y = l.art.y; y < l.art.bottom(); y += 4)
            for (float x = l.art.x; x < l.art.right(); x += 4)
                for (int k : open.at(x, y)) art.push_back(static_cast<std::uint8_t>(k));
        pictures.push_back(std::move(art));
        sw::ads().close_advert();
    }
    EXPECT_NE(pictures[0], pictures[1]);
    EXPECT_NE(pictures[1], pictures[2]);
    // The first and third are compared too, as two adverts merely alternating would pass the two
    // checks above.
    EXPECT_NE(pictures[0], pictures[2]);
}

}  // namespace
