#pragma once
// A rubble zone: counts the objects tagged "Red" that lie in its trigger
// volume now (one pushed out again no longer counts), shows "<line>: n / goal"
// on `label`, and runs `onGoal` once when the count first reaches `goal`.

#include <string>
#include <vector>

#include "platform/core/behaviour.hpp"
#include "platform/core/ref.hpp"
#include "platform/data/registry.hpp"
#include "platform/ui/ui.hpp"

namespace sw::game {

class RubbleCounter : public sw::Behaviour {
    SW_COMPONENT(RubbleCounter)
  public:
    int goal = 1;
    std::string line = "Rubble in the zone";
    sw::Ref<sw::Text> label;  // may be empty: nothing shown
    sw::ActionList onGoal;

    void start() override;
    void update() override;
    void on_trigger_enter(sw::SceneObject& other) override;
    void on_trigger_exit(sw::SceneObject& other) override;

    int count() const { return static_cast<int>(inside_.size()); }

    static void describe(sw::TypeBuilder<RubbleCounter>& t);

  private:
    std::vector<sw::Ref<sw::SceneObject>> inside_;
    int shown_ = -1;  // the count on the label; written in update, after the task line's own
    bool reached_ = false;
};

}  // namespace sw::game
