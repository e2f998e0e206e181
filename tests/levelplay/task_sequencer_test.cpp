// The task sequencer: one task shown at a time, its line in the controller's
// task line, advanced by callers; pick-ups and the parking target; the
// process-wide register.
#include "levelplay/TaskHandeler.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "levelplay/LevelTask.hpp"
#include "levelplay/gameplay_stage.hpp"
#include "platform/core/input.hpp"
#include "platform/core/log.hpp"
#include "platform/core/world.hpp"
#include "platform/data/scene_loader.hpp"
#include "platform/ui/ui.hpp"

namespace {

using levelplay_test::kFrame;
using sw::game::GameplayScript_Handler;
using sw::game::LevelTask;
using sw::game::TaskHandeler;

// A level as scene data lays it out: the controller with its task line, the
// player, three tasks (objects hidden) and the parking target.
constexpr const char* kLevel = R"({"objects": [
  {"name": "Controller", "active": false,
   "components": [{"type": "GameplayScript_Handler", "ScreenUi": "/UI/TaskLine#Text"}]},
  {"name": "UI", "children": [
    {"name": "TaskLine", "components": [{"type": "Text"}]}]},
  {"name": "Player", "active": false},
  {"name": "Parking", "active": false},
  {"name": "Level", "components": [
    {"type": "TaskHandeler", "taskNo": TASKNO,
     "levelTask": ["Tasks/T0#LevelTask", "Tasks/T1#LevelTask", "Tasks/T2#LevelTask"],
     "Player": "/Player", "Parking": "/Parking"}],
   "children": [{"name": "Tasks", "children": [
     {"name": "T0", "components": [{"type": "LevelTask", "TaskDiscription": "Drive to the site", "Tasks": "Obj"}],
      "children": [{"name": "Obj", "active": false}]},
     {"name": "T1", "components": [{"type": "LevelTask", "TaskDiscription": "Lift the beam", "Tasks": "Obj"}],
      "children": [{"name": "Obj", "active": false}]},
     {"name": "T2", "components": [{"type": "LevelTask", "TaskDiscription": "Park the crane", "Tasks": "Obj"}],
      "children": [{"name": "Obj", "active": false}]}]}]}
]})";

class TaskSequencerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        levelplay_test::reset_process_state();
        sw::input().clear();
        GameplayScript_Handler::gsh.reset();
        TaskHandeler::Instance.reset();
    }
    void TearDown() override {
        GameplayScript_Handler::gsh.reset();
        TaskHandeler::Instance.reset();
        sw::input().clear();
    }

    // Loads the level; the controller stays hidden (its own start-up is not
    // under test) and is registered by hand unless `with_controller` is off.
    void load(int task_no = 0, bool with_controller = true) {
        std::string text = kLevel;
        text.replace(text.find("TASKNO"), 6, std::to_string(task_no));
        auto loaded = sw::load_scene_text(text, "scenes/tasks.json", {});
        ASSERT_FALSE(loaded.error) << loaded.error->message();
        for (auto& r : loaded.roots) w.add_root(std::move(r));
        if (with_controller)
            GameplayScript_Handler::gsh =
                w.find_path("/Controller")->get_component<GameplayScript_Handler>();
        h = w.find_path("/Level")->get_component<TaskHandeler>();
        line = w.find_path("/UI/TaskLine")->get_component<sw::Text>();
        line->set_text("scene text");
        for (int i = 0; i < 3; ++i)
            task.push_back(w.find_path("/Level/Tasks/T" + std::to_string(i) + "/Obj"));
    }

    // Which task objects are active, as "010".
    std::string shown() const {
        std::string s;
        for (auto* t : task) s += t->active_self() ? '1' : '0';
        return s;
    }

    sw::World w;
    TaskHandeler* h = nullptr;
    sw::Text* line = nullptr;
    std::vector<sw::SceneObject*> task;
};

TEST_F(TaskSequencerTest, ThreeTasksAdvanceOneByOneInTheSameFrame) {
    load();
    ASSERT_NE(h, nullptr);
    // Level start runs in order: register, player, action list, then task.
    std::vector<std::string> seen;
    h->OnLevelStart.add([&] {
        seen.push_back(std::string(TaskHandeler::Instance.get() == h ? "instance " : "") +
                       (w.find_path("/Player")->active_self() ? "player " : "") + shown() + " " +
                       line->text());
    });
    w.run_frame(kFrame);
    EXPECT_EQ(seen, (std::vector<std::string>{"instance player 000 scene text"}));
    EXPECT_EQ(TaskHandeler::Instance.get(), h);
    EXPECT_EQ(shown(), "100");
    EXPECT_EQ(line->text(), "Drive to the site");

    struct Step {
        const char* shown;
        const char* line;
    };
    const Step steps[] = {{"010", "Lift the beam"}, {"001", "Park the crane"}};
    int expected_no = 0;
    for (const auto& s : steps) {
        h->StartNewTask(0.0f);  // no frame in between: it shows at once
        EXPECT_EQ(h->taskNo, ++expected_no);
        EXPECT_EQ(shown(), s.shown);
        EXPECT_EQ(line->text(), s.line);
        w.run_frame(kFrame);
        EXPECT_EQ(shown(), s.shown) << "a frame later";
    }
}

