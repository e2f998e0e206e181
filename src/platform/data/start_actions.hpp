#pragma once
// Runs an action list on its first frame, so scene data can start things that
// no code starts (refresh a label, play an animation).

#include "platform/core/behaviour.hpp"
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

}  // namespace sw
