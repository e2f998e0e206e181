// The shipped gameplay scene: everything the controller needs is wired, every
// mode has its levels, and each mode plays its first level without an error.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "frontend/HoldToAct.hpp"
#include "levelplay/gameplay_stage.hpp"
#include "platform/audio/audio.hpp"
#include "platform/core/input.hpp"
#include "platform/data/scene_loader.hpp"
#include "platform/physics/vehicle_controller.hpp"
#include "progress/Machines.hpp"

namespace {

using namespace levelplay_test;

// Each test builds its own World, but the settings, mode flags and random seed belong to the
// process, so they are put back before every test. Tests that play several worlds in one body call
// reset_process_state() again on each pass.
class GameplaySceneTest : public ::testing::Test {
  protected:
    // The reset comes first because it also registers the component types, which have to be known
    // before a scene naming them can be loaded.
    void SetUp() override {
        reset_process_state();
        // The generated sounds the scene's machines and buttons play.
        for (const char* clip : {"engine_hum", "horn"}) sw::register_clip(clip, 2.0);
    }

    // Loads the shipped scene into `w`; returns its controller.
    GameplayScript_Handler* load(sw::World& w) {
        // The loader hands back loose roots, and the search by type at the end finds the
        // controller only once they have been moved into the world. A load error is reported
        // without stopping, so the result may be null and callers assert on it before using it.
        auto r = sw::load_scene_file("scenes/gameplay.json", {SW_TEST_ASSETS, &w});
        EXPECT_FALSE(r.error) << r.error->message();
        for (auto& root : r.roots) w.add_root(std::move(root));
        return w.find<GameplayScript_Handler>();
    }

