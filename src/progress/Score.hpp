#pragma once
// Counts a number on a label from its current value up to a target at a set
// speed, once, starting on its first frame.

#include "platform/core/behaviour.hpp"
#include "platform/data/registry.hpp"
#include "platform/ui/ui.hpp"

namespace sw::game {

class Score : public sw::Behaviour {
    SW_COMPONENT(Score)
  public:
    sw::Ref<sw::Text> field;
    // Units per second of game time.
    float scoreSpeed = 0.0f;
    float targetScore = 0.0f;
    // Where counting starts; the value shown since.
    float currentDisplayScore = 0.0f;

    void start() override;
    // Counts on from the value shown to a new target (from the first frame
    // on; before it, the first frame's count goes there).
    void count_up_to(float target);

    static void describe(sw::TypeBuilder<Score>& t);

  private:
    sw::Routine CountUpToTarget();
    bool started_ = false;
};

}  // namespace sw::game
