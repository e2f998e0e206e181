// The script runner plays the demo scene through the real program start-up.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "app/app.hpp"
#include "app/script_runner.hpp"
#include "platform/core/log.hpp"
#include "platform/core/world.hpp"
#include "platform/services/app_services.hpp"
#include "platform/services/clock.hpp"
#include "platform/store/settings_store.hpp"

namespace {

namespace fs = std::filesystem;

// What one run of the program left behind: its exit code, and the text it wrote to stderr, which
// the tests search for the failing line.
struct Run {
    int code;
    std::string err;
};

// Writes the text to a script file of its own, starts the program headless on scene 5 and plays
// it. The name becomes both the folder and the file name, so it must be unique among the tests and
// appears in error messages as "name.script:line".
Run run_script(const std::string& name, const std::string& text) {
    fs::path dir = fs::temp_directory_path() / ("sw-runner-" + name);
    // Anything left by an interrupted run is cleared first, since settings saved in the data
    // folder could change the result.
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::path script = dir / (name + ".script");
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // program opens the file.
    std::ofstream(script) << text;
    bool help = false;
    std::string error;
    auto options =
        sw::app::parse_options({"--headless", "--data-dir", (dir / "data").string(), "--assets",
                                SW_TEST_ASSETS, "--scene", "5", "--script", script.string()},
                               error, help);
    EXPECT_TRUE(options) << error;
    sw::log::set_quiet(true);
    // The capture covers only the run itself. It must be ended by GetCapturedStderr before another
    // one starts, as GoogleTest allows one stderr capture at a time.
    testing::internal::CaptureStderr();
    int code = sw::app::run(*options);
    std::string err = testing::internal::GetCapturedStderr();
    fs::remove_all(dir);
    return {code, err};
}

// One click must raise the counter from 0 to 1. It is read both from the label and from the
// component's field, so the click, the update and the display are covered together.
TEST(ScriptRunner, PassingScriptExitsZero) {
    auto r = run_script("pass",
                        "frames 2\n"
                        "click /UI/Panel/Press\n"
                        "expect text /UI/Panel/Count \"Presses: 1\"\n"
                        "expect field @DemoCounter.count 1\n");
    EXPECT_EQ(r.code, 0) << r.err;
}

// One script that must fail on its last line. The name also serves as the test's name and the
// script's file name, so it has to be unique and made of letters, digits and underscores.
struct FailCase {
    const char* name;
    const char* script;  // the failing line is the last one
    const char* message;
};

class ScriptRunnerFails : public testing::TestWithParam<FailCase> {};

TEST_P(ScriptRunnerFails, NamesFileLineAndWhatItGot) {
    const FailCase& c = GetParam();
    auto r = run_script(c.name, c.script);
    EXPECT_EQ(r.code, 1);
    int line = 1;
    // Counts a line end only if more text follows, since the final one doesn't start a new line.
    // "frames 1\nexpect ...\n" gives 2, and a one-line script gives 1.
    for (const char* p = c.script; *p; ++p) line += *p == '\n' && p[1] != '\0';
    // Joining the place and the message into one search string proves that they stand together, so
    // an error on another line can't satisfy the check.
    std::string where = std::string(c.name) + ".script:" + std::to_string(line) + ": ";
    EXPECT_NE(r.err.find(where + c.message), std::string::npos) << r.err;
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FailCase. Without it a failing parameter would be printed as raw bytes.
void PrintTo(const FailCase& c, std::ostream* os) {
    *os << c.name;
}

// Messages that end in a computed angle or position stop early, as in "got (47.99", because the
// remaining digits depend on float rounding. The local_rotation script first makes a check that
// holds, so it also shows that the failure is counted to the right line.
const FailCase kFails[] = {
    {"text", "frames 1\nexpect text /UI/Panel/Count \"Presses: 9\"\n",
     "expected \"Presses: 9\", got \"Presses: 0\""},
    {"field", "frames 1\nexpect field @DemoCounter.count 3\n", "expected 3, got 0"},
    {"scene", "expect scene Gameplay\n", "expected scene Gameplay, got scene 5 (Demo)"},
    {"store", "expect store TotalCoinsEarned 5\n", "expected \"TotalCoinsEarned\" = 5, got absent"},
    {"log", "frames 1\nexpect log \"never said\"\n", "expected log line \"never said\""},
    {"inactive", "frames 1\nexpect inactive /UI/Panel\n",
     "expected /UI/Panel inactive, got active"},
    {"missing", "click /UI/Nope\n", "no object at /UI/Nope"},
    {"load_index", "load 9\n", "load: no scene 9 in the scene list"},
    {"load_name", "load Nowhere\n", "load: no scene 'Nowhere' in the scene list"},
    {"interactable",
     "frames 1\ncall /UI/Panel/Press SetInteractable false\nclick /UI/Panel/Press\n",
     "expected /UI/Panel/Press to take a click, got a Button that is not interactable"},
    {"operation", "call @DemoCounter Nope\n", "@DemoCounter has no operation 'Nope'"},
    {"position", "frames 1\nexpect position /UI/Panel -1000 0 0 1\n",
     "expected /UI/Panel within 1 of (-1000, 0, 0), got ("},
    {"local_position", "frames 1\nexpect local-position /MainCamera -2 6.5 -4\n",
     "expected /MainCamera at local (-2, 6.5, -4) within 0.01, got (-2, 6.5, -5)"},
    {"rotation", "frames 1\nexpect rotation /Sun 48 36 0\n",
     "expected /Sun rotation (48, 36, 0) within 0.1, got (47.99"},
    {"local_rotation",
     "frames 1\nexpect local-rotation /MainCamera 9 8 0 0.5\nexpect "
     "local-rotation /MainCamera 9 10 0 1\n",
     "expected /MainCamera local rotation (9, 10, 0) within 1, got (9"},
};

// Uses the row's name as the test suffix in place of a running number, so one row can be picked by
// name with a filter.
INSTANTIATE_TEST_SUITE_P(Table, ScriptRunnerFails, testing::ValuesIn(kFails),
                         [](const auto& info) { return std::string(info.param.name); });

// Angles compare round the circle, as the engine reports them in [0, 360).
TEST(ScriptRunner, RotationsAndLocalPositionsThatHold) {
    // The second rotation check gives the same angles a turn away: 408 - 360 is 48, -325 + 360 is
    // 35, and 360 is 0. The last line is off by about 0.4 degrees, which its tolerance of 0.5
    // allows.
    auto r = run_script("angles",
                        "frames 1\n"
                        "expect local-position /MainCamera -2 6.5 -5\n"
                        "expect rotation /Sun 48 35 0\n"
                        "expect rotation /Sun 408 -325 360\n"
                        "expect local-rotation /MainCamera 9.4 8 0 0.5\n");
    EXPECT_EQ(r.code, 0) << r.err;
}

// No frames command stands between a load and the check after it, so the new scene must be in
// place by the next line. Loading scene 5 again must also give a fresh counter, with the label at
// 0.
TEST(ScriptRunner, LoadReplacesTheSceneBeforeTheNextLine) {
    auto r = run_script("load",
                        "load MainMenu\n"
                        "expect scene 1\n"
                        "load 5\n"
                        "expect scene Demo\n"
                        "expect text /UI/Panel/Count \"Presses: 0\"\n");
    EXPECT_EQ(r.code, 0) << r.err;
}

TEST(ScriptRunner, BadScriptIsRejectedBeforeItRuns) {
    auto r = run_script("bad", "frames 1\nwiat 2\n");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("bad.script:2: "), std::string::npos) << r.err;
}

// Like Run, but with a code of -1 when the options didn't parse; err then holds the parser's
// message.
struct ProgramRun {
    int code;
    std::string err;
};

// Adds the given arguments to a headless start on scene 5. Unlike run_script it neither creates
// nor removes the folder, so the caller prepares the files and cleans up afterwards.
ProgramRun run_program(const fs::path& dir, std::vector<std::string> args) {
    std::vector<std::string> all{"--headless", "--data-dir",   (dir / "data").string(),
                                 "--assets",   SW_TEST_ASSETS, "--scene",
                                 "5"};
    all.insert(all.end(), args.begin(), args.end());
    bool help = false;
    std::string error;
    auto options = sw::app::parse_options(all, error, help);
    EXPECT_TRUE(options) << error;
    // Returning here keeps an empty optional from being dereferenced, and -1 matches none of the
    // exit codes the callers expect.
    if (!options) return {-1, error};
    sw::log::set_quiet(true);
    testing::internal::CaptureStderr();
    int code = sw::app::run(*options);
    return {code, testing::internal::GetCapturedStderr()};
}

// Only a regular file is opened (a pipe would block the start for ever), and
// the message says what the path is.
TEST(ScriptRunner, TheScriptMustBeAReadableFile) {
    fs::path dir = fs::temp_directory_path() / "sw-runner-script-file";
    fs::remove_all(dir);
    fs::create_directories(dir / "scripts");
    // The pipe has no writer, so a plain open for reading would hang the test; ASSERT makes sure
    // the pipe really exists before the case relies on it.
    ASSERT_EQ(::mkfifo((dir / "pipe.script").c_str(), 0600), 0);
    // Opening the stream is enough to create the file, which stays at zero bytes.
    std::ofstream(dir / "empty.script").flush();
    std::ofstream(dir / "notes.script") << "# only a comment\n\n";
    std::ofstream(dir / "locked.script") << "frames 1\n";
    fs::permissions(dir / "locked.script", fs::perms::none);
    // Code 2 means the path could not be used as a script at all; code 1 means the file was read
    // but held no commands.
    struct Case {
        std::string script;
        int code;
        std::string message;
    } cases[] = {
        {(dir / "scripts").string(), 2, ": a folder, not a script file"},
        {(dir / "nope.script").string(), 2, ": no such script file"},
        {"/dev/null", 2, ": a device, not a script file"},
        {(dir / "pipe.script").string(), 2, ": a named pipe, not a script file"},
        {(dir / "locked.script").string(), 2, ": cannot read the script: Permission denied"},
        // Nothing to play would pass having checked nothing.
        {(dir / "empty.script").string(), 1, ": no commands to play"},
        {(dir / "notes.script").string(), 1, ": no commands to play"},
    };
    for (const Case& c : cases) {
        // Root reads any file.
        if (c.script.ends_with("locked.script") && ::geteuid() == 0) continue;
        auto r = run_program(dir, {"--script", c.script});
        EXPECT_EQ(r.code, c.code) << c.script;
        // The whole of stderr is compared, so the message must be the only output and must begin
        // with the path just as it was given.
        EXPECT_EQ(r.err, c.script + c.message + "\n");
    }
    // The unreadable file can still be removed, as deleting depends on the rights of the folder
    // and not on those of the file.
    fs::remove_all(dir);
}

// A wait is checked against the frame limit before it becomes a frame
// count: converting 1e10 frames to an int would run none.
// Headless there is no drawn frame to ask: the check says so and passes. With
// a window it fails naming every text that was cut.
TEST(ScriptRunner, NoCutTextIsSkippedHeadlessAndNamesTheCutTexts) {
    // The log is shared by the whole process, so its length is noted first and only lines added by
    // this run are searched.
    const auto from = sw::log::line_count();
    auto r = run_script("no_cut", "frames 1\nexpect no-cut-text\n");
    EXPECT_EQ(r.code, 0) << r.err;
    bool said = false;
    for (const auto& line : sw::log::lines_since(from))
        said |= line.find("expect no-cut-text skipped: no window") != std::string::npos;
    EXPECT_TRUE(said);

    sw::World world;
    std::vector<sw::CutText> cut;
    // The host is built by hand, which lets the check run without a window. It holds a pointer to
    // world and a lambda that reads cut by reference, so both must outlive it, and the new list
    // assigned to cut below reaches the same host.
    sw::app::ScriptHost host{&world, 1.0 / 60, [] {}, nullptr, nullptr, [&] { return cut; }};
    const auto script = sw::script::parse("expect no-cut-text\n", "cut.script");
    EXPECT_EQ(sw::app::run_script(script, host), 0) << "nothing cut";
    cut = {{"/UI/Dialog/Text", "Scoop the rubble"}, {"/UI/Label", "Go"}};
    testing::internal::CaptureStderr();
    EXPECT_EQ(sw::app::run_script(script, host), 1);
    // Both texts must be named in the order of the list, each with its path and its quoted
    // content.
    EXPECT_NE(testing::internal::GetCapturedStderr().find(
                  "cut.script:1: expected no cut text, got /UI/Dialog/Text \"Scoop the rubble\", "
                  "/UI/Label \"Go\""),
              std::string::npos);
}

TEST(ScriptRunner, AWaitOfTooManyFramesFails) {
    fs::path dir = fs::temp_directory_path() / "sw-runner-long-wait";
    fs::remove_all(dir);
    fs::create_directories(dir);
    // A million seconds is the largest wait the parser accepts, so the refusal has to come from
    // the runner. At 0.0001 s a frame it makes 10,000,000,000 frames, above the int limit of
    // 2147483647.
    std::ofstream(dir / "long.script") << "frames 1\nwait 1000000\n";
    auto r = run_program(dir, {"--fixed-dt", "0.0001", "--script", (dir / "long.script").string()});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("long.script:2: wait 1e+06 is more than 2147483647 frames at 1e-04 s a "
                         "frame"),
              std::string::npos)
        << r.err;
    fs::remove_all(dir);
}

