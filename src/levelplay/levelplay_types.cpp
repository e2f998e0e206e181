#include "levelplay/CutsceneCamera.hpp"
#include "levelplay/GameplayScript_Handler.hpp"
#include "levelplay/LevelModel_Handler.hpp"
#include "levelplay/LevelModel_HandlerDestructable.hpp"
#include "levelplay/LevelModel_HandlerHouse.hpp"
#include "levelplay/LevelModel_HandlerRoad.hpp"
#include "levelplay/LevelTask.hpp"
#include "levelplay/TaskHandeler.hpp"
#include "levelplay/TimerScript.hpp"
#include "platform/data/registry.hpp"

namespace sw::game {

// Every behaviour of this subsystem, one line each.
void register_levelplay_types(TypeRegistry& registry) {
    registry.add<GameplayScript_Handler>();
    registry.add<LevelModel_Handler>();
    registry.add<LevelModel_HandlerRoad>();
    registry.add<LevelModel_HandlerHouse>();
    registry.add<LevelModel_HandlerDestructable>();
    registry.add<TimerScript>();
    registry.add<CutsceneCamera>();
    registry.add<LevelTask>();
    registry.add<TaskHandeler>();
}

}  // namespace sw::game
