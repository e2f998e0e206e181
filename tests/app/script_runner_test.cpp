// The script runner plays the demo scene through the real program start-up.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "platform/core/log.hpp"
#include "platform/services/app_services.hpp"
#include "platform/services/clock.hpp"

namespace {

namespace fs = std::filesystem;

// The result of one program run: its exit code and the text it wrote to stderr.
struct Run {
    int code;
    std::string err;
};

// Writes the text to name.script in a fresh temporary directory, starts the program on scene 5
// with that script, and returns what came out. The name becomes both the directory and the script
// file name, so two tests that run at the same time need different names.
Run run_script(const std::string& name, const std::string& text) {
    fs::path dir = fs::temp_directory_path() / ("sw-runner-" + name);
    // A run that was cut short can leave its directory behind. Wiping it first means the script
    // starts without saved data.
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::path script = dir / (name + ".script");
    // The temporary stream closes at the end of this statement, so the script is complete on disk
    // before the program reads it.
    std::ofstream(script) << text;
    bool help = false;
    std::string error;
    auto options =
        sw::app::parse_options({"--headless", "--data-dir", (dir / "data").string(), "--assets",
                                SW_TEST_ASSETS, "--scene", "5", "--script", script.string()},
                               error, help);
    EXPECT_TRUE(options) << error;
    sw::log::set_quiet(true);
    // Capture covers the run alone. The text has to be fetched before the directory goes and the
    // result is returned, as the tests search it for script messages.
    testing::internal::CaptureStderr();
    int code = sw::app::run(*options);
    std::string err = testing::internal::GetCapturedStderr();
    fs::remove_all(dir);
    return {code, err};
}

// One click must show up in two places: the label the player reads and the count field of the
// component behind it. The captured stderr is printed on failure, since it names the script line
// that did not hold.
TEST(ScriptRunner, PassingScriptExitsZero) {
    auto r = run_script("pass",
                        "frames 2\n"
                        "click /UI/Panel/Press\n"
                        "expect text /UI/Panel/Count \"Presses: 1\"\n"
                        "expect field @DemoCounter.count 1\n");
    EXPECT_EQ(r.code, 0) << r.err;
}

// One script that must fail. The name is also the test's suffix and the script's file name, so it
// has to be unique and made of letters, digits and underscores, as GoogleTest demands of parameter
// names.
struct FailCase {
    const char* name;
    const char* script;  // the failing line is the last one
    // Looked for as a part of stderr, so a message may stop early where the remaining digits are
    // not worth fixing, as in "got (47.99".
    const char* message;
};

class ScriptRunnerFails : public testing::TestWithParam<FailCase> {};

TEST_P(ScriptRunnerFails, NamesFileLineAndWhatItGot) {
    const FailCase& c = GetParam();
    auto r = run_script(c.name, c.script);
    EXPECT_EQ(r.code, 1);
    int line = 1;
    // Counts the newlines that have text after them, which gives the number of the last line. For
    // "frames 1\nexpect scene 0\n" the first newline counts and the closing one does not, so line
    // ends as 2.
    for (const char* p = c.script; *p; ++p) line += *p == '\n' && p[1] != '\0';
    // The place and the message are joined before the search, so a right message reported at a
    // wrong line still fails. The text case looks for "text.script:2: expected ...".
    std::string where = std::string(c.name) + ".script:" + std::to_string(line) + ": ";
    EXPECT_NE(r.err.find(where + c.message), std::string::npos) << r.err;
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FailCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const FailCase& c, std::ostream* os) {
    *os << c.name;
}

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

INSTANTIATE_TEST_SUITE_P(Table, ScriptRunnerFails, testing::ValuesIn(kFails),
                         [](const auto& info) { return std::string(info.param.name); });

// Angles compare round the circle, as the engine reports them in [0, 360).
TEST(ScriptRunner, RotationsAndLocalPositionsThatHold) {
    // The second /Sun line is the first one a full turn away: 408 - 360 = 48, -325 + 360 = 35 and
    // 360 is 0. For the camera, 9.4 is 0.4 from 9 and so inside the given 0.5.
    auto r = run_script("angles",
                        "frames 1\n"
                        "expect local-position /MainCamera -2 6.5 -5\n"
                        "expect rotation /Sun 48 35 0\n"
                        "expect rotation /Sun 408 -325 360\n"
                        "expect local-rotation /MainCamera 9.4 8 0 0.5\n");
    EXPECT_EQ(r.code, 0) << r.err;
}

// A misspelt command gives the same exit code as a failed check, so the file and line in the
// message are what point to the bad command.
TEST(ScriptRunner, BadScriptIsRejectedBeforeItRuns) {
    auto r = run_script("bad", "frames 1\nwiat 2\n");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("bad.script:2: "), std::string::npos) << r.err;
}

