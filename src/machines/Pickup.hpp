#pragma once
// Moves the level on once enough has been picked up: the first frame its
// count is past 2 it asks the task sequencer for the next task. It asks once
// for each time the count passes 2, not every frame it stays there, so a
// level is not run past its last task.

#include "platform/core/behaviour.hpp"
#include "platform/data/registry.hpp"

namespace sw::game {

class Pickup : public sw::Behaviour {
    SW_COMPONENT(Pickup)
  public:
    int counter = 0;

    void update() override;
    // One more picked up (scene data binds it to what does the picking).
    void Add() { counter += 1; }

    static void describe(sw::TypeBuilder<Pickup>& t);

  private:
    bool asked_ = false;  // the count was past 2 when last seen
};

}  // namespace sw::game
