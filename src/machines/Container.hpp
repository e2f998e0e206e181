#pragma once
// The crane's cargo. A hook (tagged "Hook") that touches it takes it: it
// moves to the hook's "ContainerHoldPosition" and hangs from the hook. A
// loader (tagged "Loader") that touches it takes it for good: it sits at the
// loader's place, the level's crane camera and drop marker go, and from then
// on it ignores every contact. When `counter` is 2 it asks the level's
// controller to complete the level, once.

#include "platform/core/behaviour.hpp"
#include "platform/data/registry.hpp"

namespace sw::game {

class Container : public sw::Behaviour {
    SW_COMPONENT(Container)
  public:
    bool inTruck = false;
    int counter = 0;

    void update() override;
    void on_trigger_enter(sw::SceneObject& other) override;

    // For scene data: a level sets it when its goal is reached.
    void SetCounter(int value) { counter = value; }

    static void describe(sw::TypeBuilder<Container>& t);

  private:
    void hang_from(sw::SceneObject& hook);
    void land_on(sw::SceneObject& loader);

    bool completion_asked_ = false;  // the level is completed once, not every frame
};

}  // namespace sw::game
