#pragma once
// Small helpers for scene data. StartActions runs an action list on its
// first frame, so scene data can start things that no code starts (refresh
// a label, play an animation).

#include "platform/core/behaviour.hpp"
#include "platform/core/world.hpp"
#include "platform/data/registry.hpp"

namespace sw {

class StartActions : public Behaviour {
    SW_COMPONENT(StartActions)
  public:
    ActionList onStart;

    void start() override { onStart.invoke(); }
    static void describe(TypeBuilder<StartActions>& t) {
        t.field("onStart", &StartActions::onStart);
    }
};

// Runs an action list each time its object is shown and another each time
// it is hidden (a screen that pauses the game while it is up).
class ActiveActions : public Behaviour {
    SW_COMPONENT(ActiveActions)
  public:
    ActionList onEnable;
    ActionList onDisable;

    void on_enable() override { onEnable.invoke(); }
    void on_disable() override { onDisable.invoke(); }
    static void describe(TypeBuilder<ActiveActions>& t) {
        t.field("onEnable", &ActiveActions::onEnable).field("onDisable", &ActiveActions::onDisable);
    }
};

// Lets scene data set the game's time scale (0 freezes game time).
class TimeControl : public Component {
    SW_COMPONENT(TimeControl)
  public:
    void SetTimeScale(float scale) { set_time_scale(scale); }
    static void describe(TypeBuilder<TimeControl>& t) {
        t.op("SetTimeScale", &TimeControl::SetTimeScale);
    }
};

}  // namespace sw
