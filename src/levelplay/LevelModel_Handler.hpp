#pragma once
// Level model of a parking level: the common definition plus an action list
// that runs first when the level starts.

#include "levelplay/LevelModelBase.hpp"

namespace sw::game {

class LevelModel_Handler : public LevelModelBase {
    SW_COMPONENT(LevelModel_Handler)
  public:
    sw::ActionList OnLevelStart;

    void start() override;

    static void describe(sw::TypeBuilder<LevelModel_Handler>& t);
};

}  // namespace sw::game
