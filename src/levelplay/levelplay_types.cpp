/*
 * Adds this subsystem's component classes to the registry the caller passes in. Each call names
 * one class as its template argument, so the headers above supply the definitions. A new behaviour
 * therefore needs its header included and its own line in the function below.
 */
#include "levelplay/Audience.hpp"
#include "levelplay/CutsceneCamera.hpp"
#include "levelplay/GameManagerActivator.hpp"
#include "levelplay/GameplayScript_Handler.hpp"
#include "levelplay/LevelModel_Handler.hpp"
#include "levelplay/LevelModel_HandlerDestructable.hpp"
#include "levelplay/LevelModel_HandlerHouse.hpp"
#include "levelplay/LevelModel_HandlerRoad.hpp"
#include "levelplay/LevelTask.hpp"
#include "levelplay/LoaderTriggerAction.hpp"
#include "levelplay/MudTriggers.hpp"
#include "levelplay/NewBehaviourScript.hpp"
#include "levelplay/PlayerActivator.hpp"
#include "levelplay/PlayerTrigger.hpp"
#include "levelplay/PourSpot.hpp"
#include "levelplay/RubbleCounter.hpp"
#include "levelplay/SettleTrigger.hpp"
#include "levelplay/SpritesTrigger.hpp"
#include "levelplay/TaskHandeler.hpp"
#include "levelplay/TimerScript.hpp"
#include "levelplay/TriggerAction.hpp"
#include "levelplay/student.hpp"
#include "platform/data/registry.hpp"

namespace sw::game {

// Every behaviour of this subsystem, one line each.
void register_levelplay_types(TypeRegistry& registry) {
    registry.add<GameplayScript_Handler>();
    registry.add<LevelModel_Handler>();
    // The Road, House and Destructable handlers are named one by one beside the plain handler,
    // since each call takes a single class.
    registry.add<LevelModel_HandlerRoad>();
    registry.add<LevelModel_HandlerHouse>();
    registry.add<LevelModel_HandlerDestructable>();
    registry.add<TimerScript>();
    registry.add<CutsceneCamera>();
    registry.add<LevelTask>();
    // The spelling must match the class declaration, here as for the lower-case student below; a
    // tidied name would not compile.
    registry.add<TaskHandeler>();
    registry.add<TriggerAction>();
    registry.add<LoaderTriggerAction>();
    registry.add<SpritesTrigger>();
    registry.add<MudTriggers>();
    registry.add<SettleTrigger>();
    registry.add<RubbleCounter>();
    registry.add<PourSpot>();
    registry.add<PlayerTrigger>();
    // No header above carries this name: the class comes in through one of the others, so check
    // for it before removing an include that looks unused.
    registry.add<FailReason>();
    registry.add<Audience>();
    registry.add<student>();
    registry.add<GameManagerActivator>();
    registry.add<PlayerActivator>();
    registry.add<NewBehaviourScript>();
}

}  // namespace sw::game
