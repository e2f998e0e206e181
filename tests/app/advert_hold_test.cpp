// The program's hooks between the world and the ad service: game time
// holds under an advert, and the advert's button leads to the store.
#include <gtest/gtest.h>

#include "app/app.hpp"
#include "frontend/ModeSelection.hpp"
#include "frontend/SelectionStoreHandler.hpp"
#include "levelplay/TimerScript.hpp"
#include "platform/core/log.hpp"
#include "platform/core/routine.hpp"
#include "platform/core/world.hpp"
#include "platform/services/ads.hpp"
#include "platform/store/settings_store.hpp"
#include "platform/ui/widgets.hpp"
#include "register_types_once.hpp"
#include "shipped_game.hpp"

namespace {

// Sixty of these frames make one second, so the frame counts below convert directly to seconds.
constexpr double kFrame = 1.0 / 60.0;

// Everything that runs on game time: physics steps, what it moves by its
// delta time, a routine's wait and a tween.
struct Clockwork : sw::Behaviour {
    SW_COMPONENT(Clockwork)
  public:
    int fixed_steps = 0;
    double moved = 0;
    float tween = 0;
    // Game time at which the routine woke; -1 while it still waits.
    double woke_at = -1;

    void start() override {
        // The wait of 1 second and the tween of 2 both outlast the half second played before the
        // advert, so the advert catches them midway.
        start_routine(wake_after(1.0), "wake");
        sw::TweenRequest t;
        t.target = sw::Ref<sw::Object>(this);
        t.duration = 2.0;
        t.ease = sw::Ease::linear;
        t.apply = [this](float share) { tween = share; };
        object().world()->tweens().add(std::move(t));
    }
    void fixed_update() override { ++fixed_steps; }
    // Three units per second of game time, so 30 frames add about 1.5.
    void update() override { moved += 3.0 * sw::time().delta_time(); }

