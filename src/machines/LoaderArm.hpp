#pragma once
// The loader's lifting arms: held buttons (or R and F, a game controller's
// right and left shoulder) swing the arm object about its own x axis between
// `lowest` and `highest` degrees at `speed` degrees a second, while the
// machine is driven; the bucket turns the other way so it stays level.
// Angles: positive tips the arm down, as a positive pitch does.

#include "platform/core/behaviour.hpp"
#include "platform/data/registry.hpp"
#include "platform/ui/ui.hpp"

namespace sw::game {

class LoaderArm : public sw::Behaviour {
    SW_COMPONENT(LoaderArm)
  public:
    sw::Ref<sw::SceneObject> arm;
    sw::Ref<sw::SceneObject> bucket;  // may be empty
    sw::Ref<sw::Button> raiseButton;
    sw::Ref<sw::Button> lowerButton;
    sw::Ref<sw::SceneObject> controls;  // the canvas holding the two buttons
    float speed = 30.0f;                // degrees a second
    float lowest = 10.0f;
    float highest = -45.0f;
    float angle = 0.0f;  // where the arm is now

    void start() override;
    void update() override;

    static void describe(sw::TypeBuilder<LoaderArm>& t);

  private:
    // The arm and the bucket put at `angle`.
    void apply();
};

}  // namespace sw::game
