#pragma once
// Level model of a destructable level.

#include "levelplay/LevelModelBase.hpp"

namespace sw::game {

class LevelModel_HandlerDestructable : public LevelModelBase {
    SW_COMPONENT(LevelModel_HandlerDestructable)
  public:
    static void describe(sw::TypeBuilder<LevelModel_HandlerDestructable>& t) { describe_common(t); }
};

}  // namespace sw::game
