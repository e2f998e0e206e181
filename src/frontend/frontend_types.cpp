/*
 * Adds this subsystem's behaviour types to the registry the caller passes in, and keeps no state
 * of its own. A new behaviour needs both its header above and a line in the function.
 */
#include "frontend/BackKey.hpp"
#include "frontend/HoldToAct.hpp"
#include "frontend/LevelSelection.hpp"
#include "frontend/MachineLock.hpp"
#include "frontend/MainMenu_Manager.hpp"
#include "frontend/ModeSelection.hpp"
#include "frontend/Notice.hpp"
#include "frontend/OnEnableDisable.hpp"
#include "frontend/PolicyManager.hpp"
#include "frontend/SafeAera.hpp"
#include "frontend/SelectionStoreHandler.hpp"
#include "frontend/SoundManager.hpp"
#include "frontend/Splash.hpp"
#include "frontend/scrollViewSystem.hpp"
#include "platform/data/registry.hpp"

namespace sw::game {

// Every behaviour of this subsystem, one line each.
void register_frontend_types(TypeRegistry& registry) {
    registry.add<SoundManager>();
    registry.add<SelectionStoreHandler>();
    registry.add<OnEnableDisable>();
    registry.add<ModeSelection>();
    registry.add<LevelSelection>();
    registry.add<Splash>();
    registry.add<PolicyManager>();
    registry.add<MainMenu_Manager>();
    registry.add<SafeAera>();
    registry.add<scrollViewSystem>();
    // No header above carries this type's name; it comes in with one of the others, so check for
    // it before removing an include.
    registry.add<scrollbutton>();
    registry.add<BackKey>();
    registry.add<Notice>();
    registry.add<MachineLock>();
    registry.add<HoldToAct>();
}

}  // namespace sw::game
