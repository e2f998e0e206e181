#pragma once
// Level model of a house-construction level.

#include "levelplay/LevelModelBase.hpp"

namespace sw::game {

class LevelModel_HandlerHouse : public LevelModelBase {
    SW_COMPONENT(LevelModel_HandlerHouse)
  public:
    static void describe(sw::TypeBuilder<LevelModel_HandlerHouse>& t) { describe_common(t); }
};

}  // namespace sw::game
