#pragma once
// Shows, on the gameplay scene's first frame, the scene object of the mode
// the player chose on the mode screen. With no mode chosen (the scene opened
// directly) nothing is shown.

#include <vector>

#include "platform/core/behaviour.hpp"
#include "platform/data/registry.hpp"

namespace sw::game {

class GameManagerActivator : public sw::Behaviour {
    SW_COMPONENT(GameManagerActivator)
  public:
    // One object per mode: parking, road, free, destructable, house.
    std::vector<sw::Ref<sw::SceneObject>> GameManager;

    // Activates the element of every mode flag that is set; the others are
    // left as they are.
    void start() override;

    static void describe(sw::TypeBuilder<GameManagerActivator>& t);
};

}  // namespace sw::game
