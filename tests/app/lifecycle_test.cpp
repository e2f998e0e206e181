/*
 * Checks the program's answer to leaving and returning to the foreground: the store is flushed,
 * the sound pauses, and a level in play gets its pause screen. The fixture installs that answer
 * over a store on disk, and the tests report AppEvents to it directly. Results are read from the
 * stage's screens, the listener's pause state and the log, where only lines written since from_
 * count. Log wording is therefore part of what these tests fix.
 */
#include "app/lifecycle.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <random>
#include <string>

#include "levelplay/gameplay_stage.hpp"
#include "platform/audio/audio.hpp"
#include "platform/core/app_state.hpp"

namespace {

namespace fs = std::filesystem;
using levelplay_test::log_lines_with;
using levelplay_test::Stage;
using sw::AppEvent;
using sw::game::GameMode;
using sw::game::LevelMode;
using sw::game::LevelModel_Handler;
using sw::game::ModeSelection;

// The game's answer installed as the program installs it, over a store on
// disk (only a file has something to flush).
class LifecycleTest : public ::testing::Test {
  protected:
    void SetUp() override {
        levelplay_test::reset_process_state();
        sw::reset_audio();
        sw::reset_app_state();
        sw::set_app_state_handler(sw::app::answer_app_state);
        // The process id and a random number keep test runs side by side out of each other's
        // directory.
        dir_ = fs::temp_directory_path() / ("sw-lifecycle-test-" + std::to_string(getpid()) + "-" +
                                            std::to_string(std::random_device{}()));
        sw::install_settings(sw::SettingsStore::open(dir_.string()));
        ModeSelection::select_mode(GameMode::parking);
        // Taken last, so lines logged during the setup are not counted.
        from_ = sw::log::line_count();
    }
    void TearDown() override {
        // Back in front, so the next test starts there.
        sw::report_app_event(AppEvent::restore, "test over");
        sw::reset_app_state();
        sw::reset_audio();
        // Replaces the store on disk before its directory is removed.
        sw::install_settings(sw::SettingsStore::open_in_memory());
        std::error_code ec;
        // The error_code form does not throw, so a directory that cannot be removed does not fail
        // the test.
        fs::remove_all(dir_, ec);
    }

    int logged(const std::string& part) const { return log_lines_with(from_, part); }
    // A flush is seen only through its log line; changing that message breaks every count here.
    int flushes() const { return logged("settings: flushed"); }