    // The objective's Start, as the player taps it once it is up (after any
    // cutscene): play begins.
    static void close_objective(sw::World& w) {
        // A failed ASSERT in here returns from this helper only. The calling test carries on, so a
        // missing dialog shows up as this failure followed by later ones.
        sw::SceneObject* close = w.find_path("/UI/ObjectiveDialog/CloseButton");
        ASSERT_NE(close, nullptr);
        // Waits at most 1800 frames, 30 seconds of game time, and stops at the first frame that
        // shows the button. If the dialog is already up no frame is run, which keeps the timing of
        // the driven routes fixed.
        for (int f = 0; f < 60 * 30 && !close->active_in_hierarchy(); ++f) w.run_frame(kFrame);
        ASSERT_TRUE(close->active_in_hierarchy()) << "the objective is up";
        // Fires the click handlers directly, with no pointer event, then runs one frame so that
        // play has begun when the helper returns.
        close->get_component<sw::Button>()->on_click.invoke();
        w.run_frame(kFrame);
    }
};

// Scenes are checked by position as well as by name, so inserting a scene ahead of these two fails
// here even when both names are still present.
TEST(GameplaySceneList, LevelSelectionAndGameplayHaveTheNamesTheGameLoadsBy) {
    sw::LoadError error;
    auto list = sw::load_scene_list({SW_TEST_ASSETS, nullptr}, error);
    ASSERT_TRUE(list) << error.message();
    // This one has to be an ASSERT: the lines below index up to 4, which a shorter list would not
    // have.
    ASSERT_GE(list->scenes.size(), 5u);
    EXPECT_EQ(list->scenes[3].name, "LevelSelection");
    EXPECT_EQ(list->scenes[4].name, "Gameplay");
    EXPECT_EQ(list->scenes[4].file, "scenes/gameplay.json");
}

// Walks the controller's registered fields instead of naming them, so a reference registered later
// is covered without a change to this test.
TEST_F(GameplaySceneTest, EveryReferenceOfTheControllerIsSet) {
    sw::World w;
    GameplayScript_Handler* gs = load(w);
    ASSERT_NE(gs, nullptr);
    // The registry describes the type, and the fields' getters then read the values from the
    // loaded instance.
    const sw::TypeInfo* info = sw::types().find("GameplayScript_Handler");
    ASSERT_NE(info, nullptr);
    for (const sw::FieldInfo& f : info->fields) {
        // Runtime: set at start.
        if (f.name.rfind("currentLevelModel", 0) == 0) continue;
        // The value's kind decides which check applies. Numbers, flags and text match none of the
        // branches below and pass unchecked.
        sw::FieldValue v = f.get(*gs);
        if (v.kind == sw::Kind::object) {
            EXPECT_NE(v.object, nullptr) << f.name;
        }
        if (v.kind == sw::Kind::component) {
            EXPECT_NE(v.component, nullptr) << f.name;
        }
        // An empty list counts as not wired, and so does a single empty slot in a filled one. An
        // element carries either an object or a component, so one of the two being set is enough.
        if (v.kind == sw::Kind::list &&
            (f.element == sw::Kind::object || f.element == sw::Kind::component)) {
            EXPECT_FALSE(v.list.empty()) << f.name;
            for (auto& e : v.list) EXPECT_TRUE(e.object || e.component) << f.name;
        }
    }
    // The skies may grow in number, but the spawn lists must hold exactly ten points. The parking
    // routes further down use levels 0 to 9.
    EXPECT_GE(gs->SkyBoxes.size(), 3u);
    EXPECT_EQ(gs->PlayerSpawnParking.size(), 10u);
    EXPECT_EQ(gs->PlayerSpawnRoad.size(), 10u);
    // Shipping a test override would pin every player to one level.
    EXPECT_FALSE(gs->TempLevelParking || gs->TempLevelRoad || gs->TempLevelHouse ||
                 gs->TempLevelDest);
}

// Serves all four level models, which share no named base here but have the same member names. The
// caller passes one `objectives` set through every call, so a text must be unique across the modes
// and not just within its own list.
template <class Model>
void expect_levels(std::vector<sw::Ref<sw::SceneObject>>& list, std::set<std::string>& objectives) {
    // Failures inside the loop print the model type, since the same lines run for four different
    // lists.
    SCOPED_TRACE(std::string(Model::static_type_name()));
    ASSERT_GE(list.size(), 3u);
    // Gathered over the whole list and checked after the loop: no single level has to be of every
    // kind, but each kind has to occur at least once.
    bool timed = false, untimed = false, cutscene = false;
    for (auto& level : list) {
        ASSERT_TRUE(level);
        EXPECT_FALSE(level->active_self()) << level->path() << ": the controller shows it";
        auto* model = level->get_component<Model>();
        // The checks below dereference the model and its timer, so a level lacking either ends the
        // check of this list. The caller then goes on to the next mode's list.
        ASSERT_NE(model, nullptr) << level->path();
        ASSERT_TRUE(model->timerScript) << level->path();
        EXPECT_NE(&model->timerScript->object(), &model->object())
            << "hiding the timer must not hide the level";
        EXPECT_FALSE(model->primaryObjective.empty());
        // insert() gives false in `second` when the text is already there, including when an
        // earlier mode put it there.
        EXPECT_TRUE(objectives.insert(model->primaryObjective).second)
            << "each level has its own objective";
        (model->isTimeOn ? timed : untimed) = true;
        if (model->containsCutScene) {
            cutscene = true;
            EXPECT_GT(model->cutSceneDuration, 0.0f);
        }
        // The time is checked only on timed levels, so an untimed level may leave it at any value.
        if (model->isTimeOn) {
            EXPECT_GT(model->timeAloted, 10.0f);
        }
    }
    EXPECT_TRUE(timed && untimed && cutscene);
}

// Code finds a behaviour by type (`get_component`, a register such as the
// task sequencer's `Instance`): a second copy on the same object would be a
// stray one that nothing advances. Types a scene may stack are listed here
// (a body's colliders make one shape together: a pallet's feet and deck).
void expect_no_type_twice(const sw::SceneObject& o, const std::string& file) {
    // The transparent comparator std::less<> lets count() take the string_view as it is, with no
    // temporary string for every component.
    static const std::set<std::string, std::less<>> kMayRepeat = {"AudioSource", "BoxCollider"};
    // A fresh set for each object: the same type on a parent and on its child is allowed, and only
    // a repeat on one object fails.
    std::set<std::string, std::less<>> seen;
    for (const auto& c : o.components()) {
        std::string_view type = c->type_name();
        if (kMayRepeat.count(type)) continue;
        EXPECT_TRUE(seen.insert(std::string(type)).second)
            << file << ": " << o.path() << " carries " << type << " twice";
    }
    // Recursion reaches objects at any depth, and the path in the message says which one carries
    // the repeat.
    for (const auto& child : o.children()) expect_no_type_twice(*child, file);
}

// Covers each scene in the shipped list, so a scene added there is checked without touching this
// test.
TEST_F(GameplaySceneTest, NoObjectOfAnyShippedSceneCarriesABehaviourTypeTwice) {
    sw::LoadError error;
    auto list = sw::load_scene_list({SW_TEST_ASSETS, nullptr}, error);
    ASSERT_TRUE(list) << error.message();
    for (const sw::SceneInfo& scene : list->scenes) {
        sw::World w;
        // The roots stay in `r` and are inspected there, without joining the world or running a
        // frame. `r` is declared after `w`, so the loaded objects are destroyed before the world
        // they were loaded with.
        auto r = sw::load_scene_file(scene.file, {SW_TEST_ASSETS, &w});
        ASSERT_FALSE(r.error) << r.error->message();
        for (auto& root : r.roots) expect_no_type_twice(*root, scene.file);
    }
}

TEST_F(GameplaySceneTest, EveryModeHasTimedUntimedAndCutsceneLevels) {
    sw::World w;
    GameplayScript_Handler* gs = load(w);
    ASSERT_NE(gs, nullptr);
    // One set for all four calls below. A fresh set per mode would let two modes share an
    // objective unnoticed.
    std::set<std::string> objectives;
    expect_levels<sw::game::LevelModel_Handler>(gs->Levels, objectives);
    expect_levels<sw::game::LevelModel_HandlerRoad>(gs->RoadLevels, objectives);
    expect_levels<sw::game::LevelModel_HandlerHouse>(gs->HouseLevels, objectives);
    expect_levels<sw::game::LevelModel_HandlerDestructable>(gs->Destructable, objectives);
}

// Plays levels 0 to 2 of the four level modes and one pass of free mode, 13 runs in all, each in a
// new world with its process state reset.
TEST_F(GameplaySceneTest, EveryLevelOfEveryModePlaysItsOpeningWithoutAnError) {
    // The second value only tells whether the mode has levels to choose from: null gives a single
    // pass. The name itself is not used to set the field.
    const std::pair<GameMode, const char*> modes[] = {
        {GameMode::parking, "TempLevelParking"},
        {GameMode::road, "TempLevelRoad"},
        {GameMode::house, "TempLevelHouse"},
        {GameMode::destructable, "TempLevelDest"},
        {GameMode::free, nullptr},
    };
    for (auto& [mode, override_field] : modes) {
        for (int level = 0; level < (override_field ? 3 : 1); ++level) {
            SCOPED_TRACE(std::to_string(static_cast<int>(mode)) + " level " +
                         std::to_string(level));
            // The reset clears the mode flags and installs new settings, so the mode has to be
            // selected after it, and before the controller starts.
            reset_process_state();
            ModeSelection::select_mode(mode);
            sw::World w;
            GameplayScript_Handler* gs = load(w);
            ASSERT_NE(gs, nullptr);
            // Set before the first frame, so that the controller finds the level number and the
            // overrides when it starts. All four overrides are switched on together, which lets
            // the same lines serve whichever mode is selected.
            gs->LevelNo = level;
            gs->TempLevelParking = gs->TempLevelRoad = gs->TempLevelHouse = gs->TempLevelDest =
                true;
            // Taken after loading, so the counts below cover what the running scene logs and leave
            // out what the load itself may have written.
            std::size_t from = sw::log::line_count();
            // 900 frames, which is 15 seconds of game time. Nothing is tapped or driven meanwhile.
            for (int f = 0; f < 60 * 15; ++f) w.run_frame(kFrame);
            EXPECT_EQ(log_lines_with(from, "ERROR"), 0);
            EXPECT_EQ(log_lines_with(from, "WARNING"), 0);
            // The count above says only how many warnings there were; this puts the text of each
            // one into the test's output.
            for (const std::string& line : sw::log::lines_since(from))
                if (line.find("WARNING") != std::string::npos) ADD_FAILURE() << line;
            EXPECT_FALSE(gs->loadingScreen->active_self());
            // Free mode is not held to having shown an objective.
            if (mode != GameMode::free) {
                EXPECT_TRUE(gs->primaryObjectives) << "the objective has been shown";
                // Either state will do: the driving buttons are up, or the dialog still waits for
                // the tap that this test never makes.
                EXPECT_TRUE(gs->gpButtons.front()->active_self() || gs->objDialoug->active_self());
            }
        }
    }
}

// Every free-mode pick brings up a machine of the shipped scene that really
// drives: it pulls away on all its wheels and stays upright.
TEST_F(GameplaySceneTest, EveryFreeModePickDrivesItsMachine) {
    using Pick = void (*)(GameplayScript_Handler&);
    // The lambdas capture nothing, so each converts to the plain function pointer Pick. The name
    // beside it only labels failures.
    const std::pair<const char*, Pick> picks[] = {
        {"Roller", [](GameplayScript_Handler& g) { g.Roller(); }},
        {"StoneLifter", [](GameplayScript_Handler& g) { g.StoneLifter(); }},
        {"Picker", [](GameplayScript_Handler& g) { g.Picker(); }},
        {"Cement", [](GameplayScript_Handler& g) { g.Cement(); }},
        {"ForkLifter", [](GameplayScript_Handler& g) { g.ForkLifter(); }},
        {"Telehandler", [](GameplayScript_Handler& g) { g.Telehandler(); }},
        {"Loader", [](GameplayScript_Handler& g) { g.Loader(); }},
    };
    for (auto& [name, pick] : picks) {
        SCOPED_TRACE(name);
        reset_process_state();
        ModeSelection::select_mode(GameMode::free);
        sw::World w;
        GameplayScript_Handler* gs = load(w);
        ASSERT_NE(gs, nullptr);
        // A second of frames lets the scene start before the pick, and the half second after it
        // lets the picked machine take over.
        for (int f = 0; f < 60; ++f) w.run_frame(kFrame);
        pick(*gs);
        for (int f = 0; f < 30; ++f) w.run_frame(kFrame);
        // Asked for after the pick, because the pick decides which controller is the current one.
        sw::VehicleController* v = sw::VehicleController::current();
        ASSERT_NE(v, nullptr);
        // Kept as a copy: the transform changes while the machine drives, and the distance is
        // measured from where it stood.
        const glm::vec3 from = v->object().transform().position();
        v->set_throttle(1.0f);
        for (int f = 0; f < 60 * 3; ++f) w.run_frame(kFrame);
        const sw::Transform& t = v->object().transform();
        // Projects the move onto the final heading, so sliding sideways or backwards earns
        // nothing. A move of (1, 0, 5) with the machine facing +z counts as 5, above the 3
        // required.
        EXPECT_GT(glm::dot(t.position() - from, t.forward()), 3.0f) << "drove forward";
        // Compared with the machine's own number of wheels, since the machines need not all have
        // the same.
        EXPECT_EQ(v->wheels_on_ground(), static_cast<int>(v->wheels.size()));
        // The y of the up vector is the cosine of the tilt, so 0.99 allows about 8 degrees.
        EXPECT_GT(t.up().y, 0.99f) << "upright";
    }
}

// Free mode's Reset button puts the driven machine back where it was picked,
// upright and at rest, instead of restarting the scene; the camera comes
// with it.
TEST_F(GameplaySceneTest, FreeModeResetPutsTheMachineBackWhereItWasPicked) {
    ModeSelection::select_mode(GameMode::free);
    sw::World w;
    GameplayScript_Handler* gs = load(w);
    ASSERT_NE(gs, nullptr);
    // Four seconds of frames, so the buttons are checked on a scene that has settled into waiting
    // for a pick.
    for (int f = 0; f < 60 * 4; ++f) w.run_frame(kFrame);
    for (auto& b : gs->gpButtons) EXPECT_FALSE(b->active_self()) << "none before a pick";
    gs->Picker();
    for (int f = 0; f < 30; ++f) w.run_frame(kFrame);
    for (auto& b : gs->gpButtons) EXPECT_TRUE(b->active_self()) << b->path();
    sw::VehicleController* v = sw::VehicleController::current();
    ASSERT_NE(v, nullptr);
    // A reference and not a position: the same object is followed through the drive, the tipping
    // and the reset.
    sw::SceneObject& machine = v->object();
    const glm::vec3 picked(0, 0, -20);  // where the picker's machine stands in the scene
    v->set_throttle(1.0f);
    v->set_steer(1.0f);
    for (int f = 0; f < 60 * 3; ++f) w.run_frame(kFrame);
    // Guards the test itself. If the machine had hardly moved, the position check at the end would
    // pass without the reset doing anything.
    ASSERT_GT(glm::length(machine.transform().position() - picked), 5.0f);
    // The roll leaves the up vector's y near 0.17 and the turn leaves forward's z near 0.77, so
    // both orientation checks at the end have something to restore.
    machine.transform().set_euler_angles({0, 40, 80});  // on its side
    // Controls keep their last value from frame to frame. Left at full throttle, the machine would
    // drive away again after the reset and never be found at rest.
    v->set_throttle(0.0f);
    v->set_steer(0.0f);
    w.run_frame(kFrame);
    sw::SceneObject* reset = w.find_path("/UI/Hud/GameplayButtons/ResetButton");
    ASSERT_NE(reset, nullptr);
    // Reset acts once held (the scripted run holds it with a finger).
    reset->get_component<sw::game::HoldToAct>()->onHeld.invoke();
    w.run_frame(kFrame);
    // Read after a single frame, which is the point: a camera easing back over the distance driven
    // would still be on its way. The place expected is (0, 4.5, -29), above and behind the pick
    // position.
    const glm::vec3 camera = w.find_path("/MainCamera")->transform().position();
    EXPECT_LT(glm::length(camera - (picked + glm::vec3(0, 4.5f, -9))), 0.5f) << "it jumped too";
    // A second for the machine to settle on its wheels before position, tilt, speed and ground
    // contact are measured.
    for (int f = 0; f < 60; ++f) w.run_frame(kFrame);
    EXPECT_LT(glm::length(machine.transform().position() - picked), 0.05f);
    // A limit of 0.999 leaves less than 3 degrees of tilt, and the same bound on forward's z asks
    // for the original heading along +z.
    EXPECT_GT(machine.transform().up().y, 0.999f);
    EXPECT_GT(machine.transform().forward().z, 0.999f);
    EXPECT_NEAR(v->speed_kmh(), 0.0f, 0.05f);
    EXPECT_EQ(v->wheels_on_ground(), 4);
    EXPECT_FALSE(gs->loadingScreen->active_self()) << "the scene is not loaded again";
}

// Every store machine can be the one a marked parking level puts at its
// spawn point: it is the machine driven, the camera goes with it, and the
// level's bay and its cones see it.
TEST_F(GameplaySceneTest, EveryStoreMachineDrivesAMarkedParkingLevel) {
    // Level 0's spawn, facing +z up the lot, and the first cone on the
    // bend's inside; one completion by a store machine is in the scripts.
    const glm::vec3 spawn(-32, 0, -25);
    // Used at the end of each pass to work out a spot that touches the cone.
    const glm::vec3 cone(-28.41f, 0, -23.26f);
    for (int m = 0; m < sw::game::kMachineCount; ++m) {
        SCOPED_TRACE("machine " + std::to_string(m));
        reset_process_state();
        // Written after the reset, which replaces the settings store, and before the scene is
        // loaded, so that the controller finds machine m both selected and unlocked.
        sw::settings().set_int(sw::game::kCurrentSelectedPlayer, m);
        sw::settings().set_int(sw::game::unlocked_player_key(m), 1);
        ModeSelection::select_mode(GameMode::parking);
        sw::World w;
        GameplayScript_Handler* gs = load(w);
        ASSERT_NE(gs, nullptr);
        gs->LevelNo = 0;
        gs->TempLevelParking = true;
        for (int f = 0; f < 60 * 4; ++f) w.run_frame(kFrame);
        close_objective(w);
        // Asserted first, since everything below presumes that level 0 is one that takes the
        // store's machine. If the scene changes that mark, the failure shows here.
        ASSERT_TRUE(gs->returnLevelModelHandler()->storeMachine);
        sw::VehicleController* v = sw::VehicleController::current();
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->object().get_component<sw::VehicleController>(), v);
        // The driven machine has to come from the scene's Machines group, while the ordinary
        // player vehicle is switched off, so that two are not standing at the spawn.
        EXPECT_EQ(v->object().parent()->name(), "Machines");
        EXPECT_FALSE(w.find_path("/Players/PlayerVehicle")->active_self());
        // Measured before any throttle is given, so it checks the placement and not the driving.
        EXPECT_LT(glm::length(v->object().transform().position() - spawn), 0.1f);
        // A few metres ahead, the camera behind it.
        v->set_throttle(1.0f);
        // One second of full throttle and one of full brake: enough to leave the spawn, and slow
        // enough at the end for the camera to have caught up.
        for (int f = 0; f < 60; ++f) w.run_frame(kFrame);
        v->set_throttle(0.0f);
        v->set_brake(1.0f);
        for (int f = 0; f < 60; ++f) w.run_frame(kFrame);
        const glm::vec3 at = v->object().transform().position();
        // The spawn faces +z, so driving forward raises z from -25; anything above -24 passes.
        EXPECT_GT(at.z, spawn.z + 1.0f) << "it drove";
        const glm::vec3 camera = w.find_path("/MainCamera")->transform().position();
        // The same offset as in the reset test but with a looser limit, because this camera is
        // following a machine that has just been moving.
        EXPECT_LT(glm::length(camera - (at + glm::vec3(0, 4.5f, -9))), 2.0f);
        // Set down against a cone: the level fails.
        v->object().transform().set_position(cone + glm::vec3(-0.6f, 0, 0));
        // The machine was put 0.6 short of the cone's x, at (-29.01, 0, -23.26), near enough for
        // the bodies to touch. Four seconds leave time for the contact to be noticed and the
        // failed screen to come up.
        for (int f = 0; f < 60 * 4; ++f) w.run_frame(kFrame);
        EXPECT_FALSE(gs->completeScreen->active_self());
        EXPECT_TRUE(gs->failedScreen->active_self());
    }
}

