/*
 * Builds a complete gameplay scene in memory and wires it to the controller, so that tests can run
 * it frame by frame with no scene file. A test first resets the process-wide state, then makes a
 * Stage, adds the levels, machines or spawn points it needs, and only then runs frames, because
 * the controller should find everything in place when it starts. The Stage keeps plain pointers to
 * objects that its world owns, for tests to inspect. Time moves only through the frame helpers, at
 * a fixed step.
 */
#pragma once
// A small gameplay scene built in code: the controller with every screen it
// touches, and levels added per mode, so each test states only what matters
// to it.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/game_types.hpp"
#include "frontend/ModeSelection.hpp"
#include "frontend/SelectionStoreHandler.hpp"
#include "levelplay/GameplayScript_Handler.hpp"
#include "platform/core/log.hpp"
#include "platform/core/world.hpp"
#include "platform/data/registry.hpp"
#include "platform/render/scene_render.hpp"
#include "platform/services/app_services.hpp"
#include "platform/store/settings_store.hpp"
#include "platform/ui/ui.hpp"
#include "register_types_once.hpp"

namespace levelplay_test {

using sw::game::GameMode;
using sw::game::GameplayScript_Handler;
using sw::game::LevelMode;
using sw::game::ModeSelection;

// One fixed step for every frame, so a number of frames is an exact stretch of game time: 60
// frames make one second.
constexpr double kFrame = 1.0 / 60.0;

// The defaults describe the plainest level, untimed and without a cutscene. The duration and the
// time are copied to the model even when their flag is off.
struct LevelSetup {
    std::string objective = "Do the job.";
    bool cutscene = false;
    float cutscene_duration = 0.0f;
    bool timed = false;
    float time = 0.0f;
};

// Clears the process-wide state every gameplay test touches.
inline void reset_process_state() {
    // Comes first, since the components that tests add afterwards are created through the type
    // registry.
    test_support::register_types_once();
    sw::log::set_quiet(true);
    // A new store in memory each time: nothing saved by one test reaches the next, and nothing is
    // read from the player's own settings.
    sw::install_settings(sw::SettingsStore::open_in_memory());
    // A fixed seed makes random choices come out the same on every run.
    sw::seed_random(7);
    // These flags are static and outlive any World, so a mode selected by an earlier test would
    // otherwise still be on.
    ModeSelection::ParkingMoode = ModeSelection::RoadConstruction = false;
    ModeSelection::HouseConstruction = ModeSelection::Destructable = false;
    ModeSelection::BuildingConstruction = false;
    sw::game::SelectionStoreHandler::openOnMachine = -1;
    sw::game::SelectionStoreHandler::drivePick = false;
}

// The pointers own nothing and are good only as long as `w` lives.
struct Stage {
    // Declared ahead of the pointers into it, because the constructor fills them from objects
    // created here.
    sw::World w;
    GameplayScript_Handler* gs = nullptr;
    sw::SceneObject* dialog = nullptr;
    sw::Text* objective = nullptr;
    sw::SceneObject* loading = nullptr;
    sw::Image* bar = nullptr;
    sw::SceneObject* skip = nullptr;
    sw::SceneObject* time_bar = nullptr;
    sw::Text* timer_text = nullptr;
    std::vector<sw::SceneObject*> buttons;
    std::vector<sw::SkyMaterial*> skies;
    sw::SceneObject* env = nullptr;
    sw::SceneObject* particles = nullptr;
    sw::SceneObject *complete, *failed, *pause_screen, *rewarded_ad;
    sw::Image* spinner = nullptr;
    sw::Text* loading_text = nullptr;
    // Free mode, in the order FreeMode shows and hides them.
    sw::SceneObject *free_camera, *dummies, *picker, *pause, *taskbar, *driving, *free_group,
        *skip_level;

