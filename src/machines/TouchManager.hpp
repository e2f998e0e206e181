#pragma once
// Turns fingers on the screen into presses of in-cab controls: every frame
// each current touch (the mouse is pointer 0) is a ray from the main camera,
// and when the first collider it meets carries a DashboardButton, that
// control's onHold list runs. Two fingers on one control run it twice; a
// finger that slides off stops it the next frame. A touch that an on-screen
// widget takes (a hold button, a HUD button) does not also press the scene
// behind it.

#include "platform/core/behaviour.hpp"
#include "platform/data/registry.hpp"

namespace sw::game {

class TouchManager : public sw::Behaviour {
    SW_COMPONENT(TouchManager)
  public:
    void update() override;

    static void describe(sw::TypeBuilder<TouchManager>&) {}

  private:
    bool reported_ = false;  // no camera, logged once
};

}  // namespace sw::game
