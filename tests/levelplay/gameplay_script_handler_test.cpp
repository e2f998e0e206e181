// The gameplay controller's start-up: registers, level choice, the loading
// screen, cutscene or objective, free mode, and what a broken level does.
#include "levelplay/GameplayScript_Handler.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include <glm/glm.hpp>

#include "frontend/SoundManager.hpp"
#include "levelplay/CutsceneCamera.hpp"
#include "levelplay/gameplay_stage.hpp"
#include "platform/render/effects.hpp"

namespace {

using namespace levelplay_test;
using sw::game::LevelModel_Handler;
using sw::game::LevelModel_HandlerDestructable;
using sw::game::LevelModel_HandlerHouse;
using sw::game::LevelModel_HandlerRoad;

// Each test starts from the state that reset_process_state leaves: no mode flag set, an empty
// in-memory settings store and the random seed 7. Tests that loop over several configurations call
// it again in every pass, because SetUp runs only once per test.
class GameplayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        reset_process_state();
        // Taken after the reset, so lines logged while resetting are not counted by later calls of
        // log_lines_with(log_from, ...).
        log_from = sw::log::line_count();
    }
    std::size_t log_from = 0;
};

// ---- level choice ---------------------------------------------------------------

struct SelectionCase {
    GameMode mode;
    LevelMode levels;
    // Settings keys are matched letter for letter, so the irregular spelling in the destructable
    // row has to stay as it is here and in the tests below.
    std::string_view selected_key, unlocked_key;
};

// Every pass fills all four lists with three levels and stores index 2, so 12 levels exist and
// exactly one, the third of the mode's own list, may be active. Index 2 differs from the fallback
// 0, which shows that the stored value was really read.
TEST_F(GameplayTest, StoredSelectionPicksTheLevelOfTheMode) {
    const SelectionCase cases[] = {
        {GameMode::parking, LevelMode::parking, "SelectedLevel", "TotalLevelsUnlocked"},
        {GameMode::road, LevelMode::road, "SelectedLevelRoad", "TotalLevelsUnlockedRoad"},
        {GameMode::house, LevelMode::house, "SelectedLevelHouse", "TotalLevelsUnlockedHouse"},
        {GameMode::destructable, LevelMode::destructable, "SelectedLevelDestuctable",
         "TotalLevelsUnlockedDestructable"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.selected_key));
        // Mode flags and settings outlive a Stage. Without this reset the keys stored by the
        // previous row would still be there and could hide a lookup under the wrong key.
        reset_process_state();
        ModeSelection::select_mode(c.mode);
        sw::settings().set_int(c.selected_key, 2);
        sw::settings().set_int(c.unlocked_key, 2);
        Stage s;
        for (int i = 0; i < 3; ++i) {
            s.add_level<LevelModel_Handler>(LevelMode::parking);
            s.add_level<LevelModel_HandlerRoad>(LevelMode::road);
            s.add_level<LevelModel_HandlerHouse>(LevelMode::house);
            s.add_level<LevelModel_HandlerDestructable>(LevelMode::destructable);
        }
        s.frames(1);
        for (LevelMode m :
             {LevelMode::parking, LevelMode::road, LevelMode::house, LevelMode::destructable})
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(s.level(m, i).active_self(), m == c.levels && i == 2);
        // An ASSERT, because the next line dereferences the model.
        ASSERT_NE(s.gs->level_model(c.levels), nullptr);
        EXPECT_EQ(&s.gs->level_model(c.levels)->object(), &s.level(c.levels, 2));
        // Only the active mode has a level model.
        int models = (s.gs->returnLevelModelHandler() != nullptr) +
                     (s.gs->returnLevelModelHandlerroad() != nullptr) +
                     (s.gs->returnLevelModelHandlerHouse() != nullptr) +
                     (s.gs->returnLevelModelHandlerDest() != nullptr);
        // Together with the non-null check above, a count of one means that the single model
        // belongs to the chosen mode.
        EXPECT_EQ(models, 1);
    }
}