    // `prepare` runs on the empty world first (a scene list, a loaded scene).
    explicit Stage(int sky_count = 3, const std::function<void(sw::World&)>& prepare = {}) {
        // Calling an empty std::function throws, so the default has to be skipped and not called.
        if (prepare) prepare(w);
        auto& c = w.create_object("GameController");
        // The controller exists from here on but its references are filled in at the end of the
        // constructor. That is in time, as no frame runs in between.
        gs = sw::add_registered<GameplayScript_Handler>(c);
        auto& ui = w.create_object("UI");
        sw::add_registered<sw::Canvas>(ui);
        dialog = &child(ui, "ObjectiveDialog", false);
        objective = sw::add_registered<sw::Text>(child(*dialog, "ObjectiveText"));
        // A recognisable text, so a test can tell whether the controller has replaced it with a
        // level's objective.
        objective->set_text("scene text");
        loading = &child(ui, "LoadingScreen", false);
        bar = sw::add_registered<sw::Image>(child(*loading, "LoadingBar"));
        // Starts empty, so any fill seen later was put there by the running scene.
        bar->set_fill_amount(0.0f);
        loading_text = sw::add_registered<sw::Text>(child(*loading, "LoadingText"));
        complete = &child(ui, "CompleteScreen", false);
        failed = &child(ui, "FailedScreen", false);
        pause_screen = &child(ui, "PauseScreen", false);
        rewarded_ad = &child(ui, "RewardedAd", false);
        spinner = sw::add_registered<sw::Image>(child(*rewarded_ad, "Spinner"));
        spinner->set_fill_amount(0.0f);
        skip = &child(ui, "SkipCutscene", false);
        // Active from the start, unlike the screens above, so a test can watch it being hidden.
        time_bar = &child(ui, "TimeBar");
        timer_text = sw::add_registered<sw::Text>(child(*time_bar, "TimerText"));
        for (int i = 0; i < 3; ++i) buttons.push_back(&child(ui, "Button" + std::to_string(i)));
        // The number of skies comes from the caller; with 0 the controller's list stays empty.
        auto& sky_root = w.create_object("Skies");
        for (int i = 0; i < sky_count; ++i)
            skies.push_back(
                sw::add_registered<sw::SkyMaterial>(child(sky_root, "Sky" + std::to_string(i))));
        env = &w.create_object("Env");
        env->set_active(false);
        particles = &w.create_object("CompleteParticles");
        free_camera = &w.create_object("FreeModeCamera");
        free_camera->set_active(false);
        dummies = &w.create_object("AllDummyMachines");
        dummies->set_active(false);
        picker = &child(ui, "FreeModeUI", false);
        pause = &child(ui, "Pause", false);
        taskbar = &child(ui, "TaskBar");
        driving = &w.create_object("DrivingCanvas");
        free_group = &w.create_object("FreeModeMachies");
        skip_level = &child(ui, "SkipLevel");

        // Stands in for the references that a scene file would set. A field missing here stays
        // unset on the controller, so a new screen needs both an object above and a line below.
        gs->objDialoug = dialog;
        gs->objText = objective;
        for (auto* b : buttons) gs->gpButtons.emplace_back(b);
        gs->loadingScreen = loading;
        // start_play() reads this value back, so a test may change it before the first frame and
        // still land just past the loading screen.
        gs->loadingScreenDisplayTime = 3.0f;
        gs->LoadingImage = bar;
        gs->loading_Text = loading_text;
        gs->completeScreen = complete;
        gs->failedScreen = failed;
        gs->pauseScreen = pause_screen;
        gs->rewardedAd = rewarded_ad;
        gs->spinnerImage = spinner;
        gs->skipCutScene = skip;
        gs->timerText = timer_text;
        gs->timeBar = time_bar;
        gs->Env = env;
        gs->CompleteParticles = particles;
        for (auto* s : skies) gs->SkyBoxes.emplace_back(s);
        gs->FreeModeCamera = free_camera;
        gs->AllDummyMachines = dummies;
        gs->FreeMOdeUI = picker;
        gs->Pause = pause;
        gs->Taskbar = taskbar;
        gs->DrivingCanvas = driving;
        gs->FreeModeMachies = free_group;
        gs->SkipLevel = skip_level;
    }

    // Objects that are to start hidden are switched off before any frame can run them.
    sw::SceneObject& child(sw::SceneObject& parent, const std::string& name, bool active = true) {
        auto& o = w.create_object(name, &parent);
        o.set_active(active);
        return o;
    }

    // A level object (inactive, as scene data leaves it) with its model and
    // a countdown on a child.
    template <class Model>
    Model* add_level(LevelMode mode, const LevelSetup& setup = {}) {
        // The list decides the level's number: the object is named after the size before it is
        // added, so the first is Level0 at index 0 and the next Level1 at index 1.
        auto& list = level_list(mode);
        auto& level = w.create_object("Level" + std::to_string(list.size()));
        level.set_active(false);
        auto* model = sw::add_registered<Model>(level);
        // The countdown sits on its own child object, so it can be shown and hidden without hiding
        // the level.
        auto& timer_obj = w.create_object("Timer", &level);
        timer_obj.set_active(false);
        model->timerScript = sw::add_registered<sw::game::TimerScript>(timer_obj);
        model->primaryObjective = setup.objective;
        model->containsCutScene = setup.cutscene;
        model->cutSceneDuration = setup.cutscene_duration;
        model->isTimeOn = setup.timed;
        model->timeAloted = setup.time;
        // Added to the controller's list only when its model and timer are complete.
        list.emplace_back(&level);
        return model;
    }
    // A level object that lacks its model.
    sw::SceneObject& add_bare_level(LevelMode mode) {
        // Takes its place in the same list as whole levels, so it shifts the index of those added
        // later: after two levels it is Bare2 at index 2.
        auto& list = level_list(mode);
        auto& level = w.create_object("Bare" + std::to_string(list.size()));
        level.set_active(false);
        list.emplace_back(&level);
        return level;
    }