TEST_F(TaskSequencerTest, DelayKeepsOnlyTheRoutineAlive) {
    load();
    w.run_frame(kFrame);
    h->StartNewTask(5.0f);
    EXPECT_EQ(shown(), "010");
    EXPECT_EQ(line->text(), "Lift the beam");
    EXPECT_EQ(h->routine_count(), 1u);
    for (int i = 0; i < 4 * 60; ++i) w.run_frame(1.0);  // well past 5 s of game time
    EXPECT_EQ(h->routine_count(), 0u);
    EXPECT_EQ(shown(), "010");
    EXPECT_EQ(h->taskNo, 1);
}

TEST_F(TaskSequencerTest, AdvancingPastTheLastTaskHidesItAndStopsOnePastTheEnd) {
    load(2);
    w.run_frame(kFrame);
    ASSERT_EQ(shown(), "001");
    const auto before = sw::log::line_count();
    h->StartNewTask(0.0f);
    EXPECT_EQ(shown(), "000");
    EXPECT_EQ(h->taskNo, 3);
    EXPECT_EQ(line->text(), "Park the crane");
    EXPECT_EQ(sw::log::lines_since(before).size(), 1u);
    // A caller that keeps advancing every frame changes nothing more and
    // logs nothing more.
    const auto after = sw::log::line_count();
    for (int i = 0; i < 10; ++i) {
        h->StartNewTask(0.0f);
        w.run_frame(kFrame);
    }
    EXPECT_EQ(h->taskNo, 3);
    EXPECT_EQ(shown(), "000");
    EXPECT_EQ(sw::log::lines_since(after).size(), 0u);
}

TEST_F(TaskSequencerTest, LaterStartSkipsEarlierTasks) {
    load(1);
    w.run_frame(kFrame);
    EXPECT_EQ(shown(), "010");
    EXPECT_EQ(line->text(), "Lift the beam");
    h->StartNewTask(0.0f);
    EXPECT_EQ(shown(), "001");
    EXPECT_FALSE(task[0]->active_self());
}

TEST_F(TaskSequencerTest, StartOutsideTheListStopsTheStepAndIsLogged) {
    load(7);
    const auto before = sw::log::line_count();
    w.run_frame(kFrame);
    EXPECT_EQ(shown(), "000");
    EXPECT_EQ(line->text(), "scene text");
    // The earlier steps of the level start still ran.
    EXPECT_EQ(TaskHandeler::Instance.get(), h);
    EXPECT_TRUE(w.find_path("/Player")->active_self());
    const auto lines = sw::log::lines_since(before);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("TaskHandeler.start"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("levelTask index 7"), std::string::npos) << lines[0];
}

// The task line needs the controller: without one the task object still
// shows, the write stops and the log names the step.
TEST_F(TaskSequencerTest, MissingControllerStopsOnlyTheLineWrite) {
    load(0, false);
    auto before = sw::log::line_count();
    w.run_frame(kFrame);
    EXPECT_EQ(shown(), "100");
    EXPECT_EQ(line->text(), "scene text");
    auto lines = sw::log::lines_since(before);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("ERROR /Level TaskHandeler.start"), std::string::npos) << lines[0];

    before = sw::log::line_count();
    h->StartNewTask(0.0f);
    EXPECT_EQ(shown(), "010");
    EXPECT_EQ(h->taskNo, 1);
    lines = sw::log::lines_since(before);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("TaskHandeler.StartNewTask"), std::string::npos) << lines[0];
}

TEST_F(TaskSequencerTest, ParkingShowsFromTheSecondPickupAndStays) {
    load();
    auto* parking = w.find_path("/Parking");
    w.run_frame(kFrame);
    h->pickup();
    w.run_frame(kFrame);
    EXPECT_FALSE(parking->active_self());
    h->pickup();
    w.run_frame(kFrame);
    EXPECT_TRUE(parking->active_self());
    EXPECT_EQ(h->counter, 2);
    parking->set_active(false);  // something else hides it: the check shows it again
    w.run_frame(kFrame);
    EXPECT_TRUE(parking->active_self());
}

// Unlike the controller's register, the last sequencer to start takes it
// even while the earlier one still exists.
TEST_F(TaskSequencerTest, LastSequencerToStartHoldsTheRegister) {
    load();
    auto& second_obj = w.create_object("SecondLevel");
    second_obj.set_active(false);
    auto* second = sw::add_registered<TaskHandeler>(second_obj);
    second->Player = w.find_path("/Player");
    auto* t = sw::add_registered<LevelTask>(w.create_object("SecondTask"));
    t->Tasks = &w.create_object("SecondTaskObj");
    second->levelTask.emplace_back(t);
    w.run_frame(kFrame);
    EXPECT_EQ(TaskHandeler::Instance.get(), h);
    second_obj.set_active(true);
    w.run_frame(kFrame);
    EXPECT_EQ(TaskHandeler::Instance.get(), second);
    EXPECT_TRUE(h->object().alive());
}

