#pragma once
// A few behaviours for the engine's demo scene, until the game's scenes exist.

#include <string>

#include "platform/core/behaviour.hpp"
#include "platform/data/registry.hpp"
#include "platform/ui/ui.hpp"

namespace sw::app {

// Turns its object about the up axis.
class DemoSpinner : public Behaviour {
    SW_COMPONENT(DemoSpinner)
  public:
    float speed = 45.0f;  // degrees per second
    void update() override;
    static void describe(TypeBuilder<DemoSpinner>& t);
};

// Counts button presses into a label; logs when its start-up routine is done.
class DemoCounter : public Behaviour {
    SW_COMPONENT(DemoCounter)
  public:
    Ref<Text> label;
    Ref<SceneObject> panel;
    int count = 0;
    float readyAfter = 1.0f;

    void start() override;
    void Press();
    void TogglePanel();
    void Say(std::string message);
    static void describe(TypeBuilder<DemoCounter>& t);

  private:
    Routine Ready();
    void show();
};

void register_demo_types(TypeRegistry& registry);

}  // namespace sw::app