TEST_F(GameplayTest, ReadsSelectedAndUnlockedOnlyForTheSetMode) {
    ModeSelection::select_mode(GameMode::road);
    sw::settings().set_int("SelectedLevelRoad", 1);
    sw::settings().set_int("TotalLevelsUnlockedRoad", 4);
    // A decoy under the parking key. selectedLevel must still be 0 afterwards, which it would not
    // be if the controller read the keys of a mode that is not set.
    sw::settings().set_int("SelectedLevel", 2);
    Stage s;
    for (int i = 0; i < 3; ++i) s.add_level<LevelModel_HandlerRoad>(LevelMode::road);
    s.frames(1);
    EXPECT_EQ(s.gs->selectedLevelRoad, 1);
    EXPECT_EQ(s.gs->unlockedLevelRoad, 4);
    EXPECT_EQ(s.gs->selectedLevel, 0);
    EXPECT_EQ(s.gs->returnLevelModelHandlerroad(), s.gs->currentLevelModelRoad.get());
    EXPECT_EQ(s.gs->returnLevelModelHandler(), nullptr);
}

TEST_F(GameplayTest, FirstRunPlaysLevelZeroAndMarksComingFromGameplay) {
    ModeSelection::select_mode(GameMode::house);
    Stage s;
    for (int i = 0; i < 2; ++i) s.add_level<LevelModel_HandlerHouse>(LevelMode::house);
    // Building the Stage runs no frame, so the key must still be absent here. That ties the write
    // to the frame that follows.
    EXPECT_FALSE(sw::settings().has("ComingFromGP"));
    s.frames(1);
    EXPECT_TRUE(s.level(LevelMode::house, 0).active_self());
    EXPECT_FALSE(s.level(LevelMode::house, 1).active_self());
    // The default of -1 keeps a missing key apart from a stored value.
    EXPECT_EQ(sw::settings().get_int("ComingFromGP", -1), 1);
}

// The override flags are set after the Stage is built but before flush_creation, which is when the
// controller's creation step reads them. Road goes from the stored 0 to LevelNo 3, and the first
// frame then selects level 3. The destructable key is written too although that mode is not
// active, while the parking key stays absent because its flag was not set.
TEST_F(GameplayTest, TestOverrideStoresLevelNoAtCreation) {
    ModeSelection::select_mode(GameMode::road);
    sw::settings().set_int("SelectedLevelRoad", 0);
    Stage s;
    for (int i = 0; i < 4; ++i) s.add_level<LevelModel_HandlerRoad>(LevelMode::road);
    s.gs->TempLevelRoad = true;
    s.gs->TempLevelDest = true;
    s.gs->LevelNo = 3;
    s.w.flush_creation();
    EXPECT_EQ(sw::settings().get_int("SelectedLevelRoad"), 3);
    EXPECT_EQ(sw::settings().get_int("SelectedLevelDestuctable"), 3);
    EXPECT_FALSE(sw::settings().has("SelectedLevel"));
    s.frames(1);
    EXPECT_TRUE(s.level(LevelMode::road, 3).active_self());
    EXPECT_FALSE(s.level(LevelMode::road, 0).active_self());
}

TEST_F(GameplayTest, EverySetFlagSpawnsInOrder) {
    // Never assumes only one flag is set.
    ModeSelection::ParkingMoode = true;
    ModeSelection::HouseConstruction = true;
    Stage s;
    s.add_level<LevelModel_Handler>(LevelMode::parking, {.objective = "park"});
    s.add_level<LevelModel_HandlerHouse>(LevelMode::house, {.objective = "build"});
    s.frames(1);
    EXPECT_TRUE(s.level(LevelMode::parking, 0).active_self());
    EXPECT_TRUE(s.level(LevelMode::house, 0).active_self());
    s.until(3.1);
    // Both modes write the objective, house last.
    EXPECT_EQ(s.objective->text(), "build");
}

// ---- registers and creation -------------------------------------------------------

TEST_F(GameplayTest, OnlyTheFirstOfTwoControllersIsRegistered) {
    Stage s;
    auto& second = s.w.create_object("SecondController");
    // The Stage constructor has already added its own controller, so this one comes second and
    // must not take over gsh, even though both are created in the same first frame.
    auto* other = sw::add_registered<GameplayScript_Handler>(second);
    s.frames(1);
    EXPECT_EQ(GameplayScript_Handler::gsh.get(), s.gs);
    EXPECT_NE(GameplayScript_Handler::gsh.get(), other);
}