// A player at a terminal sees warnings and errors only; --verbose shows
// every line, and --log always gets every line.
TEST(ScriptRunner, TheConsoleShowsEveryLineOnlyWithVerbose) {
    fs::path dir = fs::temp_directory_path() / "sw-runner-console";
    fs::remove_all(dir);
    fs::create_directories(dir);
    // A failed check is an error line of the log.
    std::ofstream(dir / "warn.script") << "frames 2\nexpect scene 0\n";
    // Both passes play the same script, which fails because the run starts on scene 5 and the
    // script expects 0; hence the exit code of 1 each time.
    for (bool verbose : {false, true}) {
        SCOPED_TRACE(verbose ? "--verbose" : "default");
        // The arguments are written out here instead of using run_program, because that helper
        // quiets the log, and the console output is what this test is about.
        std::vector<std::string> args{"--headless",
                                      "--data-dir",
                                      (dir / "data").string(),
                                      "--assets",
                                      SW_TEST_ASSETS,
                                      "--scene",
                                      "5",
                                      "--log",
                                      (dir / "log.txt").string(),
                                      "--script",
                                      (dir / "warn.script").string()};
        if (verbose) args.push_back("--verbose");
        bool help = false;
        std::string error;
        auto options = sw::app::parse_options(args, error, help);
        ASSERT_TRUE(options) << error;
        // Without this, the second pass could find its lines in the file left by the first.
        fs::remove(dir / "log.txt");
        sw::log::set_quiet(false);
        testing::internal::CaptureStderr();
        EXPECT_EQ(sw::app::run(*options), 1);
        std::string err = testing::internal::GetCapturedStderr();
        // These log settings belong to the process and outlast the run, so they are put back
        // before the next pass and for the tests that follow.
        sw::log::set_quiet(true);
        sw::log::set_file("");
        sw::log::set_verbose(false);
        std::ifstream in(dir / "log.txt");
        // The extra parentheses around the first iterator keep this from being read as a function
        // declaration.
        std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(err.find("ERROR script"), std::string::npos) << err;
        // An ordinary information line: it must be on the console exactly when verbose is set,
        // while the file must have it in both passes. The error line is expected in both places
        // either way.
        EXPECT_EQ(err.find("settings: links from") != std::string::npos, verbose) << err;
        EXPECT_NE(file.find("settings: links from"), std::string::npos);
        EXPECT_NE(file.find("ERROR script"), std::string::npos);
    }
    fs::remove_all(dir);
}

}  // namespace

