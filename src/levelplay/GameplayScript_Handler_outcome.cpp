// How a level ends: the complete and failed screens with what they store and
// pay, the buttons on them, and their two rewarded videos.
#include <algorithm>
#include <string>

#include "frontend/MainMenu_Manager.hpp"
#include "frontend/ModeSelection.hpp"
#include "frontend/SceneLoading.hpp"
#include "frontend/SoundManager.hpp"
#include "levelplay/GameplayScript_Handler.hpp"
#include "platform/core/log.hpp"
#include "platform/core/world.hpp"
#include "platform/services/ads.hpp"
#include "platform/store/settings_store.hpp"
#include "progress/LevelRecord.hpp"
#include "progress/SkippedLevels.hpp"
#include "progress/StoreScriptHandler.hpp"

namespace sw::game {

namespace {

struct ModeTexts {
    const char* complete;
    const char* next;
};

// The switch has no default, so a compiler can warn when a new LevelMode is not handled.
// Destructable leaves by break and takes the return at the end, which also keeps every path
// returning a value.
ModeTexts mode_texts(LevelMode mode) {
    switch (mode) {
        case LevelMode::parking:
            return {"ParkingComplete", "ParkingNext"};
        case LevelMode::road:
            return {"RoadComplete", "RoadNext"};
        case LevelMode::house:
            return {"HouseComplete", "HouseNext"};
        case LevelMode::destructable:
            break;
    }
    return {"DestComplete", "DestNext"};
}

// Meant for a decided level: an open one would read as "failed". settle() calls it only after
// ruling that out.
const char* outcome_name(GameplayScript_Handler::Outcome o) {
    return o == GameplayScript_Handler::Outcome::complete ? "complete" : "failed";
}

// Scene indices as leave_to() hands them to load_scene_async(); they must match the order in which
// the game's scenes are registered.
constexpr int kMainMenuScene = 1;
constexpr int kLevelSelectionScene = 3;

int stored_coins() {
    return sw::settings().get_int(kTotalCoinsEarned, 0);
}

}  // namespace

// ---- One outcome ------------------------------------------------------------------

bool GameplayScript_Handler::settle(Outcome wanted, const char* entry) {
    // Asking for the outcome already reached is accepted. The timed events settle first and their
    // dialogs settle again after the wait, so this has to return true, and without moving
    // play_ended_.
    if (outcome_ == wanted) return true;
    // The first outcome wins. A failure triggered while the complete screen is still waiting to
    // appear is logged and dropped.
    if (outcome_ != Outcome::open) {
        sw::log::info(object().path() + " GameplayScript_Handler." + entry + ": the level is " +
                      outcome_name(outcome_) + " already; ignored");
        return false;
    }
    // Nothing is played yet while the objective is up: no failure then.
    if (wanted == Outcome::failed && objective_open()) {
        sw::log::info(object().path() + " GameplayScript_Handler." + entry +
                      ": the objective is up; no failure before play");
        return false;
    }
    outcome_ = wanted;
    // Taken at the moment of decision, not when the screen appears, so the pause before the screen
    // does not count towards the player's time.
    play_ended_ = sw::clock_of(*this).game_time;
    // The countdown ends with the level: no time-out behind the screens.
    if (LevelModelBase* model = active_level_model(); model && model->timerScript) {
        model->timerScript->stopTimer = true;
        model->timerScript->stopSpinner = true;
    }
    if (rewardedAd) rewardedAd->set_active(false);
    // The objective is done with; it must not show through the screens.
    if (objDialoug) objDialoug->set_active(false);
    return true;
}

// Measures from the closing of the objective to the end of play, or to now while play_ended_ is
// still negative. Closed at 12.0 and decided at 95.5 gives 83.5 seconds; a negative difference
// becomes 0.
float GameplayScript_Handler::run_time() const {
    const double end = play_ended_ >= 0.0 ? play_ended_ : sw::clock_of(*this).game_time;
    return static_cast<float>(std::max(0.0, end - play_started_));
}

// ---- Timed entry points -----------------------------------------------------------

void GameplayScript_Handler::LevelCompleteEvent(float delay) {
    // The level is decided at once and only its screen waits for the delay, so nothing that
    // happens in between can turn the result round.
    if (!settle(Outcome::complete, "LevelCompleteEvent")) return;
    start_routine(TimeDelay(delay), "TimeDelay");
}

void GameplayScript_Handler::LevelFailedEvent(float delay) {
    if (!settle(Outcome::failed, "LevelFailedEvent")) return;
    start_routine(TimeDelayFailed(delay), "TimeDelayFailed");
}

void GameplayScript_Handler::levelFail_CompleteStatusEvent(bool temp) {
    // True asks for complete, false for failed. If settle() refuses, no routine is started and the
    // buttons stay.
    if (!settle(temp ? Outcome::complete : Outcome::failed, "levelFail_CompleteStatusEvent"))
        return;
    start_routine(levelFail_CompleteStatus(temp), "levelFail_CompleteStatus");
}

void GameplayScript_Handler::LevelFailedBecause(const std::string& reason) {
    // The same two conditions under which settle() would accept a new failure. Without them a
    // refused or repeated failure could replace the reason the level really ended with.
    if (outcome_ == Outcome::open && !objective_open()) fail_reason_ = reason;
    levelFail_CompleteStatusEvent(false);
}

sw::Routine GameplayScript_Handler::TimeDelay(float delay) {
    co_await sw::wait_seconds(delay);
    levelCompleteDialoug();
}

sw::Routine GameplayScript_Handler::TimeDelayFailed(float delay) {
    co_await sw::wait_seconds(delay);
    levelFailedDialoug();
}

sw::Routine GameplayScript_Handler::levelFail_CompleteStatus(bool temp) {
    // Before the wait, so the controls go as soon as the level is decided, 2 seconds ahead of the
    // screen.
    hideButtons();
    co_await sw::wait_seconds(2.0);
    if (temp)
        levelCompleteDialoug();
    else
        levelFailedDialoug();
}

// ---- Dialogs --------------------------------------------------------------------

void GameplayScript_Handler::unlock_and_pay(LevelMode mode) {
    // Opens no batch itself. Callers wrap it in one so the unlock and the coins are stored
    // together.
    const LevelModeKeys& keys = level_mode_keys(mode);
    auto& store = sw::settings();
    const int selected = store.get_int(keys.selected, 0);
    const int unlocked = store.get_int(keys.unlocked, 0);
    // Index of the last level, counting from 0. An empty list gives -1, and then nothing is
    // unlocked.
    const int last = static_cast<int>(level_list(mode).size()) - 1;
    // Only beating the newest open level opens another. With ten levels, selected 3 and unlocked 3
    // move unlocked to 4; replaying level 1 changes nothing, and at 9 there is no next level.
    if (selected == unlocked && unlocked < last) {
        store.set_int(keys.unlocked, unlocked + 1);
        // The field in memory follows the store, read back so that both hold the same number.
        unlocked_field(mode) = store.get_int(keys.unlocked, 0);
    }
    // Without a wallet the unlock above still stands and no level reward is paid.
    if (auto* wallet = StoreScriptHandler::storeScript.get()) {
        const int reward = wallet->getRewardOfLevel(selected_field(mode));
        wallet->setTotalEarnedCoins(coin_sum(wallet->getTotalEarnedCoins(), reward));
    }
}

// Works out stars and best time for the level just played and fills in the complete screen. It
// relies on settle() having set play_ended_; before that, run_time() would still be growing.
void GameplayScript_Handler::record_run(LevelMode mode) {
    const int level = selected_field(mode);
    LevelModelBase* model = level_model(mode);
    // A mode without a model is still recorded, with default star times.
    const StarTimes times =
        model ? star_times_from(model->starTimes, model->object().path()) : StarTimes{};
    const LevelResult r = record_completion(mode, level, run_time(), times);
    sw::log::info("level record: " + best_time_key(mode, level) + " " + format_run_time(r.time) +
                  " earns " + std::to_string(r.stars) + " stars" +
                  (r.new_best ? ", a new best" : ""));
    if (runTimeText) runTimeText->set_text("Time " + format_run_time(r.time));
    if (bestTimeText)
        bestTimeText->set_text(r.new_best ? "New best!" : "Best " + format_run_time(r.best));
    if (completeStars) show_stars(*completeStars, r.stars);
    // With ten levels this is true from index 9 on; a level number beyond the list counts as the
    // last too.
    const bool last = level >= static_cast<int>(level_list(mode).size()) - 1;
    if (modeDoneText) {
        // Set both ways, so a message left visible in the scene is hidden when this is not the
        // last level.
        modeDoneText->object().set_active(last);
        if (last)
            modeDoneText->set_text("All " + std::string(level_mode_name(mode)) + " levels done!");
    }
}

void GameplayScript_Handler::show_coins_earned(int paid) {
    // Adds up over one result: 300 for the level and a later 100 for the video make the counter
    // run to 400. The total beside it is read fresh from the store.
    coins_earned_ = coin_sum(coins_earned_, paid);
    if (coinsEarned) coinsEarned->count_up_to(static_cast<float>(coins_earned_));
    if (coinsTotalText) coinsTotalText->set_text("Total: " + std::to_string(stored_coins()));
}

// Has to run after the payment batch has closed, since last_batch_undone() tells how that batch
// ended. An undone batch takes precedence over the general notice that progress is not saved.
void GameplayScript_Handler::show_if_payment_lost() {
    sw::SceneObject* pill = saveNotice.get();
    if (!pill) return;
    const char* why = sw::settings().last_batch_undone() ? "Could not save this level's coins"
                                                         : progress_not_saved_text();
    // With no reason to show, the pill is switched off, which also clears a notice from an earlier
    // call.
    pill->set_active(why != nullptr);
    if (!why) return;
    if (sw::SceneObject* label = pill->find_child("Label"))
        if (auto* text = label->get_component<sw::Text>()) text->set_text(why);
}

void GameplayScript_Handler::levelCompleteDialoug() {
    if (!settle(Outcome::complete, "levelCompleteDialoug")) return;
    // Read before anything is paid, so the difference afterwards covers bonus and reward together:
    // 1000 before and 1350 after shows 350 earned.
    const int before = stored_coins();
    completeScreen->set_active(true);
    CompleteParticles->set_active(true);
    {
        // Bonus, unlock and reward are saved together or not at all.
        sw::SettingsStore::Batch payment(sw::settings());
        // The bonus touches only the store, so it is paid also when the scene
        // was opened without a main menu ever shown.
        MainMenu_Manager::LevelReward();
        // Logged in every mode ahead of the mode's own line, so in parking the same text appears
        // twice.
        sw::log::info("ParkingComplete");
        for (LevelMode mode : kLevelModes) {
            if (!ModeSelection::is_set(mode)) continue;
            sw::log::info(mode_texts(mode).complete);
            unlock_and_pay(mode);
            record_run(mode);
        }
    }
    // The batch ended with the block above, so this reads the settled amount. The cast widens
    // before negating, because the lowest int has no positive counterpart.
    show_coins_earned(coin_sum(stored_coins(), -static_cast<long long>(before)));
    show_if_payment_lost();
}

void GameplayScript_Handler::levelFailedDialoug() {
    if (!settle(Outcome::failed, "levelFailedDialoug")) return;
    failedScreen->set_active(true);
    // Comes after the screen is shown. For kResultTapLock seconds its buttons ignore taps, so one
    // aimed at the controls cannot leave the failed screen by accident.
    lock_result_buttons(*failedScreen);
    if (failedReasonText)
        failedReasonText->set_text(fail_reason_.empty() ? "The job is not done." : fail_reason_);
}

// A shorter way to finish that always unlocks and pays by the parking keys. It pays no
// LevelReward() bonus and starts no particles.
void GameplayScript_Handler::LevelCompleteTemp() {
    if (!settle(Outcome::complete, "LevelCompleteTemp")) return;
    const int before = stored_coins();
    completeScreen->set_active(true);
    sw::log::info("ParkingComplete");
    {
        sw::SettingsStore::Batch payment(sw::settings());
        unlock_and_pay(LevelMode::parking);
        // A record belongs to the level played: none outside parking.
        if (ModeSelection::ParkingMoode) record_run(LevelMode::parking);
    }
    show_coins_earned(coin_sum(stored_coins(), -static_cast<long long>(before)));
    show_if_payment_lost();
}

// ---- Buttons ----------------------------------------------------------------------

void GameplayScript_Handler::next() {
    for (LevelMode mode : kLevelModes) {
        if (!ModeSelection::is_set(mode)) continue;
        sw::log::info(mode_texts(mode).next);
        SoundManager::click();
        sw::set_time_scale(1.0f);
        const LevelModeKeys& keys = level_mode_keys(mode);
        const int selected = sw::settings().get_int(keys.selected, 0);
        if (selected < static_cast<int>(level_list(mode).size()) - 1) {
            // Stored before the scene is loaded again, because the new scene picks its level from
            // this key. In a list of ten, 4 becomes 5, while 9 goes to the level selection
            // instead.
            sw::settings().set_int(keys.selected, selected + 1);
            sw::World& world = *sw::World::current();
            world.load_scene(world.active_scene_name());
        } else {
            // The mode is done: its grid shows every level with its stars.
            leave_to(kLevelSelectionScene);
        }
    }
    sw::ads().show_interstitial(ad_moment());
}

void GameplayScript_Handler::restartGame() {
    SoundManager::click();
    // Besides covering the load, the active panel tells pauseForBackground() not to pause and
    // stops back() on a decided level from leaving a second time.
    loadingScreen->set_active(true);
    sw::set_time_scale(1.0f);
    // Loads the active scene again without touching the selected level, so the same level comes
    // back.
    start_routine(load_scene_with_panel(sw::World::current()->active_scene_index(), loadingScreen,
                                        LoadingImage, loading_Text),
                  "LoadScene");
    sw::ads().show_interstitial(ad_moment());
}

void GameplayScript_Handler::home() {
    leave_to(kMainMenuScene);
}

void GameplayScript_Handler::leave_to(int scene) {
    SoundManager::click();
    loadingScreen->set_active(true);
    // The time scale belongs to the engine, not to this handler, so a scale changed during play is
    // put back before the next scene starts.
    sw::set_time_scale(1.0f);
    sw::World::current()->load_scene_async(scene);
    sw::ads().show_interstitial(ad_moment());
}

// ---- Rewarded videos ----------------------------------------------------------------

void GameplayScript_Handler::RewardTwoX() {
    // One video reward per result: a second tap while its video is up, or
    // after it paid, asks for nothing.
    if (video_reward_ != VideoReward::open) {
        sw::log::info(object().path() + " GameplayScript_Handler.RewardTwoX: " +
                      (video_reward_ == VideoReward::paid ? "already paid for this result"
                                                          : "its video is up") +
                      "; ignored");
        return;
    }
    // Set before the video is requested. Should the callback come at once, reward() moves the
    // state on, and setting it afterwards would overwrite "paid".
    video_reward_ = VideoReward::showing;
    refresh_video_button();
    sw::Ref<GameplayScript_Handler> self(this);
    sw::ads().show_rewarded([self](bool watched) {
        if (self) self->reward(watched);
    });
}

void GameplayScript_Handler::refresh_video_button() {
    if (!videoRewardButton) return;
    // While the tap lock still lists this button it must stay off whatever the video state says;
    // release_result_buttons() calls here again once the list is empty.
    const bool locked = std::any_of(locked_result_.begin(), locked_result_.end(),
                                    [&](auto& b) { return b.get() == videoRewardButton.get(); });
    // The screen's first moment gives it back with the rest.
    if (!locked) videoRewardButton->set_interactable(video_reward_ == VideoReward::open);
}

void GameplayScript_Handler::lock_result_buttons(sw::SceneObject& screen) {
    if (!locked_result_.empty()) return;  // a second dialog of the same result
    hold_buttons(screen, locked_result_);
    // Nothing was switched off, so there is nothing to give back and no routine is needed.
    if (locked_result_.empty()) return;
    start_routine(release_result_buttons(), "release_result_buttons");
}

sw::Routine GameplayScript_Handler::release_result_buttons() {
    co_await sw::wait_seconds(kResultTapLock);
    give_back(locked_result_);
    // Must follow give_back(), which enables every listed button. This switches the video button
    // off again if its video is showing or has already paid.
    refresh_video_button();
}

void GameplayScript_Handler::skipLevelReward() {
    sw::Ref<GameplayScript_Handler> self(this);
    sw::ads().show_rewarded([self](bool watched) {
        if (self) self->skipp(watched);
    });
}

void GameplayScript_Handler::reward(bool watched) {
    // RewardTwoX() guards the request, this guards the payment: a callback that arrives twice pays
    // once.
    if (video_reward_ == VideoReward::paid) {
        sw::log::info(object().path() +
                      " GameplayScript_Handler.reward: already paid for this result; ignored");
        return;
    }
    if (!watched) {
        sw::log::info("Video Unavailable");
        // An unwatched video does not use up the reward. The state returns to open and the button
        // comes back.
        video_reward_ = VideoReward::open;  // the player may try again
        refresh_video_button();
        return;
    }
    add_stored_coins(kVideoReward);
    show_coins_earned(kVideoReward);
    video_reward_ = VideoReward::paid;
    refresh_video_button();
}

// Must run before next(), which moves the stored selection on; afterwards the wrong level would be
// marked as skipped.
void GameplayScript_Handler::unlock_skipped_to() {
    // The mark and the unlock the video paid for land together.
    sw::SettingsStore::Batch skip(sw::settings());
    for (LevelMode mode : kLevelModes) {
        if (!ModeSelection::is_set(mode)) continue;
        const LevelModeKeys& keys = level_mode_keys(mode);
        auto& store = sw::settings();
        mark_skipped(mode, store.get_int(keys.selected, 0));
        // Skipping level 4 marks 4 and raises unlocked to 5 if it was lower; an unlocked 7 stays.
        // The last level is marked but opens nothing.
        const int next_level = store.get_int(keys.selected, 0) + 1;
        const int last = static_cast<int>(level_list(mode).size()) - 1;
        if (next_level <= last && store.get_int(keys.unlocked, 0) < next_level)
            store.set_int(keys.unlocked, next_level);
    }
}

void GameplayScript_Handler::skipp(bool watched) {
    if (!watched) {
        sw::log::info("Video Unavailable");
        return;
    }
    // The level skipped to is open from now on, as if this one was beaten;
    // otherwise beating it would unlock nothing.
    unlock_skipped_to();
    next();
}

}  // namespace sw::game
