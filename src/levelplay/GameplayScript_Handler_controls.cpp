// The small controls around play (pause, back key, skip cutscene, the
// countdown and its extra time), the free-mode machine pickers and the
// player placement operations.
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "frontend/ModeSelection.hpp"
#include "frontend/SelectionStoreHandler.hpp"
#include "frontend/SoundManager.hpp"
#include "levelplay/GameplayScript_Handler.hpp"
#include "platform/core/input.hpp"
#include "platform/core/log.hpp"
#include "platform/core/world.hpp"
#include "platform/physics/follow_camera.hpp"
#include "platform/physics/vehicle_controller.hpp"
#include "platform/render/scene_render.hpp"
#include "platform/services/ads.hpp"
#include "platform/store/settings_store.hpp"
#include "progress/Machines.hpp"

namespace sw::game {

namespace {
using G = GameplayScript_Handler;
// By store index: each machine's picker and its drivable object.
constexpr std::array<void (G::*)(), kMachineCount> kPickers{
    &G::Roller,     &G::StoneLifter, &G::Picker, &G::Cement,
    &G::ForkLifter, &G::Telehandler, &G::Loader};
// Must keep the same order as kPickers: one store index serves both arrays, so 3 gives G::Cement
// and CementTruck. Reordering one array alone would show one machine and place another.
constexpr std::array<sw::Ref<sw::SceneObject> G::*, kMachineCount> kMachineObjects{
    &G::RollerMachine,      &G::StoneLifterMachine, &G::PickerMachine, &G::CementTruck,
    &G::ForkiLifterMachine, &G::TelehandlerMAchine, &G::LoaderMachine};
}  // namespace

// Walks the tree depth first and switches off only buttons that are interactable now. A button
// something else had already disabled stays out of the list, so give_back() cannot enable it by
// mistake.
void GameplayScript_Handler::hold_buttons(sw::SceneObject& root,
                                          std::vector<sw::Ref<sw::Button>>& held) {
    if (auto* b = root.get_component<sw::Button>(); b && b->interactable) {
        b->set_interactable(false);
        held.emplace_back(b);
    }
    // Children are visited whether or not their parent carries a button, and their finds are
    // appended to the same list.
    for (const auto& c : root.children()) hold_buttons(*c, held);
}

// Undoes hold_buttons(). A reference may have gone empty since the hold, when its button was
// destroyed, so each one is tested before use.
void GameplayScript_Handler::give_back(std::vector<sw::Ref<sw::Button>>& held) {
    for (auto& b : held)
        if (b) b->set_interactable(true);
    // The list must end empty: lock_result_buttons() takes a list with entries as a lock still in
    // force.
    held.clear();
}

// ---- Play and the clock ------------------------------------------------------------

bool GameplayScript_Handler::play_started() const {
    // The close button hides the dialog before late_update notes it.
    return objective_closed_ || (primaryObjectives && !(objDialoug && objDialoug->active_self()));
}

// Asks active_in_hierarchy() where play_started() asks active_self(). A dialog switched on under a
// hidden parent is therefore not open here, yet it still keeps play from starting.
bool GameplayScript_Handler::objective_open() const {
    return outcome_ == Outcome::open && objDialoug && objDialoug->active_in_hierarchy();
}

// Read from the panel itself, with no flag of its own. Whoever shows or hides rewardedAd changes
// the answer at once and has to call hold_hud() and hold_driving() to act on it in the same frame.
bool GameplayScript_Handler::offer_up() const {
    return outcome_ == Outcome::open && rewardedAd && rewardedAd->active_in_hierarchy();
}

// Null means the countdown may run; otherwise the text is the first reason that applies, in the
// order tested. The texts are literals, so the caller frees nothing.
const char* GameplayScript_Handler::countdown_hold() const {
    if (outcome_ != Outcome::open) return "the level is decided";
    // Free mode and a level without its model have no countdown to hold.
    if (active_level_model() && !play_started()) return "play has not started";
    if (paused()) return "paused";
    if (offer_up()) return "the time-out offer is up";
    if (sw::ads().advert_up()) return "an advert is up";
    return nullptr;
}

// Runs each late_update() but takes effect once. After that objective_closed_ alone makes
// play_started() true, so showing the dialog again neither stops play nor restarts the run's
// clock.
void GameplayScript_Handler::note_objective_closed() {
    if (objective_closed_ || outcome_ != Outcome::open || !primaryObjectives || !play_started())
        return;
    objective_closed_ = true;
    // The run is timed from here: reading the objective is not the
    // player's time.
    play_started_ = sw::clock_of(*this).game_time;
}

// Keeps the driving canvas off before play and during the offer. canvas_held_ records that this
// method hid it, so a canvas hidden by something else is not brought back here.
void GameplayScript_Handler::hold_driving() {
    const bool hold =
        outcome_ == Outcome::open && ((active_level_model() && !play_started()) || offer_up());
    if (hold) {
        // Tested on each call of a hold, so a canvas that other code switches on meanwhile is
        // hidden again by the next call.
        if (DrivingCanvas && DrivingCanvas->active_self()) {
            DrivingCanvas->set_active(false);
            canvas_held_ = true;
        }
        return;
    }
    if (!canvas_held_) return;
    // The claim is dropped before the checks below, so the release is tried once. With the level
    // decided or no current vehicle the canvas stays off, and later frames leave it alone.
    canvas_held_ = false;
    // A decided level keeps its pedals off.
    if (outcome_ == Outcome::open && DrivingCanvas && sw::VehicleController::current())
        DrivingCanvas->set_active(true);
}

// Acts only when offer_up() has changed since the last call, which makes it cheap to call every
// frame and harmless to call twice in a row.
void GameplayScript_Handler::hold_hud() {
    const bool hold = offer_up();
    if (hold == hud_held_) return;
    hud_held_ = hold;
    if (!hold) {
        give_back(held_hud_);
        return;
    }
    // The buttons go into held_hud_, apart from locked_result_, so ending the offer and ending the
    // result screen's tap lock cannot release each other's buttons.
    if (hud) hold_buttons(*hud, held_hud_);
}

// Gives the one figure that both the label and the grant use. Zero, negative, NaN and infinite
// settings fall back to kDefaultExtraSeconds.
float GameplayScript_Handler::extra_seconds() const {
    // The finite test is needed for infinity, which would pass the comparison with zero; added to
    // the timer it would leave a countdown that never ends.
    if (std::isfinite(timeToBeAlotedAfterRewardedVideo) && timeToBeAlotedAfterRewardedVideo > 0.0f)
        return timeToBeAlotedAfterRewardedVideo;
    return kDefaultExtraSeconds;
}

void GameplayScript_Handler::show_extra_time_label() {
    if (!extraTimeLabel) return;
    // Only the label is rounded, halves going up. A setting of 12.5 reads "+13 s Video", while
    // VideoRewarded() adds 12.5.
    const long seconds = std::lround(extra_seconds());
    extraTimeLabel->set_text("+" + std::to_string(seconds) + " s Video");
}

// Returns true when the offer has been put up and the level goes on, false when the time-out is
// handed on as a failure. The first call makes the offer; once offered_ is set, a further time-out
// goes to LevelFailedBecause().
bool GameplayScript_Handler::offer_extra_time() {
    const std::string where = object().path() + " GameplayScript_Handler: ";
    if (offered_) {
        sw::log::info(where + "out of time again; no second offer");
        LevelFailedBecause(TimerScript::kOutOfTime);
        return false;
    }
    offered_ = true;
    // The two differ only when the fallback was taken. NaN is reported as well, since it equals
    // nothing.
    if (extra_seconds() != timeToBeAlotedAfterRewardedVideo)
        sw::log::warning(where + "timeToBeAlotedAfterRewardedVideo " +
                         std::to_string(timeToBeAlotedAfterRewardedVideo) +
                         " is not usable; the offer gives " +
                         std::to_string(std::lround(kDefaultExtraSeconds)) + " s");
    show_extra_time_label();
    // Shown before the two holds below: both ask offer_up(), which looks at this panel, and would
    // find nothing to hold if they ran first.
    rewardedAd->set_active(true);
    // Held from this frame on, whatever runs after the watch.
    hold_driving();
    hold_hud();
    return true;
}

// Turns the offer down and fails the level. A second tap finds the panel gone and stops at the
// first check, so the failure is carried out once.
void GameplayScript_Handler::declineExtraTime() {
    if (!offer_up()) {
        sw::log::info(object().path() +
                      " GameplayScript_Handler.declineExtraTime: no offer is up; ignored");
        return;
    }
    SoundManager::click();
    rewardedAd->set_active(false);
    // Written directly, since this path does not go through LevelFailedBecause(). It has to be set
    // before levelFailedDialoug() puts the reason on the screen.
    fail_reason_ = TimerScript::kOutOfTime;
    if (!settle(Outcome::failed, "declineExtraTime")) return;
    hideButtons();
    hold_hud();
    // Must come after settle(). With the outcome already failed it only drops its claim on the
    // canvas; called while the level was still open, with the panel hidden, it could switch the
    // pedals back on.
    hold_driving();
    // The player said no: the failed screen comes now, not after the pause a
    // trigger's failure gets.
    levelFailedDialoug();
}

// ---- Pause, back key, click ------------------------------------------------------

const char* GameplayScript_Handler::pause_refused() const {
    // Shared by the pause button and pauseForBackground(), so both refuse on the same grounds.
    // Null means pausing is allowed.
    if (outcome_ != Outcome::open) return "the level is over";
    if (objective_open()) return "the objective is up";
    return nullptr;
}

// Pausing consists of showing pauseScreen: paused() reads that screen, and countdown_hold() stops
// the countdown on it.
void GameplayScript_Handler::pauseGameDialoug() {
    if (const char* why = pause_refused()) {
        sw::log::info(object().path() + " GameplayScript_Handler.pauseGameDialoug: not paused, " +
                      why);
        return;
    }
    SoundManager::click();
    pauseScreen->set_active(true);
}

void GameplayScript_Handler::resumeGameplay() {
    SoundManager::click();
    pauseScreen->set_active(false);
    sw::set_time_scale(1.0f);
    // Asked for after the pause screen is gone. While the advert is up, advert_up() takes over
    // holding the countdown and keeps the back key away from the game.
    sw::ads().show_interstitial();
}

// The objective is noted first, so the run's clock starts in the frame the dialog is found closed.
// All three steps stand before the key check because they must run every frame, adverts included.
void GameplayScript_Handler::late_update() {
    note_objective_closed();
    hold_driving();
    hold_hud();
    // An advert on screen has the player's attention; back is not for the game.
    if (sw::ads().advert_up() || !sw::input().key_pressed("Escape")) return;
    back();
}

// While the level is open, back switches the pause screen on and off, and does nothing over the
// objective. Once it is decided, back only leads home, and only from a visible result screen.
void GameplayScript_Handler::back() {
    if (outcome_ != Outcome::open) {
        // On its way out already, or its screen not up yet: nothing.
        if (loadingScreen && loadingScreen->active_in_hierarchy()) return;
        const bool result_up = (completeScreen && completeScreen->active_in_hierarchy()) ||
                               (failedScreen && failedScreen->active_in_hierarchy());
        if (result_up) home();
        return;
    }
    // Back on the pause screen does what its Resume does.
    if (paused())
        resumeGameplay();
    else if (!objective_open())
        pauseGameDialoug();
}

// True means this very call put the pause screen up. An already paused game gives false, so a
// caller can tell its own pause from the player's.
bool GameplayScript_Handler::pauseForBackground() {
    // Over the objective the clock holds anyway; nothing to pause.
    const char* why = pause_refused();
    // Asked only when pause_refused() found nothing. Loading is tested before paused, so with both
    // screens up the log says "loading".
    if (!why)
        why = loadingScreen && loadingScreen->active_in_hierarchy() ? "loading"
              : paused()                                            ? "already paused"
                                                                    : nullptr;
    const std::string where = object().path() + " GameplayScript_Handler: ";
    if (why) {
        sw::log::info(where + "app in the background, not paused: " + why);
        return false;
    }
    // The pause button's screen, without its click: nobody is there to hear it.
    pauseScreen->set_active(true);
    sw::log::info(where + "paused, the app is in the background");
    return true;
}

// The screen is the state, so there is no flag to keep in step. Without a pauseScreen the game
// counts as not paused.
bool GameplayScript_Handler::paused() const {
    return pauseScreen && pauseScreen->active_in_hierarchy();
}

void GameplayScript_Handler::playButtonSound() {
    SoundManager::click();
}

// ---- Cutscene and countdown --------------------------------------------------------

void GameplayScript_Handler::skipButtonPressed() {
    SoundManager::click();
    // Raises the flag on the model of every mode that has one, not just the active mode, so it
    // does not depend on the ModeSelection flags.
    for (LevelMode mode : kLevelModes)
        if (LevelModelBase* model = level_model(mode)) model->skipCutScene = true;
}

void GameplayScript_Handler::displayTimerScript() {
    for (LevelMode mode : kLevelModes) {
        if (!ModeSelection::is_set(mode)) continue;
        LevelModelBase* model = level_model(mode);
        // A model with isTimeOn set must have its timerScript, which is used here without a test.
        // An untimed model's timer object is left as it is.
        if (model && model->isTimeOn) model->timerScript->object().set_active(true);
    }
}

// The first set mode in kLevelModes order decides. If that mode has no model the result is null,
// even if a later mode is set too. With no mode set, as in free play, it is null as well.
LevelModelBase* GameplayScript_Handler::active_level_model() const {
    for (LevelMode mode : kLevelModes)
        if (ModeSelection::is_set(mode)) return level_model(mode);
    return nullptr;
}

void GameplayScript_Handler::VideoRewarded() {
    // Every timed mode shows the offer, so the grant extends whichever
    // mode's countdown is running, not only parking's.
    if (outcome_ != Outcome::open) {
        sw::log::info(object().path() +
                      " GameplayScript_Handler.VideoRewarded: the level is over; no time to add");
        return;
    }
    LevelModelBase* model = active_level_model();
    if (!model) {
        sw::log::warning(object().path() +
                         " GameplayScript_Handler.VideoRewarded: no level model; no time to add");
        return;
    }
    TimerScript& timer = *model->timerScript;
    // Added to what is left, not put in its place: with 2 seconds remaining and a grant of 30, the
    // countdown goes on from 32.
    timer.time += extra_seconds();
    // Both stop flags are lowered before the routine starts. ExtraTimeVideo() raised stopSpinner
    // for the length of the video.
    timer.stopTimer = false;
    timer.stopSpinner = false;
    start_routine(timer.StartCoundownTimer(), "StartCoundownTimer");
    // Hidden before the calls at the end, which ask offer_up() and would otherwise keep the HUD
    // and the pedals held.
    rewardedAd->set_active(false);
    spinnerImage->set_fill_amount(0.0f);
    // The HUD and the pedals come back with the time.
    hold_hud();
    hold_driving();
}

void GameplayScript_Handler::ExtraTimeVideo() {
    LevelModelBase* model = active_level_model();
    sw::Ref<TimerScript> timer = model ? model->timerScript.get() : nullptr;
    // The offer's grace time must not run out while its video plays. The callback lowers the flag
    // again if the video was not watched, and VideoRewarded() does so when it grants the time.
    if (timer) timer->stopSpinner = true;
    // The video can outlast the scene. The callback holds references it can test, where a plain
    // this pointer could dangle.
    sw::Ref<GameplayScript_Handler> self(this);
    sw::ads().show_rewarded([self, timer](bool watched) {
        if (!self) return;
        if (watched) {
            self->VideoRewarded();
            return;
        }
        sw::log::info("Video Unavailable");
        if (timer) timer->stopSpinner = false;  // the grace time runs on
    });
}

// ---- Free-mode pickers -------------------------------------------------------------

void GameplayScript_Handler::fadeScreen() {
    FadeScreen->play();
}

// Every picker ends by showing the gameplay buttons (camera, horn, reset).
void GameplayScript_Handler::Roller() {
    // The seven pickers share one result: the machine on, FreeModeCamera and FreeMOdeUI off,
    // showButtons() last. The order of the earlier steps varies, and StoneLifter() is the one that
    // plays no fade.
    FreeModeCamera->set_active(false);
    RollerMachine->set_active(true);
    fadeScreen();
    FreeMOdeUI->set_active(false);
    showButtons();
}

void GameplayScript_Handler::StoneLifter() {
    FreeMOdeUI->set_active(false);
    StoneLifterMachine->set_active(true);
    FreeModeCamera->set_active(false);
    showButtons();
}

void GameplayScript_Handler::Picker() {
    PickerMachine->set_active(true);
    FreeMOdeUI->set_active(false);
    FreeModeCamera->set_active(false);
    fadeScreen();
    showButtons();
}

void GameplayScript_Handler::Cement() {
    CementTruck->set_active(true);
    FreeMOdeUI->set_active(false);
    FreeModeCamera->set_active(false);
    fadeScreen();
    showButtons();
}

void GameplayScript_Handler::ForkLifter() {
    ForkiLifterMachine->set_active(true);
    FreeMOdeUI->set_active(false);
    FreeModeCamera->set_active(false);
    fadeScreen();
    showButtons();
}

void GameplayScript_Handler::Telehandler() {
    TelehandlerMAchine->set_active(true);
    FreeMOdeUI->set_active(false);
    FreeModeCamera->set_active(false);
    fadeScreen();
    showButtons();
}

void GameplayScript_Handler::Loader() {
    FreeMOdeUI->set_active(false);
    FreeModeCamera->set_active(false);
    LoaderMachine->set_active(true);
    fadeScreen();
    showButtons();
}

void GameplayScript_Handler::pickMachine(int machine) {
    auto pick = sw::at(kPickers, machine, "pickMachine: machine");
    if (machine_owned(machine)) {
        (this->*pick)();
        return;
    }
    // A static member, so the choice outlives this handler when home() leaves the scene. It has to
    // be set before that call.
    SelectionStoreHandler::openOnMachine = machine;
    home();
}

// The index from store_pick() goes into the table unchecked, so it must lie between 0 and
// kMachineCount - 1. pickMachine() takes its index from outside and goes through sw::at instead.
void GameplayScript_Handler::pick_from_store() {
    (this->*kPickers[static_cast<std::size_t>(
                store_pick(object().path() + " GameplayScript_Handler"))])();
}

// Unchecked as well: the index must be in range and the machine's reference set, because the
// result is a plain reference.
sw::SceneObject& GameplayScript_Handler::machine_object(int machine) {
    return *(this->*kMachineObjects[static_cast<std::size_t>(machine)]);
}

// Only in BuildingConstruction is the machine put back on the spot; in other modes reset means
// loading the level again.
void GameplayScript_Handler::resetButtonPressed() {
    if (!ModeSelection::BuildingConstruction) {
        restartGame();
        return;
    }
    // Played here and not at the top, because restartGame() plays its own click and the other
    // branch would sound twice.
    SoundManager::click();
    sw::VehicleController* machine = sw::VehicleController::current();
    if (!machine) {
        sw::log::warning(object().path() +
                         " GameplayScript_Handler.resetButtonPressed: no machine is driven");
        return;
    }
    machine->reset();
    // The camera jumps with it instead of flying back across the site.
    if (sw::Camera* camera = sw::main_camera())
        if (auto* follow = camera->object().get_component<sw::FollowCamera>()) follow->snap();
}

// ---- Player placement ----------------------------------------------------------------

void GameplayScript_Handler::place_player(sw::SceneObject& player, sw::SceneObject& spawn) {
    // Copies the pose once and leaves the scale alone. The player is not attached, so moving the
    // spawn point later has no effect on it.
    player.transform().set_position(spawn.transform().position());
    player.transform().set_rotation(spawn.transform().rotation());
}

void GameplayScript_Handler::ParkingLevels() {
    if (!ModeSelection::ParkingMoode) return;
    // The stored level counts from 0 and the log line from 1, so a stored 4 is logged as "Level5".
    // A value outside 0 to 9 places nothing.
    const int index = sw::settings().get_int(kSelectedLevel, 0);
    if (index < 0 || index > 9) return;
    const std::string line = "Level" + std::to_string(index + 1);
    // Just the moment of logging differs: level 0 writes its line after the placing, the others
    // before it.
    if (index != 0) sw::log::info(line);
    sw::SceneObject& spawn = *sw::at(PlayerSpawnParking, index, "PlayerSpawnParking");
    sw::SceneObject& pickup = *sw::at(Players, 0, "Players");
    if (currentLevelModel && currentLevelModel->storeMachine) {
        // Placed before it is shown, so its Reset home is the spawn point;
        // shown after the pickup goes, so it is the machine driven.
        sw::SceneObject& machine =
            machine_object(store_pick(object().path() + " GameplayScript_Handler.ParkingLevels"));
        pickup.set_active(false);
        place_player(machine, spawn);
        machine.set_active(true);
    } else {
        place_player(pickup, spawn);
    }
    if (index == 0) sw::log::info(line);
}

// Makes no mode check of its own, unlike ParkingLevels(), so a call moves the player in whatever
// mode is set.
void GameplayScript_Handler::RoadConstruction() {
    int index = sw::settings().get_int(kSelectedLevelRoad, 0);
    if (index < 0 || index > 9) return;
    // Road levels 5 to 9 share the last spawn point.
    if (index >= 5) index = 9;
    // Level 3 uses spawn 3, while level 7 was moved to 9 above, so PlayerSpawnRoad is read up to
    // index 9.
    place_player(*sw::at(Players, 0, "Players"),
                 *sw::at(PlayerSpawnRoad, index, "PlayerSpawnRoad"));
}

}  // namespace sw::game