TEST(CommandLine, LevelTakesAWholeNumber) {
    // The last value is a whole number but too large for an int, and is refused with the same
    // message as text that isn't a number.
    for (const char* bad : {"three", "", "1.5", "99999999999"}) {
        bool help = false;
        std::string error;
        EXPECT_FALSE(sw::app::parse_options({"--level", bad}, error, help)) << bad;
        EXPECT_EQ(error, std::string("--level takes a level index from 0, not '") + bad + "'");
    }
    bool help = false;
    std::string error;
    // The option without a value must be refused too, not read past the end of the arguments.
    EXPECT_FALSE(sw::app::parse_options({"--level"}, error, help));
}

// --level must be one of the mode's levels (10 in each shipped mode); a
// refused one stops the run before the store is opened, so nothing is kept.
TEST(CommandLine, LevelIsOneOfTheModesLevels) {
    // Even -1 and 999 get through parse_options, as the ASSERT below requires; the range depends
    // on the mode and is checked when the program runs.
    struct Case {
        const char* mode;  // empty: no --mode
        int level;
        const char* error;  // empty: the level starts
    } cases[] = {
        {"parking", 0, ""},
        {"parking", 9, ""},
        {"parking", 10, "--level 10: parking has 10 levels (0 to 9)"},
        {"parking", 999, "--level 999: parking has 10 levels (0 to 9)"},
        {"parking", -1, "--level -1: parking has 10 levels (0 to 9)"},
        {"road", 9, ""},
        {"road", 10, "--level 10: road has 10 levels (0 to 9)"},
        {"house", 3, ""},
        {"house", -1, "--level -1: house has 10 levels (0 to 9)"},
        {"destructable", 9, ""},
        {"destructable", 999, "--level 999: destructable has 10 levels (0 to 9)"},
        {"free", 2, "--level needs --mode parking, road, house or destructable"},
        {"", 2, "--level needs --mode parking, road, house or destructable"},
    };
    // For each mode, the setting that holds the chosen level comes first and the one for unlocked
    // levels second. The keys must be spelt exactly as the program writes them, or the lookup
    // returns its fallback.
    const std::pair<const char*, std::pair<const char*, const char*>> keys[] = {
        {"parking", {"SelectedLevel", "TotalLevelsUnlocked"}},
        {"road", {"SelectedLevelRoad", "TotalLevelsUnlockedRoad"}},
        {"house", {"SelectedLevelHouse", "TotalLevelsUnlockedHouse"}},
        {"destructable", {"SelectedLevelDestuctable", "TotalLevelsUnlockedDestructable"}},
    };
    fs::path dir = fs::temp_directory_path() / "sw-level-range";
    sw::log::set_quiet(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(c.level));
        // Each case starts without a data folder; otherwise one left by an accepted level would
        // make the check for an unopened store fail.
        fs::remove_all(dir);
        std::vector<std::string> args{"--headless",
                                      "--data-dir",
                                      (dir / "data").string(),
                                      "--assets",
                                      SW_TEST_ASSETS,
                                      "--scene",
                                      "5",
                                      "--frames",
                                      "1",
                                      "--level",
                                      std::to_string(c.level)};
        if (*c.mode) args.insert(args.end(), {"--mode", c.mode});
        bool help = false;
        std::string error;
        auto options = sw::app::parse_options(args, error, help);
        ASSERT_TRUE(options) << error;
        const auto from = sw::log::line_count();
        const int code = sw::app::run(*options);
        if (!*c.error) {
            EXPECT_EQ(code, 0);
            for (auto& [mode, key] : keys) {
                if (std::string(mode) != c.mode) continue;
                // Starting at a level must store that level under both keys, so --level 9 leaves 9
                // in each. The fallback of -1 equals no accepted level, so a missing selection is
                // noticed.
                EXPECT_EQ(sw::settings().get_int(key.first, -1), c.level);
                EXPECT_EQ(sw::settings().get_int(key.second, 0), c.level);
            }
            continue;
        }
        // A refused level gives code 2, and the reason is looked for in the log lines added since
        // this run began.
        EXPECT_EQ(code, 2);
        bool said = false;
        for (const auto& line : sw::log::lines_since(from))
            said |= line.find(c.error) != std::string::npos;
        EXPECT_TRUE(said) << c.error;
        EXPECT_FALSE(fs::exists(dir / "data")) << "the store was opened";
    }
    fs::remove_all(dir);
}

