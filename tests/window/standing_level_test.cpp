// Parking level 1 in a real window, played with pointer taps: once the
// machine stands still with nobody at the controls, the window leaves most
// frames undrawn; driving is drawn every frame, and pulling away from rest
// starts smoothly.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "app/game_types.hpp"
#include "platform/backend/sdl_audio.hpp"
#include "platform/backend/window.hpp"
#include "platform/core/input.hpp"
#include "platform/core/log.hpp"
#include "platform/core/world.hpp"
#include "platform/data/registry.hpp"
#include "platform/physics/vehicle_controller.hpp"
#include "platform/services/ads.hpp"
#include "platform/services/app_services.hpp"
#include "platform/store/settings_store.hpp"
#include "platform/ui/canvas.hpp"
#include "platform/ui/event_system.hpp"
#include "shipped_game.hpp"

namespace {

constexpr double kDt = 1.0 / 60.0;

class StandingLevelFrames : public ::testing::Test {
  protected:
    void SetUp() override {
        static const bool types = (sw::app::register_all_types(sw::types()), true);
        (void)types;
        sw::log::set_quiet(true);
        if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        sw::install_settings(sw::SettingsStore::open_in_memory());
        sw::seed_random(5);
        sw::sdl_audio::register_generated_clips();
        std::string why;
        window = sw::Window::open(sw::WindowSettings{}, why);
        if (!window) GTEST_SKIP() << "no window: " << why;
        window->set_pacing(false);
        world.input_hook = [] {
            sw::input().new_frame();
            sw::ads().new_frame();
        };
        test_support::boot_shipped_game(world);
        ASSERT_TRUE(sw::app::apply_start_mode("parking"));
        ASSERT_TRUE(sw::app::apply_start_level(0));
        ASSERT_TRUE(world.load_scene_now(4));
        window->attach(world);
    }
    void TearDown() override {
        window.reset();
        sw::log::set_quiet(false);
    }

    // Frames drawn out of `n` run.
    long drawn_in(int n) {
        const long before = window->stats().drawn;
        for (int i = 0; i < n; ++i) window->frame(kDt);
        return window->stats().drawn - before;
    }
    // The middle of a shown widget, in pixels; false when it is not shown.
    bool centre_of(const std::string& path, float& x, float& y) {
        bool found = false;
        sw::visit_ui(world, [&](const sw::UiItem& item) {
            if (found || !item.object || item.object->path() != path) return;
            found = true;
            x = item.rect.x + item.rect.w / 2;
            y = item.rect.y + item.rect.h / 2;
        });
        return found;
    }
    void press(const std::string& path) {
        float x = 0, y = 0;
        ASSERT_TRUE(centre_of(path, x, y)) << path << " is not shown";
        sw::event_system().pointer_down(sw::EventSystem::kMouse, x, y);
        window->frame(kDt);
    }
    void release(const std::string& path) {
        float x = 0, y = 0;
        ASSERT_TRUE(centre_of(path, x, y)) << path << " is not shown";
        sw::event_system().pointer_up(sw::EventSystem::kMouse, x, y);
        window->frame(kDt);
    }

    sw::World world;
    std::unique_ptr<sw::Window> window;
};

TEST_F(StandingLevelFrames, AMachineLeftAloneIsNotRedrawnAndPullsAwaySmoothly) {
    // The loading screen, then the objective.
    for (int i = 0; i < 60 * 15; ++i) {
        window->frame(kDt);
        if (sw::SceneObject* o = world.find_path("/UI/ObjectiveDialog"); o && o->active_self())
            break;
    }
    press("/UI/ObjectiveDialog/CloseButton");
    release("/UI/ObjectiveDialog/CloseButton");
    ASSERT_FALSE(world.find_path("/UI/ObjectiveDialog")->active_self());
    sw::VehicleController* machine = sw::VehicleController::current();
    ASSERT_NE(machine, nullptr);

    const int standing = 50 * 60;
    const long drawn = drawn_in(standing);
    EXPECT_LE(drawn, standing * 35 / 100) << "standing 50 s: " << drawn << " of " << standing;

    // Pulling away: every frame shows the machine moving, and the first
    // steps out of rest are small ones.
    const glm::vec3 rest = machine->transform().position();
    press("/DrivingCanvas/Accelerate");
    glm::vec3 last = rest;
    float first_step = 0.0f;
    for (int i = 0; i < 6; ++i) {
        window->frame(kDt);
        const glm::vec3 now = machine->transform().position();
        if (i == 0) first_step = glm::length(now - last);
        last = now;
    }
    EXPECT_LT(first_step, 0.01f) << "no jump out of rest";
    EXPECT_EQ(drawn_in(60), 60) << "driving, every frame is drawn";
    EXPECT_GT(glm::length(machine->transform().position() - rest), 0.3f) << "it drove off";
    release("/DrivingCanvas/Accelerate");

    // Rolled to a stop, it rests again.
    drawn_in(5 * 60);
    EXPECT_LE(drawn_in(10 * 60), 10 * 60 * 35 / 100) << "at rest again";
}

}  // namespace