// Every level of the shipped scene can be finished by driving: a route for
// each, as a player would drive it (throttle, steering, brake, a working
// part's key), ends on the complete screen.
struct Leg {
    // The controls are held unchanged for `seconds`. In the routes below throttle and brake are 0
    // or 1 and steer runs from -1 to 1; a leg of zeros coasts or waits.
    float throttle, steer, brake, seconds;
    const char* key = nullptr;  // held through the leg
};
// `level` is the index given to LevelNo. A route that leaves out `start` gets 4 seconds; the
// parking routes set their own, because their traffic makes the moment of departure matter.
struct Route {
    GameMode mode;
    int level;
    std::vector<Leg> legs;
    float start = 4.0f;  // seconds before the first leg: past the loading screen and any cutscene
};

// The routes are played blind: the controls follow the clock and nothing corrects the course. A
// change to the vehicle physics, the level layout, the frame length or the number of frames before
// the first leg can therefore make a route miss, and it then has to be tuned again.
TEST_F(GameplaySceneTest, EveryLevelCanBeDrivenToItsCompleteScreen) {
    // Ten parking levels and three each of road, house and destructable. A level without an entry
    // is not driven, so one added to the scene needs a route here. Short bursts of throttle
    // between coasting legs hold the speed down through tight turns.
    const std::vector<Route> routes = {
        {GameMode::parking,
         0,
         {{1, 0, 0, 0.8f},
          {1, 1, 0, 0.3f},
          {0, 1, 0, 0.4f},
          {1, 1, 0, 0.3f},
          {0, 1, 0, 0.4f},
          {1, 1, 0, 0.3f},
          {0, 1, 0, 0.4f},
          {1, 1, 0, 0.3f},
          {0, 1, 0, 0.4f},
          {1, 1, 0, 0.3f},
          {0, 0, 0, 0.4f},
          {0, 0, 1, 1.0f},
          {0, 0, 0, 0.8f}},
         3.2f},
        {GameMode::parking,
         1,
         {{1, 0, 0, 0.9f},   {0, 0, 0, 0.6f},   {0, 0, 1, 0.3f},   {0, -1, 0, 0.4f},
          {1, -1, 0, 0.15f}, {0, -1, 0, 0.45f}, {1, -1, 0, 0.15f}, {0, -1, 0, 0.45f},
          {1, -1, 0, 0.15f}, {0, -1, 0, 0.45f}, {1, -1, 0, 0.15f}, {0, -1, 0, 0.45f},
          {1, -1, 0, 0.15f}, {0, -1, 0, 0.45f}, {0, -1, 0, 0.15f}, {1, 0, 0, 0.2f},
          {0, 0, 0, 0.5f},   {0, 0, 0, 0.5f},   {0, 0, 1, 0.3f},   {0, 0, 0, 0.8f}},
         3.2f},
        {GameMode::parking,
         2,
         {{1, 0, 0, 0.9f}, {0, 0, 0, 0.6f}, {0, 0, 1, 0.6f}, {0, 0, 0, 0.3f}, {0, 1, 0, 0.3f},
          {0, 1, 1, 0.2f}, {0, 1, 0, 0.4f}, {0, 1, 1, 0.2f}, {0, 1, 0, 0.4f}, {0, 1, 1, 0.2f},
          {0, 1, 0, 0.4f}, {0, 1, 1, 0.2f}, {0, 1, 0, 0.4f}, {0, 1, 1, 0.2f}, {0, 1, 0, 0.4f},
          {0, 1, 1, 0.2f}, {0, 1, 0, 0.4f}, {0, 1, 1, 0.2f}, {0, 0, 0, 0.4f}, {0, 0, 1, 0.2f},
          {0, 0, 0, 0.5f}, {1, 0, 0, 0.3f}, {0, 0, 0, 0.8f}},
         9.2f},
        {GameMode::parking,
         3,
         {{1, 0, 0, 1.0f},
          {0, 0, 0, 0.7f},
          {0, 0, 1, 0.3f},
          {0, 1, 0, 0.3f},
          {1, 1, 0, 0.15f},
          {0, 1, 0, 0.45f},
          {1, 1, 0, 0.15f},
          {0, 1, 0, 0.45f},
          {1, 1, 0, 0.15f},
          {0, 1, 0, 0.45f},
          {1, 0, 0, 0.2f},
          {0, 0, 0, 0.5f},
          {0, 0, 0, 0.5f},
          {0, 0, 1, 0.3f},
          {0, 0, 0, 0.8f}},
         3.2f},
        {GameMode::parking,
         4,
         {{1, 0, 0, 0.6f},  {1, -1, 0, 0.2f}, {0, -1, 0, 0.5f}, {1, -1, 0, 0.2f}, {0, -1, 0, 0.5f},
          {1, 1, 0, 0.2f},  {0, 1, 0, 0.5f},  {1, 1, 0, 0.2f},  {0, 1, 0, 0.5f},  {1, 1, 0, 0.2f},
          {0, 1, 0, 0.5f},  {1, 1, 0, 0.2f},  {0, 1, 0, 0.5f},  {1, -1, 0, 0.2f}, {0, -1, 0, 0.5f},
          {1, -1, 0, 0.2f}, {0, -1, 0, 0.5f}, {1, -1, 0, 0.2f}, {0, -1, 0, 0.5f}, {1, -1, 0, 0.2f},
          {0, -1, 0, 0.5f}, {1, 1, 0, 0.2f},  {0, 1, 0, 0.5f},  {1, 1, 0, 0.2f},  {0, 1, 0, 0.5f},
          {1, 1, 0, 0.2f},  {0, 1, 0, 0.5f},  {1, 0, 0, 0.3f},  {0, 0, 0, 0.6f},  {0, 0, 1, 0.7f},
          {0, 0, 0, 0.8f}},
         3.2f},
        {GameMode::parking,
         5,
         {{1, 0, 0, 1.2f},  {0, 0, 0, 0.8f},  {0, 0, 1, 0.7f},  {0, 0, 0, 0.4f},  {0, 1, 0, 0.3f},
          {0, 1, 1, 0.2f},  {0, 1, 0, 0.4f},  {0, 1, 1, 0.2f},  {0, 1, 0, 0.4f},  {0, 1, 1, 0.2f},
          {0, 1, 0, 0.4f},  {0, 1, 1, 0.2f},  {0, 1, 0, 0.4f},  {0, 1, 1, 0.2f},  {0, 1, 0, 0.4f},
          {0, -1, 0, 0.5f}, {0, -1, 1, 0.2f}, {0, -1, 0, 0.4f}, {0, -1, 1, 0.2f}, {0, -1, 0, 0.4f},
          {0, -1, 1, 0.2f}, {0, -1, 0, 0.4f}, {0, -1, 1, 0.1f}, {0, -1, 0, 0.2f}, {0, 0, 0, 0.5f},
          {1, 0, 0, 0.2f},  {0, 0, 0, 0.8f}},
         8.2f},
        {GameMode::parking,
         6,
         {{1, 0, 0, 0.9f},   {0, 0, 0, 0.6f},   {0, 0, 1, 0.4f},   {0, 0, 0, 0.5f},
          {0, 0, 0, 2.0f},   {1, 0, 0, 1.0f},   {0, 0, 0, 0.6f},   {0, 0, 1, 0.3f},
          {0, -1, 0, 0.4f},  {1, -1, 0, 0.15f}, {0, -1, 0, 0.45f}, {1, -1, 0, 0.15f},
          {0, -1, 0, 0.45f}, {1, -1, 0, 0.15f}, {0, -1, 0, 0.45f}, {1, -1, 0, 0.15f},
          {0, -1, 0, 0.45f}, {1, -1, 0, 0.1f},  {0, -1, 0, 0.1f},  {1, 0, 0, 0.2f},
          {0, 0, 0, 0.5f},   {0, 0, 0, 0.5f},   {0, 0, 1, 0.3f},   {0, 0, 0, 0.8f}},
         3.2f},
        {GameMode::parking,
         7,
         {{1, 0, 0, 1.0f},
          {0, 0, 0, 0.5f},
          {1, 1, 0, 0.3f},
          {0, 1, 0, 0.4f},
          {1, 1, 0, 0.3f},
          {0, 1, 0, 0.4f},
          {1, 1, 0, 0.3f},
          {0, 1, 0, 0.4f},
          {1, 1, 0, 0.3f},
          {0, 1, 0, 0.4f},
          {1, 1, 0, 0.3f},
          {0, 1, 0, 0.4f},
          {1, 1, 0, 0.3f},
          {0, 1, 0, 0.4f},
          {1, 1, 0, 0.3f},
          {0, 1, 0, 0.2f},
          {0, 0, 0, 0.4f},
          {0, 0, 1, 0.8f},
          {0, 0, 0, 0.8f}},
         8.2f},
        {GameMode::parking,
         8,
         {{1, 0, 0, 0.9f},  {0, 0, 0, 0.6f},  {0, 0, 1, 0.6f},  {0, 0, 0, 0.3f},  {0, -1, 0, 0.3f},
          {0, -1, 1, 0.2f}, {0, -1, 0, 0.4f}, {0, -1, 1, 0.2f}, {0, -1, 0, 0.4f}, {0, -1, 1, 0.2f},
          {0, -1, 0, 0.4f}, {0, -1, 1, 0.2f}, {0, -1, 0, 0.4f}, {0, -1, 1, 0.2f}, {0, -1, 0, 0.4f},
          {0, -1, 1, 0.2f}, {0, -1, 0, 0.4f}, {0, -1, 1, 0.2f}, {0, 0, 0, 0.4f},  {0, 0, 1, 0.2f},
          {0, 0, 0, 0.5f},  {1, 0, 0, 0.3f},  {0, 0, 0, 0.8f}},
         3.2f},
        {GameMode::parking,
         9,
         {{1, 0, 0, 0.6f},  {1, -1, 0, 0.2f}, {0, -1, 0, 0.5f}, {1, -1, 0, 0.2f}, {0, -1, 0, 0.5f},
          {1, 1, 0, 0.2f},  {0, 1, 0, 0.5f},  {1, 1, 0, 0.2f},  {0, 1, 0, 0.5f},  {1, 1, 0, 0.2f},
          {0, 1, 0, 0.5f},  {1, 1, 0, 0.2f},  {0, 1, 0, 0.5f},  {1, -1, 0, 0.2f}, {0, -1, 0, 0.5f},
          {1, -1, 0, 0.2f}, {0, -1, 0, 0.5f}, {0, -1, 0, 0.2f}, {0, 0, 0, 0.3f},  {0, 0, 1, 0.45f},
          {0, 0, 0, 0.3f},  {0, 0, 0, 1.5f},  {1, 0, 0, 0.9f},  {0, 0, 0, 0.6f},  {0, 0, 1, 0.6f},
          {0, 0, 0, 0.3f},  {0, 1, 0, 0.3f},  {0, 1, 1, 0.2f},  {0, 1, 0, 0.4f},  {0, 1, 1, 0.2f},
          {0, 1, 0, 0.4f},  {0, 1, 1, 0.2f},  {0, 1, 0, 0.4f},  {0, 1, 1, 0.2f},  {0, 1, 0, 0.4f},
          {0, 1, 1, 0.2f},  {0, 1, 0, 0.4f},  {0, 1, 1, 0.2f},  {0, 1, 0, 0.4f},  {0, 1, 1, 0.2f},
          {0, 0, 0, 0.4f},  {0, 0, 1, 0.2f},  {0, 0, 0, 0.5f},  {1, 0, 0, 0.3f},  {0, 0, 0, 0.8f}},
         9.2f},
        // Road levels are steered: lanes between cones, a bend, a right turn.
        {GameMode::road,
         0,
         {{1, 0, 0, 7.5f},     {1, 0.5f, 0, 0.5f},  {1, 0.4f, 0, 0.5f},  {1, 0.2f, 0, 1.0f},
          {1, 0.1f, 0, 0.5f},  {1, 0, 0, 3.0f},     {1, -0.6f, 0, 0.5f}, {1, -0.4f, 0, 0.5f},
          {1, -0.2f, 0, 0.5f}, {1, -0.1f, 0, 1.5f}, {1, 0, 0, 1.0f},     {1, -0.6f, 0, 0.5f},
          {1, -0.4f, 0, 0.5f}, {1, -0.2f, 0, 0.5f}, {1, -0.1f, 0, 1.5f}, {1, 0, 0, 1.5f},
          {1, 0.1f, 0, 0.5f},  {1, 0.5f, 0, 0.5f},  {1, 0.4f, 0, 0.5f},  {1, 0.2f, 0, 0.5f},
          {1, 0.1f, 0, 1.5f},  {1, 0, 0, 1.5f}}},
        {GameMode::road,
         1,
         {{1, 0.7f, 0, 0.5f},  {1, 0.3f, 0, 1.0f},  {1, 0, 0, 0.5f},     {1, -0.6f, 0, 0.5f},
          {1, -0.4f, 0, 0.5f}, {1, 0, 0, 1.0f},     {1, -0.6f, 0, 0.5f}, {1, -0.4f, 0, 0.5f},
          {1, 0, 0, 0.5f},     {1, 1, 0, 1.0f},     {1, 0.6f, 0, 0.5f},  {1, 0.4f, 0, 1.0f},
          {1, 0.5f, 0, 0.5f},  {1, 0.4f, 0, 0.5f},  {1, 0.5f, 0, 0.5f},  {1, 0.2f, 0, 0.5f},
          {1, -0.2f, 0, 0.5f}, {1, -0.1f, 0, 0.5f}, {1, 0.1f, 0, 0.5f},  {1, 0, 0, 1.5f},
          {1, 0.4f, 0, 0.5f},  {1, 0.2f, 0, 0.5f},  {1, 0, 0, 2.5f}}},
        {GameMode::road,
         2,
         {{1, 0.2f, 0, 0.5f},  {1, 0, 0, 0.5f},    {1, 0.1f, 0, 0.5f}, {1, 0, 0, 0.5f},
          {1, -0.1f, 0, 1.0f}, {1, 0, 0, 3.5f},    {1, 0.6f, 0, 1.0f}, {1, 0, 0, 0.5f},
          {1, 1, 0, 1.0f},     {1, 0.9f, 0, 0.5f}, {1, 0.3f, 0, 0.5f}, {1, -0.1f, 0, 0.5f},
          {1, 0, 0, 0.5f},     {1, 0.1f, 0, 0.5f}, {1, 0, 0, 2.0f},    {1, -1, 0, 0.5f},
          {1, -0.9f, 0, 0.5f}, {1, 0.1f, 0, 0.5f}, {1, 0.5f, 0, 0.5f}, {1, 0.7f, 0, 0.5f},
          {1, 0.3f, 0, 0.5f},  {1, 0.1f, 0, 1.0f}, {1, 0, 0, 1.0f}}},
        {GameMode::house,
         0,
         {{0, 0, 0, 2.5f, "R"},
          {1, -1, 0, 0.6f},
          {1, 1, 0, 0.6f},
          {1, 0, 0, 1},
          {0, 0, 0, 2},
          {0, -1, 1, 1.5f},
          {0, 0, 0, 0.3f},
          {1, 0, 0, 1},
          {1, -1, 0, 0.6f},
          {1, 0, 0, 1},
          {0, 0, 0, 1.5f},
          {0, 1, 1, 1.3f},
          {0, 0, 0, 0.3f},
          {1, 0, 0, 2.5f},
          {1, 1, 0, 0.3f},
          {0, 0, 0, 2}}},
        {GameMode::house,
         1,
         {{1, -1, 0, 1.1f},
          {1, 0, 0, 0.5f},
          {1, 1, 0, 1.1f},
          {1, 0, 0, 0.3f},
          {0, 1, 1, 0.6f},
          {1, 1, 0, 2},
          {1, 0, 0, 1},
          {0, -1, 1, 0.5f},
          {1, -1, 0, 2}}},
        {GameMode::house,
         2,
         {{0, 0, 0, 7.2f},  // its fly-over
          {0, 0, 0, 3, "R"},
          {1, -1, 0, 0.7f},
          {1, 1, 0, 0.7f},
          {1, 0, 0, 1},
          {0, 0, 0, 1},
          {0, -1, 1, 1.5f},
          {0, 0, 0, 0.5f},
          {1, 1, 0, 0.8f},
          {1, -1, 0, 0.6f},
          {1, 0, 0, 1},
          {0, 0, 0, 1},
          {0, 1, 1, 1.2f},
          {0, 0, 0, 0.5f},
          {1, 0, 0, 3.5f}}},
        {GameMode::destructable, 0, {{1, -1, 0, 1.2f}, {1, 1, 0, 1.2f}, {1, 0, 0, 2.5f}}},
        {GameMode::destructable, 1, {{1, -1, 0, 2.2f}, {1, 1, 0, 2.2f}, {1, 0, 0, 3}}},
        {GameMode::destructable, 2, {{1, 1, 0, 2.2f}, {1, -1, 0, 2.2f}, {1, 0, 0, 3.5f}}},
    };
    for (const Route& r : routes) {
        SCOPED_TRACE(std::to_string(static_cast<int>(r.mode)) + " level " +
                     std::to_string(r.level));
        // Each route starts from the same seed and fresh settings, so its outcome does not depend
        // on the routes played before it.
        reset_process_state();
        // A level that takes the store's pick gets the picker, the pickup's twin.
        sw::settings().set_int(sw::game::kCurrentSelectedPlayer, 2);
        sw::settings().set_int(sw::game::unlocked_player_key(2), 1);
        ModeSelection::select_mode(r.mode);
        sw::World w;
        GameplayScript_Handler* gs = load(w);
        ASSERT_NE(gs, nullptr);
        // The level and the overrides go in before the first frame, as the controller has to find
        // them when it starts.
        gs->LevelNo = r.level;
        gs->TempLevelParking = gs->TempLevelRoad = gs->TempLevelHouse = gs->TempLevelDest = true;
        // Two frames more, as a script's start: the parking levels' traffic
        // runs on the level's own clock.
        for (int f = 0; f < static_cast<int>(r.start * 60.0f + 0.5f) + 2; ++f) w.run_frame(kFrame);
        // With the dialog already up, this adds exactly one frame. A start of 3.2 seconds then
        // means 192 + 2 + 1 = 195 frames before the first leg.
        close_objective(w);
        // Looked up once play has begun, because a level may swap the player's vehicle for the
        // store's machine.
        sw::VehicleController* v = sw::VehicleController::current();
        ASSERT_NE(v, nullptr);
        for (const Leg& leg : r.legs) {
            // Every leg sets all three controls, so nothing carries over from the leg before.
            v->set_throttle(leg.throttle);
            v->set_steer(leg.steer);
            v->set_brake(leg.brake);
            // The key goes down before the leg's frames and comes up after them, with new_frame()
            // following each change so that the input state moves on. A key is never left held
            // into the next leg.
            if (leg.key) {
                sw::input().set_key(leg.key, true);
                sw::input().new_frame();
            }
            // Adding 0.5 rounds to the nearest whole frame, where the bare cast would drop a
            // fraction lost to float arithmetic. A leg of 0.15 seconds runs 9 frames and one of
            // 2.5 seconds runs 150.
            for (int f = 0; f < static_cast<int>(leg.seconds * 60.0f + 0.5f); ++f)
                w.run_frame(kFrame);
            if (leg.key) {
                sw::input().set_key(leg.key, false);
                sw::input().new_frame();
            }
        }
        // Released and braked for three seconds, so that the machine comes to rest and the level
        // has time to bring up its complete screen.
        v->set_throttle(0);
        v->set_steer(0);
        v->set_brake(1);
        for (int f = 0; f < 60 * 3; ++f) w.run_frame(kFrame);
        EXPECT_TRUE(gs->completeScreen->active_self());
    }
}

}  // namespace
