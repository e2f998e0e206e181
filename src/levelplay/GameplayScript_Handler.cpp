/*
 * Brings the gameplay scene up in stages. awake claims the shared `gsh` and stores the test
 * overrides, start reads the selected levels, activates one for each level mode whose flag is set
 * and raises the loading screen, and the loading routine then goes on to the cutscene, the
 * objective or the store's machine pick. One table ties a LevelMode to its list and indices, so
 * the four modes share the same spawning code. The level models found at spawn are the state that
 * links the stages: the loading routine and the objective both read them, and treat a null one as
 * a level without set-up.
 */
#include "levelplay/GameplayScript_Handler.hpp"

#include <string>
#include <utility>

#include "frontend/ModeSelection.hpp"
#include "frontend/SelectionStoreHandler.hpp"
#include "frontend/SoundManager.hpp"
#include "platform/core/log.hpp"
#include "platform/core/world.hpp"
#include "platform/physics/vehicle_controller.hpp"
#include "platform/services/app_services.hpp"
#include "platform/store/settings_store.hpp"

namespace sw::game {

namespace {

using G = GameplayScript_Handler;

// Each mode's level list and its two runtime indices, in LevelMode order.
struct ModeFields {
    // A pointer to member names the list without tying it to a controller; the accessors below
    // apply it to `this`, so one constant table can serve the whole class.
    std::vector<sw::Ref<sw::SceneObject>> G::*levels;
    // The list's name for log lines, and the label given to sw::at when a level is fetched from
    // it.
    const char* levels_name;
    int G::*selected;
    int G::*unlocked;
};
// Rows are found by position, not by a key: LevelMode::road must have the value 1 to reach the
// second row. A new or moved LevelMode value needs the same change here.
constexpr ModeFields kModeFields[] = {
    {&G::Levels, "Levels", &G::selectedLevel, &G::unlockedLevel},
    {&G::RoadLevels, "RoadLevels", &G::selectedLevelRoad, &G::unlockedLevelRoad},
    {&G::HouseLevels, "HouseLevels", &G::selectedLevelHouse, &G::unlockedLevelHouse},
    {&G::Destructable, "Destructable", &G::selectedLevelDestructable,
     &G::unlockedLevelDestructable},
};

// Takes the mode's number as the row with no range check, so every LevelMode value must have its
// row in the table.
const ModeFields& fields_of(LevelMode mode) {
    return kModeFields[static_cast<std::size_t>(mode)];
}

const char* list_name(LevelMode mode) {
    return fields_of(mode).levels_name;
}

constexpr float kGameplayMusicVolume = 0.65f;
// From an empty bar, 333 steps of 0.003 reach about 0.999 and the 334th fills it, so the bar's
// pace follows the physics rate and not the real progress of a load.
constexpr float kLoadingBarStep = 0.003f;  // per physics step

}  // namespace

// ---- Creation and first frame ------------------------------------------------

void GameplayScript_Handler::awake() {
    // A pause freezes game time, and the time scale is not tied to this object, so a scene entered
    // from a paused one would otherwise start frozen.
    sw::set_time_scale(1.0f);
    gsh.set_field_name("GameplayScript_Handler.gsh");
    // Claimed before start activates a level, so the level's own components can already find the
    // controller through `gsh`.
    sw::claim_register(gsh, this);
    // Each part is its own step: a bad button entry must not cost the overrides.
    sw::guarded_step(*this, "awake", [&] { hideButtons(); });
    // The overrides go through the store because start reads the selection back from there: with
    // TempLevelRoad set and LevelNo 4, road mode comes up on level 4. Only the selection is
    // written, not the unlock, and it stays stored after this scene. Each flag has its own key, so
    // several can be set together.
    if (TempLevelParking) sw::settings().set_int(kSelectedLevel, LevelNo);
    if (TempLevelRoad) sw::settings().set_int(kSelectedLevelRoad, LevelNo);
    if (TempLevelHouse) sw::settings().set_int(kSelectedLevelHouse, LevelNo);
    if (TempLevelDest) sw::settings().set_int(kSelectedLevelDestuctable, LevelNo);
}

// The order of the stages matters: the stored indices must be read before the spawn calls use
// them, and the levels must be spawned before the loading routine looks for their models.
void GameplayScript_Handler::start() {
    // Each stage of the start-up is its own step, so missing scene
    // dressing (particles, sky) never keeps the level from coming up.
    auto part = [&](auto&& f) { sw::guarded_step(*this, "start", f); };
    // A level without an objective is timed from its start.
    play_started_ = sw::clock_of(*this).game_time;
    part([&] {
        CompleteParticles->set_active(false);
        Env->set_active(true);
    });
    part([&] { choose_sky(); });
    // A key not stored yet gives 0, the first level. The fields of modes whose flag is not set
    // keep what they had.
    part([&] {
        for (LevelMode mode : kLevelModes) {
            if (!ModeSelection::is_set(mode)) continue;
            const LevelModeKeys& keys = level_mode_keys(mode);
            selected_field(mode) = sw::settings().get_int(keys.selected, 0);
            unlocked_field(mode) = sw::settings().get_int(keys.unlocked, 0);
        }
    });
    // The sound manager may be absent, for example when this scene is opened directly; the level
    // then simply runs without this music call.
    part([&] {
        if (auto* sound = SoundManager::_SoundManager.get())
            sound->playGameplaySounds(kGameplayMusicVolume);
    });
    // Writes only when the value is 0 or not stored, so any other value already there is kept and
    // later visits cause no new write.
    part([&] {
        if (sw::settings().get_int(kComingFromGP, 0) == 0) sw::settings().set_int(kComingFromGP, 1);
    });
    // The flags are tested one by one, not as alternatives, and each spawn is its own step: a
    // failure in one mode's level does not stop the others or free mode.
    if (ModeSelection::ParkingMoode) part([&] { spawnLevel(); });
    if (ModeSelection::RoadConstruction) part([&] { spawnLevelRoad(); });
    if (ModeSelection::HouseConstruction) part([&] { spawnLevelHouse(); });
    if (ModeSelection::Destructable) part([&] { spawnLevelDesructable(); });
    // The level came up just now, behind the loading screen raised here.
    start_routine(loadingScreenHandler(), "loadingScreenHandler");
    // Comes after the loading routine is started, yet the `drive_pick_` it sets is still in time,
    // because the routine reads it only once its display wait is over.
    part([&] { FreeMode(); });
}

// The index is drawn from the list's own size, so a sky added in scene data joins the draw with no
// change here. start runs this as a separate step, so a failure costs only the new sky.
void GameplayScript_Handler::choose_sky() {
    int i = sw::random_range(0, static_cast<int>(SkyBoxes.size()));
    sw::set_active_sky(&*sw::at(SkyBoxes, i, "SkyBoxes"));
}

// ---- Spawning ------------------------------------------------------------------

std::vector<sw::Ref<sw::SceneObject>>& GameplayScript_Handler::level_list(LevelMode mode) {
    return this->*fields_of(mode).levels;
}

// Returns a reference, not a copy: start fills the field through it and spawn corrects it through
// it.
int& GameplayScript_Handler::selected_field(LevelMode mode) {
    return this->*fields_of(mode).selected;
}

int& GameplayScript_Handler::unlocked_field(LevelMode mode) {
    return this->*fields_of(mode).unlocked;
}

// Each mode keeps a reference of its own concrete type; this gives them out as the common base, so
// callers can loop over the modes. The result is null when the mode's level was not spawned or has
// no model.
LevelModelBase* GameplayScript_Handler::level_model(LevelMode mode) const {
    switch (mode) {
        case LevelMode::parking:
            return currentLevelModel.get();
        case LevelMode::road:
            return currentLevelModelRoad.get();
        case LevelMode::house:
            return currentLevelModelHouse.get();
        case LevelMode::destructable:
            break;
    }
    // Serves the destructable mode, and also gives the function a result for a value that matches
    // no case.
    return currentLevelModelDest.get();
}

// Shared by the four spawn methods; `Model` is the component type looked for on the level, and
// `current` is the controller's field that receives it.
template <class Model>
void GameplayScript_Handler::spawn(LevelMode mode, sw::Ref<Model>& current) {
    auto& list = level_list(mode);
    // A reference to the controller's field, so the fallback to 0 below also changes what later
    // code sees as the selected level.
    int& index = selected_field(mode);
    const std::string where = object().path() + " GameplayScript_Handler: ";
    // The negative test must come first, since a negative index cast to size_t would turn into a
    // huge number. With 10 levels, 0 to 9 pass, while -1 and 10 take the fallback.
    if (index < 0 || static_cast<std::size_t>(index) >= list.size()) {
        // A stored selection the shipped list does not have (an older or
        // tampered install): the first level is always playable. The store
        // keeps its value.
        const std::string key(level_mode_keys(mode).selected);
        // Leaves `current` untouched, so the loading routine finds no model and shows the gameplay
        // buttons instead of an objective.
        if (list.empty()) {
            sw::log::error(where + "stored " + key + " " + std::to_string(index) + " but " +
                           list_name(mode) + " is empty; no level to play");
            return;
        }
        sw::log::warning(where + "stored " + key + " " + std::to_string(index) +
                         " is outside the " + std::to_string(list.size()) + " levels of " +
                         list_name(mode) + "; playing level 0");
        index = 0;
    }
    sw::SceneObject& level = *sw::at(list, index, list_name(mode));
    // The level is shown before its model is looked for, so a level without one still appears and
    // can be played.
    level.set_active(true);
    Model* model = level.get_component<Model>();
    if (!model)
        sw::log::error(where + "level " + level.path() + " has no " +
                       std::string(Model::static_type_name()) +
                       "; it plays without objective, cutscene or countdown set-up");
    // Stores null when the component is missing, which is what the later stages test for.
    current = model;
}

void GameplayScript_Handler::spawnLevel() {
    spawn(LevelMode::parking, currentLevelModel);
}
void GameplayScript_Handler::spawnLevelRoad() {
    spawn(LevelMode::road, currentLevelModelRoad);
}
void GameplayScript_Handler::spawnLevelHouse() {
    spawn(LevelMode::house, currentLevelModelHouse);
}
void GameplayScript_Handler::spawnLevelDesructable() {
    spawn(LevelMode::destructable, currentLevelModelDest);
}

// ---- Loading screen, objective, buttons ------------------------------------------

sw::Routine GameplayScript_Handler::loadingScreenHandler() {
    loadingScreen->set_active(true);
    co_await sw::wait_seconds(loadingScreenDisplayTime);
    loadingScreen->set_active(false);
    // Waits until the loading screen is gone, so the picked machine does not come up behind it.
    if (drive_pick_) pick_from_store();
    for (LevelMode mode : kLevelModes) {
        if (!ModeSelection::is_set(mode)) continue;
        LevelModelBase* model = level_model(mode);
        if (!model) {
            // The level could not be set up (logged at spawn): hand the player
            // the buttons so they can still play, pause or leave.
            sw::log::warning(object().path() + " GameplayScript_Handler: no " + list_name(mode) +
                             " level model; showing the gameplay buttons");
            showButtons();
            continue;
        }
        // A level with a cutscene does not get its objective from here; this routine only starts
        // the cutscene and later offers the skip button. Both the gameplay buttons and Skip Level
        // are put away first, so neither is on screen during the intro.
        if (model->containsCutScene) {
            hideButtons();
            hide_skip_level();
            // The skip button comes up halfway: for an 8 s cutscene, 4 s after it starts. The
            // cutscene runs as a routine of its own, so this wait does not hold it up.
            float half = model->cutSceneDuration * 0.5f;
            start_routine(model->cutSceneCalled(), "cutSceneCalled");
            co_await sw::wait_seconds(half);
            skipCutScene->set_active(true);
        } else {
            ObjectiveDialoug();
        }
    }
}

void GameplayScript_Handler::fixed_update() {
    // Before the machine's own step reads the keys.
    hold_driving();
    if (!Isloading) return;
    if (!LoadingImage) {
        // Once, not every physics step.
        Isloading = false;
        sw::log::error(object().path() + " GameplayScript_Handler.fixed_update: LoadingImage " +
                       "is not set; the loading bar stops");
        return;
    }
    LoadingImage->set_fill_amount(LoadingImage->fill_amount() + kLoadingBarStep);
    // The exact comparison depends on the image capping its fill at 1; a sum of 0.003 steps would
    // otherwise go from about 0.999 to 1.002 and never equal it.
    if (LoadingImage->fill_amount() == 1.0f) Isloading = false;
}

void GameplayScript_Handler::ObjectiveDialoug() {
    // A level already over has no objective left to show.
    if (outcome_ != Outcome::open) return;
    // The intro is over, whichever way it ended.
    show_skip_level();
    // Tested after Skip Level is given back, so a repeated call can still restore that button but
    // does not reopen the dialog or move the start of play again.
    if (primaryObjectives) return;
    // Set before the dialog is shown, so a call made while it opens already finds it done.
    primaryObjectives = true;
    // Play starts with the objective (for good at its close): the loading
    // screen and any cutscene are not the player's time.
    play_started_ = sw::clock_of(*this).game_time;
    objDialoug->set_active(true);
    for (LevelMode mode : kLevelModes) {
        if (!ModeSelection::is_set(mode)) continue;
        if (LevelModelBase* model = level_model(mode))
            objText->set_text(model->primaryObjective);
        else
            sw::log::warning(object().path() + " GameplayScript_Handler.ObjectiveDialoug: no " +
                             list_name(mode) + " level model; the objective text stays as it is");
    }
}

// The pedals go and come with the buttons: no driving during an intro or
// once a level has failed. They come back only where a machine is driven (a
// crane level has none).
void GameplayScript_Handler::hideButtons() {
    // The canvas is tested for null because a scene may have none, and awake calls this before
    // anything else is set up.
    for (auto& button : gpButtons) button->set_active(false);
    if (DrivingCanvas) DrivingCanvas->set_active(false);
}

void GameplayScript_Handler::showButtons() {
    // The buttons come back at once, while the canvas has two further conditions: play must have
    // started if a level model is active, and a vehicle must be current. Without an active level
    // model, as in free mode, only the vehicle counts.
    for (auto& button : gpButtons) button->set_active(true);
    // In a level the pedals wait for the objective's close.
    if (active_level_model() && !play_started()) return;
    if (DrivingCanvas && sw::VehicleController::current()) DrivingCanvas->set_active(true);
}

void GameplayScript_Handler::hide_skip_level() {
    // Only a button that was showing is marked as held. One the scene already keeps hidden is not
    // marked, so show_skip_level will not reveal it; a second call while held changes nothing.
    if (!SkipLevel || !SkipLevel->active_self()) return;
    SkipLevel->set_active(false);
    skip_level_held_ = true;
}

void GameplayScript_Handler::show_skip_level() {
    // Clearing the mark makes this act once per hide, so later calls cannot bring back a button
    // that something else has hidden since.
    if (!skip_level_held_) return;
    skip_level_held_ = false;
    if (SkipLevel) SkipLevel->set_active(true);
}

void GameplayScript_Handler::FreeMode() {
    // Asked for once: a later Free mode opens on its picker again.
    drive_pick_ = std::exchange(SelectionStoreHandler::drivePick, false) &&
                  ModeSelection::BuildingConstruction;
    // The exchange above stands before this test, and first in its own condition, so the request
    // is used up even in a level mode: drivePick true with the free-mode flag off gives a false
    // `drive_pick_` and leaves no request behind.
    if (!ModeSelection::BuildingConstruction) return;
    // Opens on the picker: the dummy machines and the free-mode UI show, while the drivable
    // machines, the driving canvas and Skip Level stay off until a machine is chosen.
    FreeModeCamera->set_active(true);
    AllDummyMachines->set_active(true);
    FreeMOdeUI->set_active(true);
    Pause->set_active(true);
    Taskbar->set_active(false);
    DrivingCanvas->set_active(false);
    FreeModeMachies->set_active(false);
    SkipLevel->set_active(false);
}

// ---- Registration ----------------------------------------------------------------

void GameplayScript_Handler::describe(sw::TypeBuilder<GameplayScript_Handler>& t) {
    using G = GameplayScript_Handler;
    // The strings are the names scene data uses, with their spelling as it stands; changing one
    // here cuts off the scenes that set that field, even if the member keeps its name.
    t.field("objDialoug", &G::objDialoug)
        .field("objText", &G::objText)
        .field("gpButtons", &G::gpButtons)
        .field("loadingScreen", &G::loadingScreen)
        .field("loadingScreenDisplayTime", &G::loadingScreenDisplayTime)
        .field("LoadingImage", &G::LoadingImage)
        .field("Isloading", &G::Isloading)
        .field("loading_Text", &G::loading_Text)
        .field("pauseScreen", &G::pauseScreen)
        .field("failedScreen", &G::failedScreen)
        .field("completeScreen", &G::completeScreen)
        .field("skipCutScene", &G::skipCutScene)
        .field("timerText", &G::timerText)
        .field("rewardedAd", &G::rewardedAd)
        .field("spinnerImage", &G::spinnerImage)
        .field("timeToBeAlotedAfterRewardedVideo", &G::timeToBeAlotedAfterRewardedVideo)
        .field("timeBar", &G::timeBar)
        .field("ScreenUi", &G::ScreenUi)
        .field("CompleteParticles", &G::CompleteParticles)
        .field("coinsEarned", &G::coinsEarned)
        .field("coinsTotalText", &G::coinsTotalText)
        .field("saveNotice", &G::saveNotice)
        .field("failedReasonText", &G::failedReasonText)
        .field("runTimeText", &G::runTimeText)
        .field("bestTimeText", &G::bestTimeText)
        .field("completeStars", &G::completeStars)
        .field("modeDoneText", &G::modeDoneText)
        .field("extraTimeLabel", &G::extraTimeLabel)
        .field("hud", &G::hud)
        .field("videoRewardButton", &G::videoRewardButton);
    // The selected and unlocked indices can be given in scene data, but start replaces them from
    // the store for each mode whose flag is set.
    t.field("Levels", &G::Levels)
        .field("RoadLevels", &G::RoadLevels)
        .field("HouseLevels", &G::HouseLevels)
        .field("Destructable", &G::Destructable)
        .field("selectedLevel", &G::selectedLevel)
        .field("unlockedLevel", &G::unlockedLevel)
        .field("selectedLevelRoad", &G::selectedLevelRoad)
        .field("unlockedLevelRoad", &G::unlockedLevelRoad)
        .field("selectedLevelHouse", &G::selectedLevelHouse)
        .field("unlockedLevelHouse", &G::unlockedLevelHouse)
        .field("selectedLevelDestructable", &G::selectedLevelDestructable)
        .field("unlockedLevelDestructable", &G::unlockedLevelDestructable)
        .field("currentLevelModel", &G::currentLevelModel)
        .field("currentLevelModelRoad", &G::currentLevelModelRoad)
        .field("currentLevelModelHouse", &G::currentLevelModelHouse)
        .field("currentLevelModelDest", &G::currentLevelModelDest)
        .field("Players", &G::Players)
        .field("PlayerSpawnParking", &G::PlayerSpawnParking)
        .field("PlayerSpawnRoad", &G::PlayerSpawnRoad)
        .field("TempLevelParking", &G::TempLevelParking)
        .field("TempLevelRoad", &G::TempLevelRoad)
        .field("TempLevelHouse", &G::TempLevelHouse)
        .field("TempLevelDest", &G::TempLevelDest)
        .field("LevelNo", &G::LevelNo);
    // If scene data sets `primaryObjectives` to true, ObjectiveDialoug takes the dialog as already
    // opened and does not show it.
    t.field("Env", &G::Env)
        .field("SkyBoxes", &G::SkyBoxes)
        .field("FadeScreen", &G::FadeScreen)
        .field("FreeModeCamera", &G::FreeModeCamera)
        .field("AllDummyMachines", &G::AllDummyMachines)
        .field("FreeMOdeUI", &G::FreeMOdeUI)
        .field("Pause", &G::Pause)
        .field("Taskbar", &G::Taskbar)
        .field("DrivingCanvas", &G::DrivingCanvas)
        .field("FreeModeMachies", &G::FreeModeMachies)
        .field("SkipLevel", &G::SkipLevel)
        .field("RollerMachine", &G::RollerMachine)
        .field("StoneLifterMachine", &G::StoneLifterMachine)
        .field("PickerMachine", &G::PickerMachine)
        .field("CementTruck", &G::CementTruck)
        .field("ForkiLifterMachine", &G::ForkiLifterMachine)
        .field("TelehandlerMAchine", &G::TelehandlerMAchine)
        .field("LoaderMachine", &G::LoaderMachine)
        .field("primaryObjectives", &G::primaryObjectives);
    // Operations that buttons and action lists can call by name. ObjectiveDialoug can be reached
    // this way as well as from the loading routine, which is why it guards itself against repeats.
    t.op("spawnLevel", &G::spawnLevel)
        .op("spawnLevelRoad", &G::spawnLevelRoad)
        .op("spawnLevelHouse", &G::spawnLevelHouse)
        .op("spawnLevelDesructable", &G::spawnLevelDesructable)
        .op("FreeMode", &G::FreeMode)
        .op("ObjectiveDialoug", &G::ObjectiveDialoug)
        .op("hideButtons", &G::hideButtons)
        .op("showButtons", &G::showButtons);
    // Some of these take an argument from the caller, such as a delay or a failure reason. The
    // video callbacks `reward` and `skipp` are not registered, so scene data cannot call them by
    // name.
    t.op("LevelCompleteEvent", &G::LevelCompleteEvent)
        .op("LevelFailedEvent", &G::LevelFailedEvent)
        .op("levelFail_CompleteStatusEvent", &G::levelFail_CompleteStatusEvent)
        .op("LevelFailedBecause", &G::LevelFailedBecause)
        .op("levelCompleteDialoug", &G::levelCompleteDialoug)
        .op("levelFailedDialoug", &G::levelFailedDialoug)
        .op("LevelCompleteTemp", &G::LevelCompleteTemp)
        .op("next", &G::next)
        .op("restartGame", &G::restartGame)
        .op("home", &G::home)
        .op("RewardTwoX", &G::RewardTwoX)
        .op("skipLevelReward", &G::skipLevelReward);
    t.op("pauseGameDialoug", &G::pauseGameDialoug)
        .op("resumeGameplay", &G::resumeGameplay)
        .op("skipButtonPressed", &G::skipButtonPressed)
        .op("displayTimerScript", &G::displayTimerScript)
        .op("VideoRewarded", &G::VideoRewarded)
        .op("ExtraTimeVideo", &G::ExtraTimeVideo)
        .op("declineExtraTime", &G::declineExtraTime)
        .op("playButtonSound", &G::playButtonSound);
    // `RoadConstruction` here is the controller's own method that places the player, not the mode
    // flag of the same name in ModeSelection.
    t.op("Roller", &G::Roller)
        .op("StoneLifter", &G::StoneLifter)
        .op("Picker", &G::Picker)
        .op("Cement", &G::Cement)
        .op("ForkLifter", &G::ForkLifter)
        .op("Telehandler", &G::Telehandler)
        .op("Loader", &G::Loader)
        .op("fadeScreen", &G::fadeScreen)
        .op("pickMachine", &G::pickMachine)
        .op("ParkingLevels", &G::ParkingLevels)
        .op("RoadConstruction", &G::RoadConstruction)
        .op("resetButtonPressed", &G::resetButtonPressed);
}

}  // namespace sw::game