// The inner block destroys the first world at its closing brace. gsh must then read as null rather
// than point at the dead controller, and the next controller must be able to claim it.
TEST_F(GameplayTest, ANewSceneReplacesTheDeadRegister) {
    {
        Stage first;
        first.frames(1);
        EXPECT_EQ(GameplayScript_Handler::gsh.get(), first.gs);
    }
    EXPECT_EQ(GameplayScript_Handler::gsh.get(), nullptr);
    Stage second;
    second.frames(1);
    EXPECT_EQ(GameplayScript_Handler::gsh.get(), second.gs);
}

TEST_F(GameplayTest, CreationSetsTimeScaleAndHidesTheButtons) {
    // A stopped clock, as a paused game would leave it. Only flush_creation runs afterwards, so
    // the return to 1 has to come from creation and not from the first frame.
    sw::set_time_scale(0.0f);
    Stage s;
    s.w.flush_creation();
    EXPECT_EQ(sw::time().time_scale, 1.0f);
    EXPECT_TRUE(s.buttons_hidden());
}

// The Stage begins with the particles active and Env inactive, so both checks need a real change.
// The sky is drawn at random, so any entry of the list is accepted here.
TEST_F(GameplayTest, FirstFrameDressesTheScene) {
    Stage s;
    s.frames(1);
    EXPECT_FALSE(s.particles->active_self());
    EXPECT_TRUE(s.env->active_self());
    const sw::SkyMaterial* sky = &sw::active_sky(s.w);
    EXPECT_NE(std::find(s.skies.begin(), s.skies.end(), sky), s.skies.end());
}

TEST_F(GameplayTest, EverySkyCanBeChosen) {
    std::vector<bool> seen(3, false);
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
        reset_process_state();
        // Has to follow reset_process_state, which sets the seed to 7. In the other order all 40
        // passes would draw the same sky.
        sw::seed_random(seed);
        Stage s;
        s.frames(1);
        for (int i = 0; i < 3; ++i)
            if (&sw::active_sky(s.w) == s.skies[i]) seen[i] = true;
    }
    EXPECT_EQ(seen, std::vector<bool>(3, true));
}

TEST_F(GameplayTest, GameplayMusicPlaysWhenTheSoundManagerExists) {
    Stage s;
    // The sound manager is added before the first frame, so it is already there when the
    // controller starts and asks for the music.
    auto& audio = s.w.create_object("Audio");
    auto* sound = sw::add_registered<sw::game::SoundManager>(audio);
    sound->gamePlaySound = "gameplay_music";
    s.frames(1);
    ASSERT_NE(sound->music_channel(), nullptr);
    EXPECT_EQ(sound->music_channel()->clip, "gameplay_music");
    EXPECT_FLOAT_EQ(sound->music_channel()->volume(), 0.65f);
}

TEST_F(GameplayTest, NoSoundManagerIsNoError) {
    Stage s;
    s.frames(1);
    EXPECT_EQ(log_lines_with(log_from, "ERROR"), 0);
}

// ---- loading screen, objective, buttons ------------------------------------------------

TEST_F(GameplayTest, LevelWithoutCutsceneOpensTheObjectiveAsTheLoadingScreenGoes) {
    ModeSelection::select_mode(GameMode::road);
    Stage s;
    s.add_level<LevelModel_HandlerRoad>(LevelMode::road, {.objective = "Roll the lane."});
    s.frames(1);
    EXPECT_TRUE(s.loading->active_self());
    s.until(2.95);
    EXPECT_TRUE(s.loading->active_self());
    EXPECT_FALSE(s.dialog->active_self());
    s.until(3.05);
    EXPECT_FALSE(s.loading->active_self());
    EXPECT_TRUE(s.dialog->active_self());
    EXPECT_EQ(s.objective->text(), "Roll the lane.");
    EXPECT_TRUE(s.gs->primaryObjectives);
    // The buttons wait for scene data (the dialog's close button).
    s.until(6.0);
    EXPECT_TRUE(s.buttons_hidden());
    EXPECT_FALSE(s.skip->active_self());
}

TEST_F(GameplayTest, ObjectiveDialogOpensOnlyOnce) {
    ModeSelection::select_mode(GameMode::parking);
    Stage s;
    auto* model = s.add_level<LevelModel_Handler>(LevelMode::parking, {.objective = "Park."});
    s.frames(1);
    // Opens the dialog early, while the loading screen is still up, so that the end of loading at
    // 3 s becomes a second caller.
    s.gs->ObjectiveDialoug();
    EXPECT_TRUE(s.dialog->active_self());
    EXPECT_EQ(s.objective->text(), "Park.");
    // Closed by the player; later callers (loading end, skip) leave it closed.
    s.dialog->set_active(false);
    // Changing the source text makes a second fill visible: if any later caller wrote the
    // objective again, the text would read "changed".
    model->primaryObjective = "changed";
    s.gs->ObjectiveDialoug();
    s.until(3.1);
    model->skipCutSceneHandler();
    EXPECT_FALSE(s.dialog->active_self());
    EXPECT_EQ(s.objective->text(), "Park.");
}