// Only dates the clock holds: a later one would overflow its time points.
TEST(CommandLine, NowIsADateTheClockHolds) {
    // The refusal text up to the opening quote; the rejected value and the closing quote are added
    // for each case.
    const std::string refused =
        "--now takes a local time \"YYYY-MM-DD HH:MM:SS\" in the years 1970 to 2200, not '";
    // The last second of 2200 passes and the first of 2201 doesn't, which fixes the upper edge.
    // The rows for 2262 and 1677 lie where signed 64-bit nanoseconds counted from 1970 run out. A
    // negative year and one of twenty digits must give the same message instead of wrapping to a
    // valid date.
    struct Case {
        const char* now;
        bool parses;
    } cases[] = {
        {"2200-12-31 23:59:59", true},  {"1970-01-02 00:00:00", true},
        {"2201-01-01 00:00:00", false}, {"2262-04-11 23:47:16", false},
        {"2300-01-01 00:00:00", false}, {"9999-12-31 23:59:59", false},
        {"1677-09-21 00:12:44", false}, {"1900-01-01 00:00:00", false},
        {"1969-12-30 00:00:00", false}, {"0000-01-01 00:00:00", false},
        {"-001-01-01 00:00:00", false}, {"99999999999999999999-01-01 00:00:00", false},
    };
    for (const Case& c : cases) {
        bool help = false;
        std::string error;
        const auto options = sw::app::parse_options({"--now", c.now}, error, help);
        EXPECT_EQ(options.has_value(), c.parses) << c.now;
        if (!c.parses) {
            EXPECT_EQ(error, refused + c.now + "'");
        }
    }
}

