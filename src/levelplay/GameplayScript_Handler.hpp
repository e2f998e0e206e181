#pragma once
// The gameplay scene's one controller: brings the chosen level of the chosen
// mode up behind the loading screen, then its cutscene or its objective, and
// sets up free mode. Level content reaches it through `gsh`.

#include <string>
#include <vector>

#include "levelplay/LevelModel_Handler.hpp"
#include "levelplay/LevelModel_HandlerDestructable.hpp"
#include "levelplay/LevelModel_HandlerHouse.hpp"
#include "levelplay/LevelModel_HandlerRoad.hpp"
#include "platform/core/behaviour.hpp"
#include "platform/data/registry.hpp"
#include "platform/render/cutscene.hpp"
#include "platform/render/scene_render.hpp"
#include "platform/services/ads.hpp"
#include "platform/ui/ui.hpp"
#include "progress/Score.hpp"
#include "progress/StoredKeys.hpp"

namespace sw::game {

class GameplayScript_Handler : public sw::Behaviour {
    SW_COMPONENT(GameplayScript_Handler)
  public:
    // ---- UI and screens ----
    sw::Ref<sw::SceneObject> objDialoug;
    sw::Ref<sw::Text> objText;
    std::vector<sw::Ref<sw::SceneObject>> gpButtons;
    sw::Ref<sw::SceneObject> loadingScreen;
    float loadingScreenDisplayTime = 3.0f;
    sw::Ref<sw::Image> LoadingImage;
    bool Isloading = false;  // scene data sets it; the bar clears it when full
    sw::Ref<sw::Text> loading_Text;
    sw::Ref<sw::SceneObject> pauseScreen;
    sw::Ref<sw::SceneObject> failedScreen;
    sw::Ref<sw::SceneObject> completeScreen;
    sw::Ref<sw::SceneObject> skipCutScene;
    sw::Ref<sw::Text> timerText;
    sw::Ref<sw::SceneObject> rewardedAd;
    sw::Ref<sw::Image> spinnerImage;
    float timeToBeAlotedAfterRewardedVideo = 30.0f;
    sw::Ref<sw::SceneObject> timeBar;
    sw::Ref<sw::Text> ScreenUi;
    sw::Ref<sw::SceneObject> CompleteParticles;
    // Optional: the complete screen counts up the coins the level paid and
    // shows the balance after; the failed screen says why.
    sw::Ref<Score> coinsEarned;
    sw::Ref<sw::Text> coinsTotalText;
    // Optional: shown on the complete screen, its child "Label" saying why,
    // when the level's payment did not reach the file or will not outlast
    // this session.
    sw::Ref<sw::SceneObject> saveNotice;
    sw::Ref<sw::Text> failedReasonText;
    // Optional: the complete screen's record of the run (its time, the best
    // time, a row of three star slots) and the line that says a mode is done.
    sw::Ref<sw::Text> runTimeText;
    sw::Ref<sw::Text> bestTimeText;
    sw::Ref<sw::SceneObject> completeStars;
    sw::Ref<sw::Text> modeDoneText;
    // Optional: the time-out offer's video button label (it names the extra
    // seconds), the HUD whose buttons hold under the offer, and the complete
    // screen's video reward button (dimmed once it has paid).
    sw::Ref<sw::Text> extraTimeLabel;
    sw::Ref<sw::SceneObject> hud;
    sw::Ref<sw::Button> videoRewardButton;

    // ---- Levels and player placement ----
    std::vector<sw::Ref<sw::SceneObject>> Levels;  // parking
    std::vector<sw::Ref<sw::SceneObject>> RoadLevels;
    std::vector<sw::Ref<sw::SceneObject>> HouseLevels;
    std::vector<sw::Ref<sw::SceneObject>> Destructable;
    // Read from the store at start for the modes whose flag is set.
    int selectedLevel = 0;
    int unlockedLevel = 0;
    int selectedLevelRoad = 0;
    int unlockedLevelRoad = 0;
    int selectedLevelHouse = 0;
    int unlockedLevelHouse = 0;
    int selectedLevelDestructable = 0;
    int unlockedLevelDestructable = 0;
    // The activated level's model, set once at start in its mode only.
    sw::Ref<LevelModel_Handler> currentLevelModel;
    sw::Ref<LevelModel_HandlerRoad> currentLevelModelRoad;
    sw::Ref<LevelModel_HandlerHouse> currentLevelModelHouse;
    sw::Ref<LevelModel_HandlerDestructable> currentLevelModelDest;
    std::vector<sw::Ref<sw::SceneObject>> Players;  // the first is the one placed
    std::vector<sw::Ref<sw::SceneObject>> PlayerSpawnParking;
    std::vector<sw::Ref<sw::SceneObject>> PlayerSpawnRoad;
    // Test overrides: store LevelNo as that mode's selected level at creation.
    bool TempLevelParking = false;
    bool TempLevelRoad = false;
    bool TempLevelHouse = false;
    bool TempLevelDest = false;
    int LevelNo = 0;