// Loading ends at 3 s and the cutscene lasts 8 s, so the skip button is due at 3 + 4 = 7 s and the
// end at 3 + 8 = 11 s. Each moment is checked 0.05 s before and after.
TEST_F(GameplayTest, CutsceneHidesButtonsShowsSkipAtHalfAndButtonsAtItsEndWithoutSkip) {
    ModeSelection::select_mode(GameMode::road);
    Stage s;
    s.add_level<LevelModel_HandlerRoad>(
        LevelMode::road, {.objective = "Watch.", .cutscene = true, .cutscene_duration = 8.0f});
    s.frames(1);
    s.gs->showButtons();  // whatever came before, the cutscene hides them
    s.until(3.05);
    EXPECT_FALSE(s.loading->active_self());
    EXPECT_TRUE(s.buttons_hidden());
    EXPECT_FALSE(s.dialog->active_self());
    s.until(6.95);
    EXPECT_FALSE(s.skip->active_self());
    s.until(7.05);
    EXPECT_TRUE(s.skip->active_self());
    EXPECT_TRUE(s.buttons_hidden());
    // The Stage creates DrivingCanvas active, so it must have been switched off by now.
    EXPECT_FALSE(s.driving->active_self()) << "no driving during the intro";
    s.until(10.95);
    EXPECT_TRUE(s.buttons_hidden());
    EXPECT_FALSE(s.dialog->active_self());
    EXPECT_TRUE(s.skip->active_self());
    s.until(11.05);
    EXPECT_TRUE(s.buttons_active());
    EXPECT_FALSE(s.driving->active_self()) << "no machine is driven here, so no pedals";
    EXPECT_TRUE(s.dialog->active_self());
    EXPECT_EQ(s.objective->text(), "Watch.");
    EXPECT_FALSE(s.skip->active_self()) << "the skip button goes with the cutscene";
}

TEST_F(GameplayTest, SkipBringsButtonsAndObjectiveAtOnceAndTheEndDoesNothing) {
    ModeSelection::select_mode(GameMode::destructable);
    Stage s;
    auto* model = s.add_level<LevelModel_HandlerDestructable>(
        LevelMode::destructable,
        {.objective = "Knock it down.", .cutscene = true, .cutscene_duration = 8.0f});
    // Between the skip button's arrival at 7 s and the cutscene's end at 11 s. The ASSERT stops
    // the test if the button is not up, since a skip would then prove nothing.
    s.until(8.0);
    ASSERT_TRUE(s.skip->active_self());
    model->skipCutSceneHandler();
    EXPECT_FALSE(s.skip->active_self());
    EXPECT_TRUE(s.buttons_active());
    EXPECT_TRUE(s.dialog->active_self());
    EXPECT_EQ(s.objective->text(), "Knock it down.");
    // The dialog is closed and the buttons hidden by hand so that the end at 11 s would betray
    // itself if it still opened or showed anything.
    s.dialog->set_active(false);
    s.gs->hideButtons();
    s.until(12.0);  // past the cutscene's end
    EXPECT_TRUE(s.buttons_hidden());
    EXPECT_FALSE(s.dialog->active_self());
}

TEST_F(GameplayTest, SkipFlagFromSceneDataSilencesTheCutsceneEnd) {
    ModeSelection::select_mode(GameMode::house);
    Stage s;
    auto* model = s.add_level<LevelModel_HandlerHouse>(
        LevelMode::house, {.cutscene = true, .cutscene_duration = 2.0f});
    // Sets the flag alone, without skipCutSceneHandler, so neither buttons nor dialog are brought
    // in by a skip. The cutscene runs from 3 to 5 s: its end must still remove the skip button but
    // leave the buttons and the dialog as they are.
    model->skipCutScene = true;
    s.until(4.95);
    EXPECT_TRUE(s.skip->active_self());
    s.until(6.0);
    EXPECT_FALSE(s.skip->active_self()) << "it goes with the cutscene all the same";
    EXPECT_TRUE(s.buttons_hidden());
    EXPECT_FALSE(s.dialog->active_self());
}