TEST(CommandLine, NowTakesALocalTimeAndSetTakesKeyEqualsValue) {
    struct Case {
        std::vector<std::string> args;
        bool parses;
    };
    // A date must exist in the calendar, so 30 February is refused although its form is right. A
    // preset may have an empty value but needs a key and the equals sign.
    const Case cases[] = {
        {{"--now", "2026-03-01 12:00:00"}, true},
        {{"--now", "2026-02-30 12:00:00"}, false},
        {{"--now", "12:00"}, false},
        {{"--now"}, false},
        {{"--set", "CurrentRewardIndex=6"}, true},
        {{"--set", "RewardsCompletionDateTime="}, true},
        {{"--set", "=6"}, false},
        {{"--set", "CurrentRewardIndex"}, false},
    };
    for (const Case& c : cases) {
        bool help = false;
        std::string error;
        // One row has the option alone, so the size is tested before args[1] is put into the
        // failure message.
        EXPECT_EQ(sw::app::parse_options(c.args, error, help).has_value(), c.parses)
            << c.args[0] << " " << (c.args.size() > 1 ? c.args[1] : "") << ": " << error;
    }
    // Each preset keeps the type its text reads as.
    fs::path dir = fs::temp_directory_path() / "sw-set-presets";
    fs::remove_all(dir);
    bool help = false;
    std::string error;
    auto options =
        sw::app::parse_options({"--headless", "--data-dir", (dir / "data").string(), "--assets",
                                SW_TEST_ASSETS, "--frames", "1", "--now", "2026-03-01 12:00:00",
                                "--set", "A=6", "--set", "B=0.5", "--set", "C=2026-03-01 11:00:00"},
                               error, help);
    ASSERT_TRUE(options) << error;
    sw::log::set_quiet(true);
    EXPECT_EQ(sw::app::run(*options), 0);
    // The fallbacks differ from the presets, so a missing key can't pass. 0.5 has an exact float
    // form, which makes the equality check sound, and the date must stay text although it begins
    // with digits.
    EXPECT_EQ(sw::settings().get_int("A", -1), 6);
    EXPECT_EQ(sw::settings().get_float("B", -1), 0.5f);
    EXPECT_EQ(sw::settings().get_text("C"), "2026-03-01 11:00:00");
    EXPECT_EQ(sw::now_text(), "2026-03-01 12:00:00");
    // The time given by --now is still in force after the run, as the line above shows, so it is
    // dropped here before later tests read the clock.
    sw::set_clock_for_tests(std::nullopt);
    fs::remove_all(dir);
}

TEST(CommandLine, ExitWhenInteractiveStopsAfterTheFirstFrameAndSaysWhen) {
    fs::path dir = fs::temp_directory_path() / "sw-exit-when-interactive";
    fs::remove_all(dir);
    bool help = false;
    std::string error;
    // Neither --frames nor a script limits this run, so it is --exit-when-interactive that has to
    // end it.
    auto options = sw::app::parse_options(
        {"--headless", "--data-dir", (dir / "data").string(), "--assets", SW_TEST_ASSETS, "--scene",
         "1", "--stats", "--exit-when-interactive"},
        error, help);
    ASSERT_TRUE(options) << error;
    sw::log::set_quiet(true);
    // The timing and the frame statistics go to stdout, unlike the script errors, so that is the
    // stream captured here.
    testing::internal::CaptureStdout();
    EXPECT_EQ(sw::app::run(*options), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("interactive after "), std::string::npos) << out;
    EXPECT_NE(out.find("stats: 1 frames"), std::string::npos)
        << "not the 600 of a plain run: " << out;
    fs::remove_all(dir);
}