    // ---- Scene dressing and free mode ----
    sw::Ref<sw::SceneObject> Env;
    // Sky choices; one is picked at random at start.
    std::vector<sw::Ref<sw::SkyMaterial>> SkyBoxes;
    sw::Ref<sw::CutscenePlayer> FadeScreen;  // a short fade, played by the pickers
    sw::Ref<sw::SceneObject> FreeModeCamera;
    sw::Ref<sw::SceneObject> AllDummyMachines;
    sw::Ref<sw::SceneObject> FreeMOdeUI;
    sw::Ref<sw::SceneObject> Pause;
    sw::Ref<sw::SceneObject> Taskbar;
    sw::Ref<sw::SceneObject> DrivingCanvas;
    sw::Ref<sw::SceneObject> FreeModeMachies;
    sw::Ref<sw::SceneObject> SkipLevel;
    sw::Ref<sw::SceneObject> RollerMachine;
    sw::Ref<sw::SceneObject> StoneLifterMachine;
    sw::Ref<sw::SceneObject> PickerMachine;
    sw::Ref<sw::SceneObject> CementTruck;
    sw::Ref<sw::SceneObject> ForkiLifterMachine;
    sw::Ref<sw::SceneObject> TelehandlerMAchine;
    sw::Ref<sw::SceneObject> LoaderMachine;

    // The objective dialog has been opened in this scene load.
    bool primaryObjectives = false;

    // The live controller of the loaded gameplay scene.
    static inline sw::Ref<GameplayScript_Handler> gsh;

    void awake() override;
    void start() override;
    void fixed_update() override;

    // ---- Play and the clock ----
    // Play starts when the objective closes (after the loading screen and
    // any cutscene). Before that, in a level, nothing fails on time and the
    // driven machine does not move. Free mode plays from its start.
    bool play_started() const;
    bool objective_open() const;
    // Why the level's countdown holds now, or null while it counts: only
    // play counts, so the intro, the objective, the pause screen, the
    // time-out offer and any advert hold it, and a decided level has none.
    const char* countdown_hold() const;
    // The countdown ran out: the first time it offers extra time and true;
    // a second time the level fails (out of time) and false.
    bool offer_extra_time();
    bool offer_up() const;

    // Activate the selected level of that mode and keep its level model.
    void spawnLevel();
    void spawnLevelRoad();
    void spawnLevelHouse();
    void spawnLevelDesructable();
    void FreeMode();
    // Opens the objective dialog with the active mode's objective, once per
    // scene load however many callers fire.
    void ObjectiveDialoug();
    void hideButtons();
    void showButtons();

    // ---- Level outcome ----
    // A level ends once: the first outcome asked for (complete or failed)
    // holds, and every entry point of the other one does nothing after it.
    // Deciding stops the level's countdown and takes its time-out offer down.
    // Each call of the same outcome runs its own routine and ends in its own
    // dialog and payment.
    enum class Outcome { open, complete, failed };
    Outcome outcome() const { return outcome_; }
    // Game seconds of play: from the objective (after any cutscene) to the
    // moment the level was decided. Pauses freeze game time, so they do not
    // count.
    float run_time() const;
    void LevelCompleteEvent(float delay);
    void LevelFailedEvent(float delay);
    // Hides the gameplay buttons now, the dialog comes 2 s later.
    void levelFail_CompleteStatusEvent(bool temp);
    // The same failure, with the reason the failed screen shows.
    void LevelFailedBecause(const std::string& reason);
    // Complete screen, 200 bonus, unlock rule and the level's reward.
    void levelCompleteDialoug();
    void levelFailedDialoug();
    // The parking completion without bonus or particles.
    void LevelCompleteTemp();
    // The next level of the mode; after its last, back to level selection.
    void next();
    void restartGame();
    void home();
    void RewardTwoX();
    void skipLevelReward();
    // Completion callbacks of the two rewarded videos.
    void reward(bool watched);
    void skipp(bool watched);

    // ---- In-level controls ----
    void pauseGameDialoug();
    void resumeGameplay();
    void skipButtonPressed();
    void displayTimerScript();
    // Extra time after a time-out, on the active mode's countdown.
    void VideoRewarded();
    // The time-out offer's button: a rewarded video, then the extra time.
    // The spinner holds while the video is up.
    void ExtraTimeVideo();
    // The offer's "No thanks": the level fails out of time at once.
    void declineExtraTime();
    void playButtonSound();
    // The app went to the background: a level in play waits behind its pause
    // screen until the player resumes. Not over an outcome or the loading
    // screen; a pause screen already up stays as it is. True when it paused.
    bool pauseForBackground();
    // The back key opens the pause screen, and closes it as Resume does; on
    // the complete and failed screens it does what Home does, and over the
    // objective nothing. The objective's close starts the run's time.
    void late_update() override;
    bool paused() const;
    // Why the pause screen may not open now (the level is decided, the
    // objective is up), or null.
    const char* pause_refused() const;