TEST_F(GameplayTest, ZeroLengthCutsceneEndsOnTheNextFrame) {
    ModeSelection::select_mode(GameMode::road);
    Stage s;
    s.add_level<LevelModel_HandlerRoad>(LevelMode::road,
                                        {.cutscene = true, .cutscene_duration = 0.0f});
    // The end of the loading screen is found by stepping frame by frame instead of assuming a
    // frame number. The one frame run after the loop is then the first after the cutscene began,
    // and that frame must already end it.
    s.until(3.0 + kFrame / 2);
    while (s.loading->active_self()) s.frames(1);
    EXPECT_TRUE(s.buttons_hidden());
    s.frames(1);
    EXPECT_TRUE(s.buttons_active());
    EXPECT_TRUE(s.dialog->active_self());
}

// One physics step adds 0.003, from 0.5 to 0.503. At 50 steps a second the remaining 0.497 needs
// 166 steps, about 3.3 s, so by 10 s the bar must be full, held at exactly 1, and Isloading
// cleared.
TEST_F(GameplayTest, LoadingBarCreepsEveryPhysicsStepUntilFull) {
    Stage s;
    s.gs->Isloading = true;
    s.bar->set_fill_amount(0.5f);
    s.frames(2);  // 1/30 s: one physics step at 50 a second
    EXPECT_NEAR(s.bar->fill_amount(), 0.503f, 1e-5);
    s.until(10.0);
    EXPECT_EQ(s.bar->fill_amount(), 1.0f);
    EXPECT_FALSE(s.gs->Isloading);
    s.bar->set_fill_amount(0.2f);  // a cleared flag fills nothing
    s.frames(10);
    EXPECT_EQ(s.bar->fill_amount(), 0.2f);
}

// A level is in the parking list but no flag is set, so it must stay inactive. The loading screen
// and Env do not depend on a mode and behave as usual.
TEST_F(GameplayTest, NoModeLeavesOnlyTheEnvironmentAfterTheLoadingScreen) {
    Stage s;
    s.add_level<LevelModel_Handler>(LevelMode::parking);
    s.frames(1);
    EXPECT_TRUE(s.loading->active_self());
    s.until(3.1);
    EXPECT_FALSE(s.loading->active_self());
    EXPECT_FALSE(s.level(LevelMode::parking, 0).active_self());
    EXPECT_FALSE(s.dialog->active_self());
    EXPECT_TRUE(s.env->active_self());
    EXPECT_TRUE(s.free_camera->active_self() == false);
}

// ---- free mode ---------------------------------------------------------------------

TEST_F(GameplayTest, FreeModeShowsTheOverviewAndHidesTheLevelUi) {
    ModeSelection::select_mode(GameMode::free);
    Stage s;
    s.add_level<LevelModel_Handler>(LevelMode::parking);
    s.add_level<LevelModel_HandlerRoad>(LevelMode::road);
    s.frames(1);
    // The first group starts inactive in the Stage and the second starts active, so each of the
    // eight checks needs the controller to have changed the object.
    for (auto* o : {s.free_camera, s.dummies, s.picker, s.pause}) EXPECT_TRUE(o->active_self());
    for (auto* o : {s.taskbar, s.driving, s.free_group, s.skip_level})
        EXPECT_FALSE(o->active_self());
    EXPECT_FALSE(s.level(LevelMode::parking, 0).active_self());
    EXPECT_FALSE(s.level(LevelMode::road, 0).active_self());
    EXPECT_TRUE(s.loading->active_self());
    s.until(3.1);
    EXPECT_FALSE(s.loading->active_self());
    EXPECT_FALSE(s.dialog->active_self());
}

TEST_F(GameplayTest, FreeModeDoesNothingInALevelMode) {
    ModeSelection::select_mode(GameMode::road);
    Stage s;
    s.add_level<LevelModel_HandlerRoad>(LevelMode::road);
    s.frames(1);
    // Called directly, as scene data could, to show that FreeMode itself tests the mode. The
    // camera keeps its inactive start state and the task bar its active one.
    s.gs->FreeMode();
    EXPECT_FALSE(s.free_camera->active_self());
    EXPECT_TRUE(s.taskbar->active_self());
}