    // The seven drivable free-mode machines, inactive, in picker order, and
    // the fade they play.
    std::vector<sw::SceneObject*> add_free_machines() {
        // The machines are created under the free-mode group and come back in the order of the
        // names, so index 2 is the Picker.
        std::vector<sw::SceneObject*> m;
        for (const char* name :
             {"Roller", "StoneLifter", "Picker", "Cement", "ForkLifter", "Telehandler", "Loader"})
            m.push_back(&child(*free_group, name, false));
        // Position in `m` is what ties a name to its field, so the list of names and these lines
        // have to change together.
        gs->RollerMachine = m[0];
        gs->StoneLifterMachine = m[1];
        gs->PickerMachine = m[2];
        gs->CementTruck = m[3];
        gs->ForkiLifterMachine = m[4];
        gs->TelehandlerMAchine = m[5];
        gs->LoaderMachine = m[6];
        auto& fade = w.create_object("FadeScreen");
        auto* player = sw::add_registered<sw::CutscenePlayer>(fade);
        player->duration = 1.0f;
        gs->FadeScreen = player;
        return m;
    }
    // Needs add_free_machines() first, since FadeScreen is not set before that. It tells whether
    // the fade is running now, so ask within the second that it lasts.
    bool fade_played() const { return gs->FadeScreen->is_playing(); }

    // The player's machine at (-5, 0, 0) and ten spawn points per list.
    static glm::vec3 parking_spawn_position(int i) { return {float(i), 0.0f, 20.0f}; }
    // Differs from the parking points in z alone, so a position shows which list was used: index 3
    // is (3, 0, 20) for parking and (3, 0, 10) for road.
    static glm::vec3 road_spawn_position(int i) { return {float(i), 0.0f, 10.0f}; }
    sw::SceneObject& add_player_and_spawns() {
        // Stands away from all the spawn points, so a player that was never moved cannot pass for
        // one that was.
        auto& player = w.create_object("Player");
        player.transform().set_position({-5.0f, 0.0f, 0.0f});
        gs->Players.emplace_back(&player);
        for (int i = 0; i < 10; ++i) {
            auto& p = w.create_object("P" + std::to_string(i));
            p.transform().set_position(parking_spawn_position(i));
            // Each parking point has its own heading, 30 degrees at index 3, so a test can see
            // that the rotation is taken over too. The road points are left unturned.
            p.transform().set_euler_angles({0.0f, 10.0f * float(i), 0.0f});
            gs->PlayerSpawnParking.emplace_back(&p);
            auto& r = w.create_object("R" + std::to_string(i));
            r.transform().set_position(road_spawn_position(i));
            gs->PlayerSpawnRoad.emplace_back(&r);
        }
        return player;
    }

    // Returns the controller's own list by reference, so what is added through it is seen by the
    // controller. The last case leaves the switch for the shared return, so every path gives a
    // list.
    std::vector<sw::Ref<sw::SceneObject>>& level_list(LevelMode mode) {
        switch (mode) {
            case LevelMode::parking:
                return gs->Levels;
            case LevelMode::road:
                return gs->RoadLevels;
            case LevelMode::house:
                return gs->HouseLevels;
            case LevelMode::destructable:
                break;
        }
        return gs->Destructable;
    }
    // at() throws for an index that was never added, which stops the test where the mistake is.
    sw::SceneObject& level(LevelMode mode, int i) { return *level_list(mode).at(i); }

    void frames(int n) {
        for (int i = 0; i < n; ++i) w.run_frame(kFrame);
    }
    // Past the loading screen, and the objective closed as its Start button
    // does: the level is in play from the next frame.
    void start_play() {
        // With the default of 3 seconds this runs to 3.05, three frames past the end of the
        // loading screen.
        until(gs->loadingScreenDisplayTime + 0.05);
        dialog->set_active(false);
        // Called by hand in place of a button press: the buttons come up and the level's countdown
        // is shown, as when the player closes the objective.
        gs->showButtons();
        gs->displayTimerScript();
        frames(1);
    }
    // Runs frames until game time reaches `t` seconds since the world began.
    void until(double t) {
        while (w.time().game_time + 1e-9 < t) w.run_frame(kFrame);
    }

    // True only when every button is up. With some up and some not, both this and buttons_hidden()
    // are false, so neither can be used as the opposite of the other.
    bool buttons_active() const {
        for (auto* b : buttons)
            if (!b->active_self()) return false;
        return true;
    }
    bool buttons_hidden() const {
        for (auto* b : buttons)
            if (b->active_self()) return false;
        return true;
    }
};

// Log lines written since `from` that contain `part`.
inline int log_lines_with(std::size_t from, const std::string& part) {
    // Counts lines and not occurrences: a line holding the text twice adds one.
    int n = 0;
    for (const std::string& line : sw::log::lines_since(from))
        if (line.find(part) != std::string::npos) ++n;
    return n;
}

}  // namespace levelplay_test