TEST_F(TaskSequencerTest, SceneDataCallsReachTheOperations) {
    load();
    w.run_frame(kFrame);
    auto* info = sw::types().find("TaskHandeler");
    ASSERT_NE(info, nullptr);
    sw::OpArg delay;
    delay.f = 0.0f;
    info->op("StartNewTask")->invoke(*h, delay);
    EXPECT_EQ(shown(), "010");
    info->op("pickup")->invoke(*h, {});
    EXPECT_EQ(h->counter, 1);
    info->op("PlayerPosition")->invoke(*h, {});
    EXPECT_EQ(shown(), "010");
}

// ---- Words for the input in use ----------------------------------------------

struct WordsCase {
    const char* text;
    const char* touch;
    const char* keyboard;
    const char* pad;
    bool well_formed;
};

TEST(TaskWords, HintsNameTheControlOfTheInputInUse) {
    using D = sw::InputDevice;
    const WordsCase cases[] = {
        {"Lift it ({R|Lift})", "Lift it (Lift)", "Lift it (R)", "Lift it (RB)", true},
        {"raise ({R|Boom up}) and run out ({T|Out})", "raise (Boom up) and run out (Out)",
         "raise (R) and run out (T)", "raise (RB) and run out (right stick up)", true},
        {"{F|Lower} first", "Lower first", "F first", "LB first", true},
        // A key a pad has no name for is shown as the key.
        {"({Q|Quit})", "(Quit)", "(Q)", "(Q)", true},
        {"No hint here", "No hint here", "No hint here", "No hint here", true},
        {"", "", "", "", true},
        // Braces that make no hint stay as written; the hints around them work.
        {"{R Lift} now", "{R Lift} now", "{R Lift} now", "{R Lift} now", false},
        {"lift ({R|Lift", "lift ({R|Lift", "lift ({R|Lift", "lift ({R|Lift", false},
        {"{|Lift} {R|}", "{|Lift} {R|}", "{|Lift} {R|}", "{|Lift} {R|}", false},
        {"{{R|Lift}}", "{Lift}", "{R}", "{RB}", false},
        {"a } b {F|Lower}", "a } b Lower", "a } b F", "a } b LB", true},
    };
    for (const WordsCase& c : cases) {
        bool ok = !c.well_formed;
        EXPECT_EQ(sw::game::task_words(c.text, D::touch, &ok), c.touch) << c.text;
        EXPECT_EQ(ok, c.well_formed) << c.text;
        EXPECT_EQ(sw::game::task_words(c.text, D::keyboard), c.keyboard) << c.text;
        EXPECT_EQ(sw::game::task_words(c.text, D::pad), c.pad) << c.text;
    }
}

// The line follows the input in use: touch words from the start, key words
// once a key is pressed (a frame later), and back; a new task is written for
// the input in use at once.
TEST_F(TaskSequencerTest, TaskLineIsRewrittenWhenTheInputInUseChanges) {
    load();
    w.find_path("/Level/Tasks/T1")->get_component<LevelTask>()->TaskDiscription =
        "Lift the beam ({R|Lift}), then lower it ({F|Lower})";
    w.run_frame(kFrame);
    sw::input().note_device(sw::InputDevice::keyboard);
    w.run_frame(kFrame);
    EXPECT_EQ(line->text(), "Drive to the site") << "a line without hints stays";
    h->StartNewTask(0.0f);
    EXPECT_EQ(line->text(), "Lift the beam (R), then lower it (F)");
    struct Step {
        sw::InputDevice device;
        const char* line;
    };
    const Step steps[] = {
        {sw::InputDevice::touch, "Lift the beam (Lift), then lower it (Lower)"},
        {sw::InputDevice::pad, "Lift the beam (RB), then lower it (LB)"},
        {sw::InputDevice::keyboard, "Lift the beam (R), then lower it (F)"},
    };
    for (const Step& s : steps) {
        sw::input().note_device(s.device);
        w.run_frame(kFrame);
        EXPECT_EQ(line->text(), s.line);
    }
    // Something else writes the line (a counter): it stays until the input
    // in use changes again.
    line->set_text("Blocks: 3 / 5");
    for (int i = 0; i < 5; ++i) w.run_frame(kFrame);
    EXPECT_EQ(line->text(), "Blocks: 3 / 5");
}

TEST_F(TaskSequencerTest, BraceThatMakesNoHintIsShownAsWrittenAndWarnedOnce) {
    load();
    w.find_path("/Level/Tasks/T0")->get_component<LevelTask>()->TaskDiscription =
        "Lift ({R|Lift) the beam ({F|Lower})";
    const auto before = sw::log::line_count();
    w.run_frame(kFrame);
    EXPECT_EQ(line->text(), "Lift ({R|Lift) the beam (Lower)");
    for (auto d : {sw::InputDevice::keyboard, sw::InputDevice::touch, sw::InputDevice::pad}) {
        sw::input().note_device(d);
        w.run_frame(kFrame);
    }
    EXPECT_EQ(line->text(), "Lift ({R|Lift) the beam (LB)");
    EXPECT_EQ(levelplay_test::log_lines_with(before, "opens no {key|label} hint"), 1);
}

}  // namespace