// A player at a terminal sees warnings and errors only; --verbose shows
// every line, and --log always gets every line.
TEST(ScriptRunner, TheConsoleShowsEveryLineOnlyWithVerbose) {
    fs::path dir = fs::temp_directory_path() / "sw-runner-console";
    fs::remove_all(dir);
    fs::create_directories(dir);
    // A failed check is an error line of the log.
    std::ofstream(dir / "warn.script") << "frames 2\nexpect scene 0\n";
    // The script fails in both passes, because the program is in scene 5 and the script expects
    // scene 0. That puts one known error line in each log.
    for (bool verbose : {false, true}) {
        SCOPED_TRACE(verbose ? "--verbose" : "default");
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
        // Without this, lines from the first pass could satisfy the file checks of the second.
        fs::remove(dir / "log.txt");
        // The other tests leave the log quiet, and the console output is what is under test here.
        sw::log::set_quiet(false);
        testing::internal::CaptureStderr();
        EXPECT_EQ(sw::app::run(*options), 1);
        std::string err = testing::internal::GetCapturedStderr();
        // Log settings belong to the whole process, so they are put back before the next pass and
        // before later tests.
        sw::log::set_quiet(true);
        sw::log::set_file("");
        sw::log::set_verbose(false);
        std::ifstream in(dir / "log.txt");
        // The extra brackets round the first argument keep this from being parsed as a function
        // declaration.
        std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(err.find("ERROR script"), std::string::npos) << err;
        // Compares two truths: the ordinary line is on the console exactly when verbose is set.
        // The file must have it either way.
        EXPECT_EQ(err.find("settings: links from") != std::string::npos, verbose) << err;
        EXPECT_NE(file.find("settings: links from"), std::string::npos);
        EXPECT_NE(file.find("ERROR script"), std::string::npos);
    }
    fs::remove_all(dir);
}

}  // namespace

// Bad values are refused while parsing. A level in a mode without levels parses well and is
// refused by the run itself, with exit code 2 where a failed script gives 1.
TEST(CommandLine, LevelTakesAnIndexAndNeedsALevelMode) {
    struct Case {
        std::vector<std::string> args;
        bool parses;
    };
    const Case cases[] = {
        {{"--level", "3"}, true},
        {{"--level", "-1"}, false},
        {{"--level", "three"}, false},
        {{"--level"}, false},
    };
    for (const Case& c : cases) {
        bool help = false;
        std::string error;
        EXPECT_EQ(sw::app::parse_options(c.args, error, help).has_value(), c.parses)
            << c.args[0] << " " << (c.args.size() > 1 ? c.args[1] : "") << ": " << error;
    }
    // In free mode there is no level list to start in.
    fs::path dir = fs::temp_directory_path() / "sw-level-free";
    fs::remove_all(dir);
    bool help = false;
    std::string error;
    auto options =
        sw::app::parse_options({"--headless", "--data-dir", (dir / "data").string(), "--assets",
                                SW_TEST_ASSETS, "--mode", "free", "--level", "2", "--frames", "1"},
                               error, help);
    ASSERT_TRUE(options) << error;
    sw::log::set_quiet(true);
    EXPECT_EQ(sw::app::run(*options), 2);
    fs::remove_all(dir);
}

TEST(CommandLine, NowTakesALocalTimeAndTheRunSeesIt) {
    struct Case {
        std::vector<std::string> args;
        bool parses;
    };
    // The value needs both date and time, a day that exists in its month, and nothing after the
    // seconds.
    const Case cases[] = {
        {{"--now", "2026-03-10 10:00:00"}, true},
        {{"--now", "2026-03-10"}, false},
        {{"--now", "2026-02-30 10:00:00"}, false},
        {{"--now", "2026-03-10 10:00:00 tomorrow"}, false},
        {{"--now"}, false},
    };
    for (const Case& c : cases) {
        bool help = false;
        std::string error;
        EXPECT_EQ(sw::app::parse_options(c.args, error, help).has_value(), c.parses)
            << (c.args.size() > 1 ? c.args[1] : "") << ": " << error;
    }
    fs::path dir = fs::temp_directory_path() / "sw-now";
    fs::remove_all(dir);
    bool help = false;
    std::string error;
    auto options = sw::app::parse_options(
        {"--headless", "--data-dir", (dir / "data").string(), "--assets", SW_TEST_ASSETS, "--scene",
         "5", "--frames", "1", "--now", "2026-03-10 10:00:00"},
        error, help);
    ASSERT_TRUE(options) << error;
    sw::log::set_quiet(true);
    EXPECT_EQ(sw::app::run(*options), 0);
    // Read after the run has returned: the clock set by --now stays in force in this process,
    // which is also why it has to be cleared below.
    EXPECT_EQ(sw::local_datetime_text(std::chrono::system_clock::to_time_t(sw::now_local())),
              "2026-03-10 10:00:00");
    sw::set_clock_for_tests(std::nullopt);
    fs::remove_all(dir);
}