    sw::Routine wake_after(double seconds) {
        co_await sw::wait_seconds(seconds);
        woke_at = sw::time().game_time;
    }
};

class AdvertHoldTest : public ::testing::Test {
  protected:
    void SetUp() override {
        sw::log::set_quiet(true);
        sw::ads().reset();
        sw::ads().set_visible(true);
        // The first test shows an interstitial after half a second of play, so no quiet start may
        // hold it back.
        sw::ads().set_quiet_start_seconds(0);
    }
    void TearDown() override {
        sw::ads().reset();
        // A static that outlives the world; a machine left set here would carry over into the next
        // test.
        sw::game::SelectionStoreHandler::openOnMachine = -1;
    }
    void frames(sw::World& w, int n) {
        for (int i = 0; i < n; ++i) w.run_frame(kFrame);
    }
};

// Records each clockwork value before the advert, expects it unchanged for 240 frames under it,
// then checks that everything continues from the recorded value.
TEST_F(AdvertHoldTest, GameTimeStandsStillUnderAnAdvertAndGoesOnWhereItWas) {
    sw::World w;
    sw::app::connect_world(w);
    auto& o = w.create_object("Clockwork");
    Clockwork& c = *o.add_component<Clockwork>();
    frames(w, 30);  // half a second of play
    const double game = w.time().game_time;
    const int steps = c.fixed_steps;
    const double moved = c.moved;
    const float tween = c.tween;
    // Proves the clockwork was running; otherwise the equal values below would hold for parts that
    // had never started.
    ASSERT_GT(steps, 0);
    ASSERT_GT(tween, 0.0f);

    sw::ads().show_interstitial(sw::AdMoment::level_result);
    ASSERT_TRUE(sw::ads().advert_up());
    for (int i = 0; i < 240; ++i) {
        // The game asking for normal speed behind the advert changes nothing.
        if (i == 100) sw::set_time_scale(1.0f);
        frames(w, 1);
        ASSERT_EQ(w.time().delta_time(), 0.0f) << "frame " << i;
    }
    EXPECT_EQ(w.time().game_time, game);
    EXPECT_EQ(c.fixed_steps, steps) << "physics held";
    EXPECT_EQ(c.moved, moved);
    EXPECT_EQ(c.tween, tween);
    EXPECT_EQ(c.woke_at, -1) << "the routine's wait holds";
    // The 30 frames of play and the 240 under the advert, 4.5 seconds together.
    EXPECT_NEAR(w.time().real_time, 270 * kFrame, 1e-9) << "real time runs on";
    EXPECT_EQ(w.time().time_scale, 1.0f) << "the game's own time scale is kept";

    ASSERT_TRUE(sw::ads().close_advert());
    frames(w, 30);
    EXPECT_NEAR(w.time().game_time, game + 30 * kFrame, 1e-9);
    // 3.0 * 30 / 60 = 1.5 more. The tolerance is wider than for game time because delta_time is a
    // float whose rounding adds up.
    EXPECT_NEAR(c.moved, moved + 3.0 * 30 * kFrame, 1e-4);
    EXPECT_GT(c.fixed_steps, steps);
    // The first 30 frames bring game time to about 1.0, right at the wake time. These leave room
    // for the routine to wake a frame later.
    frames(w, 30);
    EXPECT_NEAR(c.woke_at, 1.0, kFrame + 1e-9) << "one second of game time, the advert not counted";
}

// Checks the same hold with the real scene and its own timer instead of the clockwork.
TEST_F(AdvertHoldTest, ALevelsCountdownHoldsUnderAVideoInTheShippedScene) {
    test_support::register_types_once();
    sw::install_settings(sw::SettingsStore::open_in_memory());
    sw::game::ModeSelection::select_mode(sw::game::GameMode::parking);
    sw::World w;
    ASSERT_NO_FATAL_FAILURE(test_support::boot_shipped_game(w));
    sw::app::connect_world(w);
    ASSERT_TRUE(w.load_scene_now(4));
    frames(w, 240);
    // The countdown runs from the objective's close, as the player's tap does it.
    sw::SceneObject* close = w.find_path("/UI/ObjectiveDialog/CloseButton");
    ASSERT_NE(close, nullptr);
    close->get_component<sw::Button>()->on_click.invoke();
    frames(w, 2);
    auto* timer = w.find<sw::game::TimerScript>();
    ASSERT_NE(timer, nullptr);
    const float left = timer->time;
    // No callback is needed: the test is about the time under the video, not about a reward.
    sw::ads().show_rewarded(nullptr);
    frames(w, 180);
    EXPECT_EQ(timer->time, left) << "3 s under the video";
    sw::ads().close_advert();
    frames(w, 60);
    // Sixty frames take one second off the countdown; 0.05 allows for three frames of difference.
    EXPECT_NEAR(timer->time, left - 1.0f, 0.05f);
}

TEST_F(AdvertHoldTest, TheAdvertsButtonOpensTheMainMenusStoreOnItsMachine) {
    test_support::register_types_once();
    sw::install_settings(sw::SettingsStore::open_in_memory());
    sw::World w;
    ASSERT_NO_FATAL_FAILURE(test_support::boot_shipped_game(w));
    sw::app::connect_world(w);
    ASSERT_TRUE(w.load_scene_now(2));
    frames(w, 2);
    sw::ads().show_interstitial(sw::AdMoment::level_result);
    EXPECT_FALSE(sw::ads().press_advert_button(3)) << "locked like its close button";
    // 192 frames, or 3.2 seconds, after which the button answers.
    frames(w, 60 * 3 + 12);
    ASSERT_TRUE(sw::ads().press_advert_button(3));
    EXPECT_FALSE(sw::ads().advert_up());
    // The press closes the advert at once but leaves the scene change to a later frame, so the
    // code handling the tap does not lose its world midway.
    EXPECT_EQ(w.active_scene_index(), 2) << "never inside the tap";
    frames(w, 3);
    EXPECT_EQ(w.active_scene_index(), 1);
    auto* store = w.find<sw::game::SelectionStoreHandler>();
    ASSERT_NE(store, nullptr);
    EXPECT_TRUE(store->object().active_in_hierarchy());
    // The machine number given to the button arrives as the store's selection.
    EXPECT_EQ(store->currentSelected, 3);
    EXPECT_EQ(sw::game::SelectionStoreHandler::openOnMachine, -1) << "used once";
}

}  // namespace