    // ---- Free mode and player placement ----
    void Roller();
    void StoneLifter();
    void Picker();
    void Cement();
    void ForkLifter();
    void Telehandler();
    void Loader();
    void fadeScreen();
    // The picker buttons, by store index: an owned machine starts as its
    // picker above does; one not owned opens the store on it instead.
    void pickMachine(int machine);
    // Places the pickup, or in a level marked `storeMachine` the store's
    // pick (which then stands in for the pickup), at the level's spawn point.
    void ParkingLevels();
    void RoadConstruction();
    // The Reset button: in free mode the driven machine goes back upright to
    // where it was picked; in a level the level starts again.
    void resetButtonPressed();

    static constexpr int kVideoReward = 500;
    // The failed screen's buttons wake this long after it opens.
    static constexpr float kResultTapLock = 0.5f;
    // The offer's seconds when timeToBeAlotedAfterRewardedVideo is unusable.
    static constexpr float kDefaultExtraSeconds = 30.0f;

    // The current level model of that mode, or null outside it.
    LevelModel_Handler* returnLevelModelHandler() const { return currentLevelModel.get(); }
    LevelModel_HandlerRoad* returnLevelModelHandlerroad() const {
        return currentLevelModelRoad.get();
    }
    LevelModel_HandlerHouse* returnLevelModelHandlerHouse() const {
        return currentLevelModelHouse.get();
    }
    LevelModel_HandlerDestructable* returnLevelModelHandlerDest() const {
        return currentLevelModelDest.get();
    }
    // The same by mode, through the common base.
    LevelModelBase* level_model(LevelMode mode) const;

    static void describe(sw::TypeBuilder<GameplayScript_Handler>& t);

  private:
    // Settles the outcome; false (logged) when the other one already holds.
    bool settle(Outcome wanted, const char* entry);
    // The complete screen's count-up and balance after `paid` more coins.
    void show_coins_earned(int paid);
    void show_if_payment_lost();
    // The active level's best time and stars, written with its payment.
    void record_run(LevelMode mode);
    // Click, loading screen, a background load of `scene`, an interstitial.
    void leave_to(int scene);
    // Leaving from the complete or failed screen is a break for an advert.
    sw::AdMoment ad_moment() const {
        return outcome_ == Outcome::open ? sw::AdMoment::transition : sw::AdMoment::level_result;
    }
    // Skipping by video opens the level skipped to.
    void unlock_skipped_to();
    // The back key, once per press.
    void back();
    // Notes the objective's close: the run's time and the countdown start.
    void note_objective_closed();
    // Keeps the driven machine's controls (and so its keys) off before play
    // and under the offer, and gives them back after.
    void hold_driving();
    // The HUD's buttons hold (not tappable, dimmed) while the offer is up.
    void hold_hud();
    // The failed screen ignores taps for its first moment, so a late tap
    // meant for the time-out offer does not land on its buttons.
    void lock_result_buttons(sw::SceneObject& screen);
    sw::Routine release_result_buttons();
    // Shows the video reward button as it stands: dimmed once paid or
    // while its video is up.
    void refresh_video_button();
    // The intro's Skip stands alone: Skip Level waits for the objective.
    void hide_skip_level();
    void show_skip_level();
    // Every button under `root` that takes taps now stops taking them;
    // `held` lists them for give_back.
    static void hold_buttons(sw::SceneObject& root, std::vector<sw::Ref<sw::Button>>& held);
    static void give_back(std::vector<sw::Ref<sw::Button>>& held);
    float extra_seconds() const;
    void show_extra_time_label();

    Outcome outcome_ = Outcome::open;
    std::string fail_reason_;
    int coins_earned_ = 0;
    double play_started_ = 0.0;
    bool objective_closed_ = false;
    double play_ended_ = -1.0;  // negative while the level is open
    bool offered_ = false;      // the time-out offer came once this attempt
    bool canvas_held_ = false;  // the driving canvas is off by hold_driving
    bool skip_level_held_ = false;
    std::vector<sw::Ref<sw::Button>> held_hud_;
    bool hud_held_ = false;
    std::vector<sw::Ref<sw::Button>> locked_result_;
    enum class VideoReward { open, showing, paid };
    VideoReward video_reward_ = VideoReward::open;

    sw::Routine loadingScreenHandler();
    sw::Routine TimeDelay(float delay);
    sw::Routine TimeDelayFailed(float delay);
    sw::Routine levelFail_CompleteStatus(bool temp);
    // The unlock rule and the level's reward for one mode.
    void unlock_and_pay(LevelMode mode);
    // The first mode whose flag is set, parking first; none in free mode.
    LevelModelBase* active_level_model() const;
    void place_player(sw::SceneObject& player, sw::SceneObject& spawn);
    // The drivable free-mode machine of a store index.
    sw::SceneObject& machine_object(int machine);
    // Free mode entered through the store's Select: its pick comes up once
    // the loading screen goes, instead of the picker.
    void pick_from_store();
    bool drive_pick_ = false;

    std::vector<sw::Ref<sw::SceneObject>>& level_list(LevelMode mode);
    int& selected_field(LevelMode mode);
    int& unlocked_field(LevelMode mode);
    template <class Model>
    void spawn(LevelMode mode, sw::Ref<Model>& current);
    void choose_sky();
};

}  // namespace sw::game
