/*
 * Runs the splash component for one frame in a small scene. By then it has turned off the screen's
 * sleep and put its own sprite on the image it refers to, and it has started no routine of its own
 * that could lead to the next scene.
 */
#include "frontend/Splash.hpp"

#include <gtest/gtest.h>

#include "app/game_types.hpp"
#include "platform/core/log.hpp"
#include "platform/core/world.hpp"
#include "platform/data/registry.hpp"
#include "platform/data/scene_loader.hpp"
#include "platform/services/app_services.hpp"
#include "platform/ui/ui.hpp"
#include "register_types_once.hpp"

namespace {

TEST(Splash, FirstFrameKeepsTheScreenAwakeAndShowsThePictureOnly) {
    test_support::register_types_once();
    sw::log::set_quiet(true);
    // The timeout is global, so it is set to the system's value first, to make the change visible,
    // and put back at the end.
    sw::set_screen_sleep_timeout(sw::kSleepSystem);
    sw::World w;
    auto r = sw::load_scene_text(R"({"objects": [
        {"name": "UI", "components": [{"type": "Canvas"}], "children": [
          {"name": "Picture", "components": [{"type": "Image", "sprite": ""}]},
          {"name": "Splash", "components": [
            {"type": "Splash", "SplashImage": "/UI/Picture", "splashSprite": "rounded"}]}]}]})",
                                 "scenes/splash.json", {});
    ASSERT_FALSE(r.error) << r.error->message();
    for (auto& root : r.roots) w.add_root(std::move(root));
    w.run_frame(1.0 / 60);
    EXPECT_EQ(sw::screen_sleep_timeout(), sw::kSleepNever);
    EXPECT_EQ(w.find_path("/UI/Picture")->get_component<sw::Image>()->sprite, "rounded");
    auto* splash = w.find<sw::game::Splash>();
    ASSERT_NE(splash, nullptr);
    EXPECT_EQ(splash->routine_count(), 0u) << "moving on is the privacy gate's work";
    sw::set_screen_sleep_timeout(sw::kSleepSystem);
}

}  // namespace
