#pragma once
// The launch scene's splash picture. Moving on from the launch scene is the
// privacy gate's work; the splash only keeps the screen awake and shows its
// picture, and keeps a ready routine that moves on by itself after 3 s.

#include <string>

#include "platform/core/behaviour.hpp"
#include "platform/data/registry.hpp"
#include "platform/ui/ui.hpp"

namespace sw::game {

class Splash : public sw::Behaviour {
    SW_COMPONENT(Splash)
  public:
    sw::Ref<sw::Image> SplashImage;
    std::string splashSprite;

    void start() override;

    static void describe(sw::TypeBuilder<Splash>& t);

  private:
    // Nothing starts it: the privacy gate moves on instead.
    static sw::Routine LoadScene();
};

}  // namespace sw::game
