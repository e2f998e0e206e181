#pragma once
// Level model of a parking level: the common definition plus an action list
// that runs first when the level starts, and whether the store's machine
// drives it.

#include "levelplay/LevelModelBase.hpp"

namespace sw::game {

class LevelModel_Handler : public LevelModelBase {
    SW_COMPONENT(LevelModel_Handler)
  public:
    sw::ActionList OnLevelStart;
    // The level does not fix its machine: the store's pick drives it from the
    // level's spawn point instead of the pickup.
    bool storeMachine = false;

    void start() override;

    static void describe(sw::TypeBuilder<LevelModel_Handler>& t);
};

}  // namespace sw::game