    fs::path dir_;
    std::size_t from_ = 0;
};

// One state a level can be in when the app goes away, with the pause screen and the log line
// expected for it.
struct PauseCase {
    const char* what;
    std::function<void(Stage&)> before;  // from a level that has just come up
    bool pause_screen;                   // after going away and after coming back
    const char* logged;
};

TEST_F(LifecycleTest, PausesOnlyALevelInPlayAndTheScreenWaitsForThePlayer) {
    const PauseCase cases[] = {
        {"in play", [](Stage& s) { s.start_play(); }, true, "paused, the app is in the background"},
        {"loading", [](Stage& s) { s.frames(2); }, false, "not paused: loading"},
        {"objective up", [](Stage& s) { s.until(3.5); }, false, "not paused: the objective is up"},
        {"decided",
         [](Stage& s) {
             s.until(3.5);
             // No frame runs after this, so the level is decided while its complete screen is not
             // up yet. The next case passes 0 and runs two frames to get the screen as well.
             s.gs->LevelCompleteEvent(0.5f);
         },
         false, "not paused: the level is over"},
        {"complete screen up",
         [](Stage& s) {
             s.until(3.5);
             s.gs->LevelCompleteEvent(0.0f);
             s.frames(2);
             // A failed ASSERT leaves only this lambda; the rest of the case still runs.
             ASSERT_TRUE(s.complete->active_self());
         },
         false, "not paused: the level is over"},
        {"already paused",
         [](Stage& s) {
             s.start_play();
             s.gs->pauseGameDialoug();
         },
         true, "not paused: already paused"},
    };
    for (const PauseCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Built anew for each case, so a paused or finished level does not reach the next one.
        Stage s;
        s.add_level<LevelModel_Handler>(LevelMode::parking);
        c.before(s);
        // Taken after the case's preparation, so only the flush caused by going away is measured.
        const int flushed = flushes();
        sw::report_app_event(AppEvent::minimize, "minimised");
        EXPECT_EQ(s.pause_screen->active_self(), c.pause_screen);
        // Exactly one line, which also shows that the level was asked once and gave the right
        // reason.
        EXPECT_EQ(logged(c.logged), 1);
        EXPECT_TRUE(sw::listener_paused());
        EXPECT_EQ(flushes(), flushed + 1);

        // Frames pass both while away and after the return, so a pause screen that opened or
        // closed late would be noticed.
        s.frames(30);
        sw::report_app_event(AppEvent::restore, "restored");
        s.frames(30);
        EXPECT_EQ(s.pause_screen->active_self(), c.pause_screen) << "only the player resumes";
        EXPECT_FALSE(sw::listener_paused());
        EXPECT_EQ(flushes(), flushed + 1) << "coming back writes nothing";
        // Starts the count afresh. Two cases expect "the level is over", and the second would
        // otherwise find two such lines.
        from_ = sw::log::line_count();
    }
}

TEST_F(LifecycleTest, ARunOfAwayEventsIsAnsweredOnce) {
    Stage s;
    s.add_level<LevelModel_Handler>(LevelMode::parking);
    // The objective is up at this point, so the level answers that it is not paused; the check
    // below matches the handler's prefix and counts that answer.
    s.until(3.5);
    // A desktop minimise takes the focus too; a phone says "will", then "did".
    for (AppEvent e : {AppEvent::focus_lost, AppEvent::minimize, AppEvent::background})
        sw::report_app_event(e, sw::app_event_name(e));
    EXPECT_TRUE(sw::app_in_background());
    EXPECT_EQ(flushes(), 1);
    EXPECT_EQ(logged("audio: paused"), 1);
    EXPECT_EQ(logged("GameplayScript_Handler: "), 1);
    for (AppEvent e : {AppEvent::restore, AppEvent::focus_gained, AppEvent::foreground})
        sw::report_app_event(e, sw::app_event_name(e));
    EXPECT_FALSE(sw::app_in_background());
    EXPECT_EQ(logged("audio: resumed"), 1);
    // And again: each time away flushes once more.
    sw::report_app_event(AppEvent::background, "background");
    // The count runs on from the first time away, so the second flush makes it 2.
    EXPECT_EQ(flushes(), 2);
}

TEST_F(LifecycleTest, SoundTheGameHadPausedStaysPaused) {
    // Paused before the app goes away, as the game itself might do it, so the return has to tell
    // this pause from its own.
    sw::set_listener_paused(true);
    sw::report_app_event(AppEvent::background, "background");
    EXPECT_TRUE(sw::listener_paused());
    sw::report_app_event(AppEvent::foreground, "foreground");
    EXPECT_TRUE(sw::listener_paused()) << "not the background's pause to end";
    EXPECT_EQ(logged("audio: resumed"), 0);
}

TEST_F(LifecycleTest, OutsideALevelTheStoreIsFlushedAndTheSoundPauses) {
    // Makes sure no level handler is alive, so the answer has to work without one.
    ASSERT_EQ(sw::game::GameplayScript_Handler::gsh.get(), nullptr);
    sw::report_app_event(AppEvent::focus_lost, "focus lost");
    EXPECT_EQ(flushes(), 1);
    EXPECT_TRUE(sw::listener_paused());
    sw::report_app_event(AppEvent::focus_gained, "focus gained");
    EXPECT_FALSE(sw::listener_paused());
}

TEST_F(LifecycleTest, AMissingPauseScreenIsLoggedAfterTheStoreAndTheSound) {
    Stage s;
    s.add_level<LevelModel_Handler>(LevelMode::parking);
    s.start_play();
    // Makes the pausing of the level fail. The checks below hold only if the flush and the sound
    // come before that step, or do not depend on it.
    s.gs->pauseScreen = nullptr;
    sw::report_app_event(AppEvent::minimize, "minimised");
    EXPECT_EQ(flushes(), 1);
    EXPECT_TRUE(sw::listener_paused());
    // The line carries the text given with the event, and the next check wants the missing screen
    // named in the log.
    EXPECT_EQ(logged("ERROR app: answering minimised:"), 1);
    EXPECT_EQ(logged("pauseScreen"), 1);
    s.frames(5);
    sw::report_app_event(AppEvent::restore, "restored");
    // The failed answer must not leave the sound paused once the app is back.
    EXPECT_FALSE(sw::listener_paused());
}

}  // namespace