// ---- levels that cannot be played as stored ----------------------------------------------

TEST_F(GameplayTest, StoredIndexOutsideTheListFallsBackToLevelZero) {
    // Valid indexes for three levels are 0 to 2. The values try the first one past the end, one
    // far beyond it and one below zero.
    for (int stored : {3, 99, -1}) {
        SCOPED_TRACE(stored);
        reset_process_state();
        ModeSelection::select_mode(GameMode::road);
        sw::settings().set_int("SelectedLevelRoad", stored);
        Stage s;
        for (int i = 0; i < 3; ++i)
            s.add_level<LevelModel_HandlerRoad>(LevelMode::road,
                                                {.objective = "level " + std::to_string(i)});
        // A fresh mark for each pass. Counting from log_from would include the warnings of earlier
        // passes, and exactly one is expected each time.
        std::size_t from = sw::log::line_count();
        s.frames(1);
        EXPECT_TRUE(s.level(LevelMode::road, 0).active_self());
        EXPECT_EQ(s.gs->selectedLevelRoad, 0);
        EXPECT_EQ(log_lines_with(from, "WARNING"), 1);
        EXPECT_EQ(log_lines_with(from, "SelectedLevelRoad " + std::to_string(stored)), 1);
        // The stored value is the player's: it stays.
        EXPECT_EQ(sw::settings().get_int("SelectedLevelRoad"), stored);
        s.until(3.1);
        EXPECT_EQ(s.objective->text(), "level 0");
    }
}

// With no model of the right type there is no objective or cutscene to wait for, so the end of
// loading has to show the buttons itself, or the player would be left without controls.
TEST_F(GameplayTest, LevelWithoutItsModelStillPlaysWithTheButtons) {
    ModeSelection::select_mode(GameMode::house);
    Stage s;
    sw::SceneObject& bare = s.add_bare_level(LevelMode::house);
    // A model of another mode does not count.
    sw::add_registered<LevelModel_HandlerRoad>(bare);
    s.frames(1);
    EXPECT_TRUE(bare.active_self());
    EXPECT_EQ(s.gs->returnLevelModelHandlerHouse(), nullptr);
    EXPECT_EQ(log_lines_with(log_from, "has no LevelModel_HandlerHouse"), 1);
    s.until(3.1);
    EXPECT_FALSE(s.loading->active_self());
    EXPECT_TRUE(s.buttons_active());
    EXPECT_FALSE(s.dialog->active_self());
    // Scene data may still open the dialog; its text stays as the scene left it.
    s.gs->ObjectiveDialoug();
    EXPECT_TRUE(s.dialog->active_self());
    EXPECT_EQ(s.objective->text(), "scene text");
}

TEST_F(GameplayTest, EmptyLevelListLogsAndGoesOn) {
    ModeSelection::select_mode(GameMode::parking);
    Stage s;
    s.frames(1);
    // An empty list is logged once and then treated like a level without a model: the loading
    // screen still goes away and the buttons appear.
    EXPECT_EQ(log_lines_with(log_from, "Levels is empty"), 1);
    s.until(3.1);
    EXPECT_FALSE(s.loading->active_self());
    EXPECT_TRUE(s.buttons_active());
}

// Two things are missing at once, and each must be logged exactly once. The active level, the
// stored ComingFromGP and the later dialog show that start-up carried on past both.
TEST_F(GameplayTest, MissingSceneDressingDoesNotStopTheLevel) {
    ModeSelection::select_mode(GameMode::road);
    Stage s(0);  // no sky at all
    s.gs->CompleteParticles.reset();
    s.add_level<LevelModel_HandlerRoad>(LevelMode::road, {.objective = "Still here."});
    s.frames(1);
    EXPECT_EQ(log_lines_with(log_from, "GameplayScript_Handler.start: SkyBoxes"), 1);
    EXPECT_EQ(log_lines_with(log_from, "CompleteParticles"), 1);
    EXPECT_TRUE(s.level(LevelMode::road, 0).active_self());
    EXPECT_EQ(sw::settings().get_int("ComingFromGP"), 1);
    s.until(3.1);
    EXPECT_TRUE(s.dialog->active_self());
    EXPECT_EQ(s.objective->text(), "Still here.");
}

