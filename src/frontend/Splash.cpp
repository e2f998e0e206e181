#include "frontend/Splash.hpp"

#include "platform/core/world.hpp"
#include "platform/services/app_services.hpp"

namespace sw::game {

void Splash::start() {
    // The screen never dims while the game runs, from here on.
    sw::set_screen_sleep_timeout(sw::kSleepNever);
    SplashImage->set_sprite(splashSprite);
}

sw::Routine Splash::LoadScene() {
    co_await sw::wait_seconds(3.0);
    World::current()->load_scene(1);
}

void Splash::describe(sw::TypeBuilder<Splash>& t) {
    t.field("SplashImage", &Splash::SplashImage).field("splashSprite", &Splash::splashSprite);
}

}  // namespace sw::game
