#pragma once
// Level model of a road-construction level.

#include "levelplay/LevelModelBase.hpp"

namespace sw::game {

class LevelModel_HandlerRoad : public LevelModelBase {
    SW_COMPONENT(LevelModel_HandlerRoad)
  public:
    static void describe(sw::TypeBuilder<LevelModel_HandlerRoad>& t) { describe_common(t); }
};

}  // namespace sw::game
