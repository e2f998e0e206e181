/*
 * Start turns the mode flags into list positions and activates the object at each matching
 * position.
 */
#include "levelplay/GameManagerActivator.hpp"

#include <string>

#include "frontend/ModeSelection.hpp"

namespace sw::game {

void GameManagerActivator::start() {
    // The order must match GameManager: with only HouseConstruction set, i reaches 4 and
    // GameManager[4] is activated.
    const bool flags[] = {ModeSelection::ParkingMoode, ModeSelection::RoadConstruction,
                          ModeSelection::BuildingConstruction, ModeSelection::Destructable,
                          ModeSelection::HouseConstruction};
    for (long long i = 0; i < 5; ++i) {
        if (!flags[i]) continue;
        sw::SceneObject* target = sw::at(GameManager, i, "GameManager").get();
        // Throwing ends the loop, so flags after an empty slot are not handled.
        if (!target)
            throw sw::MissingReference("GameManager[" + std::to_string(i) +
                                       "] is not set or is gone");
        target->set_active(true);
    }
}

void GameManagerActivator::describe(sw::TypeBuilder<GameManagerActivator>& t) {
    t.field("GameManager", &GameManagerActivator::GameManager);
}

}  // namespace sw::game
