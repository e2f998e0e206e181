/*
 * Checks the log's line buffer, its stderr filter and its file output. A caller keeps line_count()
 * as a cursor and later hands it to lines_since() to get what was logged in between. The log's
 * settings are shared by the whole process, so the tests set the ones they depend on.
 */
#include "platform/core/log.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

TEST(Log, CursorSurvivesDroppedLines) {
    sw::log::set_quiet(true);
    std::size_t start = sw::log::line_count();
    sw::log::error("first");
    sw::log::warning("second");
    auto got = sw::log::lines_since(start);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], "ERROR first");
    EXPECT_EQ(got[1], "WARNING second");

    // Flood past the buffer's limit: an old cursor now sees only what is kept.
    for (int i = 0; i < 20000; ++i) sw::log::info("flood");
    std::size_t end = sw::log::line_count();
    // The count runs on past the buffer's limit: 2 lines and 20000 floods give start + 20002,
    // though at most 10000 are still kept.
    EXPECT_EQ(end, start + 20002);
    EXPECT_LE(sw::log::lines_since(start).size(), 10000u);
    EXPECT_TRUE(sw::log::lines_since(end).empty());
}

TEST(Log, StderrShowsWarningsAndErrorsUnlessVerboseAndTheFileGetsEveryLine) {
    const auto file = std::filesystem::temp_directory_path() / "sw_log_test.txt";
    // Start without a file from an earlier run, since its whole content is compared at the end.
    std::filesystem::remove(file);
    ASSERT_TRUE(sw::log::set_file(file.string()));
    sw::log::set_quiet(false);
    struct Case {
        bool verbose;
        const char* stderr_text;
    } cases[] = {
        {false, "WARNING low fuel\nERROR no wheels\n"},
        {true, "a step\nWARNING low fuel\nERROR no wheels\n"},
    };
    std::string everything;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.verbose ? "verbose" : "default");
        sw::log::set_verbose(c.verbose);
        const std::size_t start = sw::log::line_count();
        testing::internal::CaptureStderr();
        sw::log::info("a step");
        sw::log::warning("low fuel");
        sw::log::error("no wheels");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.stderr_text);
        EXPECT_EQ(sw::log::lines_since(start).size(), 3u) << "the buffer keeps every line";
        // The file gets the info line in both cases, so it should end up with six lines.
        everything += "a step\nWARNING low fuel\nERROR no wheels\n";
    }
    sw::log::set_verbose(false);
    sw::log::set_quiet(true);
    sw::log::set_file("");
    std::ifstream in(file);
    std::stringstream got;
    got << in.rdbuf();
    EXPECT_EQ(got.str(), everything);
    std::filesystem::remove(file);
}

}  // namespace
