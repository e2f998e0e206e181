/*
 * Records the chosen mode in static flags, then changes scene. The four level buttons share
 * level_mode, which sets the flags, requests level selection by name, starts the panel routine for
 * that scene and asks for an interstitial. Free mode sets its own flag and loads gameplay
 * directly, without the panel. Being static, the flags outlive this screen, and select_mode is the
 * one place here that writes them.
 */
#include "frontend/ModeSelection.hpp"

#include "frontend/SceneLoading.hpp"
#include "frontend/SoundManager.hpp"
#include "platform/core/world.hpp"
#include "platform/services/ads.hpp"

namespace sw::game {

namespace {
constexpr int kMainMenuScene = 1;
// This index and the name below must mean the same scene, because level_mode makes one request
// with each.
constexpr int kLevelSelectionScene = 3;
constexpr const char* kLevelSelectionName = "LevelSelection";
constexpr const char* kGameplayName = "Gameplay";
}  // namespace

void ModeSelection::select_mode(GameMode mode) {
    // Every flag is assigned from a comparison, so no earlier choice lingers: road after parking
    // turns ParkingMoode false and RoadConstruction true.
    ParkingMoode = mode == GameMode::parking;
    RoadConstruction = mode == GameMode::road;
    HouseConstruction = mode == GameMode::house;
    Destructable = mode == GameMode::destructable;
    BuildingConstruction = mode == GameMode::free;
}

bool ModeSelection::is_set(LevelMode mode) {
    switch (mode) {
        case LevelMode::parking:
            return ParkingMoode;
        case LevelMode::road:
            return RoadConstruction;
        case LevelMode::house:
            return HouseConstruction;
        case LevelMode::destructable:
            return Destructable;
    }
    // Reached by a value outside the four cases. Free mode's flag, BuildingConstruction, cannot be
    // read through this method.
    return false;
}

sw::Routine ModeSelection::LoadScene() {
    return load_scene_with_panel(kLevelSelectionScene, loadingPanel, LoadingBar, loading_Text);
}

void ModeSelection::level_mode(GameMode mode) {
    select_mode(mode);
    // Both requests for level selection: the platform serves the background
    // load with the immediate one, and the panel shows until the swap.
    World::current()->load_scene(kLevelSelectionName);
    start_routine(LoadScene(), "LoadScene");
    sw::ads().show_interstitial();
}

void ModeSelection::Parking_Mode() {
    level_mode(GameMode::parking);
}

void ModeSelection::Road_Construction_Mode() {
    level_mode(GameMode::road);
}

void ModeSelection::House_Construction_Mode() {
    level_mode(GameMode::house);
}

void ModeSelection::Destructable_Mode() {
    level_mode(GameMode::destructable);
}

void ModeSelection::FREEMODE() {
    select_mode(GameMode::free);
    World::current()->load_scene(kGameplayName);
    sw::ads().show_interstitial();
}

void ModeSelection::PlayButtonClickSound() {
    SoundManager::click();
}

void ModeSelection::BackBtn() {
    // The load's handle is dropped, so nothing here tracks its progress.
    World::current()->load_scene_async(kMainMenuScene);
}

void ModeSelection::describe(sw::TypeBuilder<ModeSelection>& t) {
    using M = ModeSelection;
    t.field("loadingPanel", &M::loadingPanel)
        .field("LoadingBar", &M::LoadingBar)
        .field("loading_Text", &M::loading_Text)
        .op("Parking_Mode", &M::Parking_Mode)
        .op("Road_Construction_Mode", &M::Road_Construction_Mode)
        .op("House_Construction_Mode", &M::House_Construction_Mode)
        .op("Destructable_Mode", &M::Destructable_Mode)
        .op("FREEMODE", &M::FREEMODE)
        .op("PlayButtonClickSound", &M::PlayButtonClickSound)
        .op("BackBtn", &M::BackBtn);
}

}  // namespace sw::game