TEST_F(GameplayTest, MissingLoadingImageStopsTheBarOnce) {
    Stage s;
    s.gs->Isloading = true;
    s.gs->LoadingImage.reset();
    // Thirty frames are half a second, about 25 physics steps. A single log line therefore means
    // Isloading was cleared at the first failure and not reported again on each step.
    s.frames(30);
    EXPECT_FALSE(s.gs->Isloading);
    EXPECT_EQ(log_lines_with(log_from, "LoadingImage"), 1);
}

// ---- the cutscene camera --------------------------------------------------------------

// A level's cutscene rig as the shipped levels have it: a camera whose
// Animator flies it when it is shown.
struct CutsceneRig {
    sw::game::CutsceneCamera* rig = nullptr;
    sw::SceneObject* camera = nullptr;
    // Call it after add_level and before the first frame, because the clip length is copied from
    // cutSceneDuration here and does not follow later changes. The holder hangs under the level
    // object, and the camera under the holder.
    CutsceneRig(Stage& s, sw::game::LevelModelBase& model) {
        auto& holder = s.w.create_object("Cutscene", &model.object());
        rig = sw::add_registered<sw::game::CutsceneCamera>(holder);
        camera = &s.w.create_object("CutsceneCam", &holder);
        // Hidden from the start, so a visible camera can only be the rig's doing, and showing it
        // is what sets the Animator off.
        camera->set_active(false);
        auto* clip = sw::add_registered<sw::AnimationClip>(*camera);
        clip->state_name = "Flyover";
        clip->times = {0.0f, model.cutSceneDuration};
        clip->positions = {{0, 20, -30}, {10, 5, 0}};
        auto* animator = sw::add_registered<sw::Animator>(*camera);
        animator->clips.emplace_back(clip);
        animator->default_state = "Flyover";
        rig->levelObject = &model.object();
        rig->cameraObject = camera;
    }
};

// The cutscene runs from 3 to 7 s. The camera's path from (0, 20, -30) to (10, 5, 0) is 35 units
// long, and the 1.8 s between the two samples would cover nearly 16 of them at even speed. The
// limit of 3 only has to tell flying from standing still.
TEST_F(GameplayTest, CutsceneCameraFliesDuringTheCutsceneOnly) {
    ModeSelection::select_mode(GameMode::road);
    Stage s;
    auto* model = s.add_level<LevelModel_HandlerRoad>(
        LevelMode::road, {.cutscene = true, .cutscene_duration = 4.0f});
    CutsceneRig r(s, *model);
    s.until(2.9);
    EXPECT_FALSE(r.camera->active_self()) << "still behind the loading screen";
    s.until(3.2);
    EXPECT_TRUE(r.camera->active_self());
    glm::vec3 early = r.camera->transform().position();
    s.until(5.0);
    glm::vec3 mid = r.camera->transform().position();
    EXPECT_GT(glm::length(mid - early), 3.0f);
    s.until(6.95);
    EXPECT_TRUE(r.camera->active_self());
    s.until(7.1);
    EXPECT_FALSE(r.camera->active_self());
}

TEST_F(GameplayTest, SkipEndsTheCutsceneCamera) {
    ModeSelection::select_mode(GameMode::road);
    Stage s;
    auto* model = s.add_level<LevelModel_HandlerRoad>(
        LevelMode::road, {.cutscene = true, .cutscene_duration = 8.0f});
    CutsceneRig r(s, *model);
    s.until(4.0);
    EXPECT_TRUE(r.camera->active_self());
    // Skipped at 4 s, before the button would appear at 7 s, so the handler has to work without
    // it. Left alone, the camera would stay up until 11 s.
    model->skipCutSceneHandler();
    // Two frames give the rig time to notice the skip.
    s.frames(2);
    EXPECT_FALSE(r.camera->active_self());
}

TEST_F(GameplayTest, LevelWithoutCutsceneNeverShowsItsCutsceneCamera) {
    ModeSelection::select_mode(GameMode::road);
    Stage s;
    auto* model = s.add_level<LevelModel_HandlerRoad>(LevelMode::road);
    CutsceneRig r(s, *model);
    // Samples each half second from 0.5 to 7.5, which covers the loading screen, its end at 3 s
    // and a good while after. The clip has length 0 here, which does not matter as long as the
    // camera is never shown.
    for (double t = 0.5; t < 8.0; t += 0.5) {
        s.until(t);
        EXPECT_FALSE(r.camera->active_self()) << t;
    }
}

}  // namespace
