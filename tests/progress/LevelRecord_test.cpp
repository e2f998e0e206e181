// A level's best time only improves and its stars only rise; the rating
// follows the level's own times or the default; a stored value that is no
// time is ignored, said in the log, and replaced by the next completion.
#include "progress/LevelRecord.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "platform/core/log.hpp"
#include "platform/store/settings_store.hpp"

namespace {

using namespace sw::game;

// Every test gets an empty in-memory settings store, so nothing it records reaches another test.
// Warnings are counted by position in the process-wide log: `from` marks where the current check
// begins, and warnings_with looks at the lines after it.
class LevelRecordTest : public ::testing::Test {
  protected:
    void SetUp() override {
        sw::log::set_quiet(true);
        sw::install_settings(sw::SettingsStore::open_in_memory());
        // The mark is taken after the store is installed, so lines logged by earlier tests or by
        // the set-up itself are not counted.
        from = sw::log::line_count();
    }
    // Counts the lines since `from` that are warnings and contain the text. rfind with position 0
    // can match nowhere but at the start of the line, so it acts as a prefix test, and each true
    // result adds 1 to the sum.
    int warnings_with(const std::string& text) const {
        int n = 0;
        for (const std::string& line : sw::log::lines_since(from))
            n += line.rfind("WARNING ", 0) == 0 && line.find(text) != std::string::npos;
        return n;
    }
    std::size_t from = 0;
};

TEST_F(LevelRecordTest, StarsByTimeWithTheThresholdsThemselvesEarningTheStar) {
    struct Case {
        float seconds;
        StarTimes times;
        int stars;
    };
    const StarTimes level{30.0f, 45.0f};
    // An empty {} takes the default thresholds, which the rows pin at 60 and 120 s. Each boundary
    // is tested on both sides: 60.0 still earns three stars while 60.1 earns two. The `level` rows
    // repeat this at 30 and 45 s, so 45.0 gives three stars by default but would give two here.
    const Case cases[] = {
        {0.0f, {}, 3},     {59.9f, {}, 3},    {60.0f, {}, 3},    {60.1f, {}, 2},
        {120.0f, {}, 2},   {120.1f, {}, 1},   {3600.0f, {}, 1},  {29.0f, level, 3},
        {30.0f, level, 3}, {30.5f, level, 2}, {45.0f, level, 2}, {45.5f, level, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(stars_for(c.seconds, c.times), c.stars)
            << c.seconds << " s against " << c.times.three << "/" << c.times.two;
}

TEST_F(LevelRecordTest, LevelStarTimesAreUsedWhenTheyMakeSense) {
    struct Case {
        std::vector<float> given;
        float three, two;
        bool warned;
    };
    // A usable list has exactly two positive times that do not fall, so 25/25 is accepted. A
    // falling pair, a zero, one time or three times all give 60/120 with one warning. An empty
    // list means the level set none and falls back silently.
    const Case cases[] = {
        {{}, 60.0f, 120.0f, false},
        {{20.0f, 40.0f}, 20.0f, 40.0f, false},
        {{25.0f, 25.0f}, 25.0f, 25.0f, false},
        {{40.0f, 20.0f}, 60.0f, 120.0f, true},
        {{0.0f, 20.0f}, 60.0f, 120.0f, true},
        {{20.0f}, 60.0f, 120.0f, true},
        {{10.0f, 20.0f, 30.0f}, 60.0f, 120.0f, true},
    };
    for (const Case& c : cases) {
        // Moving the mark on each row keeps the count to that row's own warning; otherwise the
        // second bad row would count two.
        from = sw::log::line_count();
        const StarTimes t = star_times_from(c.given, "/Levels/L0");
        EXPECT_EQ(t.three, c.three);
        EXPECT_EQ(t.two, c.two);
        EXPECT_EQ(warnings_with("/Levels/L0: starTimes"), c.warned ? 1 : 0);
    }
}

TEST_F(LevelRecordTest, BestTimeOnlyImprovesAndStarsOnlyRise) {
    // The rows are successive runs against one store, so their order matters: each expected best
    // depends on the runs above it. `stars` rates this run alone, while `best_stars` is the
    // highest so far, as in the 100 s run that earns 2 but leaves 3 stored.
    struct Run {
        float seconds;
        float best_after;
        bool new_best;
        int stars, best_stars;
    };
    // Default thresholds: 60 s and 120 s.
    const Run runs[] = {
        {90.0f, 90.0f, true, 2, 2},    // first completion
        {150.0f, 90.0f, false, 1, 2},  // slower: neither falls
        {90.0f, 90.0f, false, 2, 2},   // equal is no new best
        {40.0f, 40.0f, true, 3, 3},    // faster: both improve
        {100.0f, 40.0f, false, 2, 3},
    };
    for (const Run& r : runs) {
        SCOPED_TRACE(r.seconds);
        const LevelResult got = record_completion(LevelMode::road, 2, r.seconds, {});
        EXPECT_EQ(got.time, r.seconds);
        EXPECT_EQ(got.best, r.best_after);
        EXPECT_EQ(got.new_best, r.new_best);
        EXPECT_EQ(got.stars, r.stars);
        EXPECT_EQ(got.best_stars, r.best_stars);
        // The fallback of -1 is no possible result, so a key that was not written fails here
        // instead of passing by chance. The stars below use the same trick.
        EXPECT_EQ(sw::settings().get_float("BestTime_Road_2", -1.0f), r.best_after);
        EXPECT_EQ(sw::settings().get_int("Stars_Road_2", -1), r.best_stars);
        EXPECT_EQ(stored_stars(LevelMode::road, 2), r.best_stars);
    }
    // Another level and another mode keep their own records.
    EXPECT_FALSE(sw::settings().has("BestTime_Road_1"));
    EXPECT_FALSE(sw::settings().has("Stars_House_2"));
}

TEST_F(LevelRecordTest, AStoredValueThatIsNoTimeIsIgnoredLoggedAndReplaced) {
    struct Case {
        const char* what;
        // The lambdas capture nothing, so they convert to plain function pointers, and each row
        // can store its bad value with a different setter under the same key.
        void (*store)(sw::SettingsStore&);
    };
    const Case cases[] = {
        {"negative", [](sw::SettingsStore& s) { s.set_float("BestTime_House_4", -3.0f); }},
        {"infinite",
         [](sw::SettingsStore& s) {
             s.set_float("BestTime_House_4", std::numeric_limits<float>::infinity());
         }},
        {"text", [](sw::SettingsStore& s) { s.set_text("BestTime_House_4", "fast"); }},
        {"int", [](sw::SettingsStore& s) { s.set_int("BestTime_House_4", -1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Calling SetUp again gives the row an empty store and a new log mark. Without it the 75 s
        // saved by the row before would still be there, and its warning would be counted too.
        SetUp();
        c.store(sw::settings());
        EXPECT_EQ(stored_best_time(LevelMode::house, 4), std::nullopt);
        // Counted before the completion below, so that nothing record_completion logs can affect
        // the number.
        EXPECT_EQ(warnings_with("BestTime_House_4"), 1);
        const LevelResult r = record_completion(LevelMode::house, 4, 75.0f, {});
        EXPECT_TRUE(r.new_best);
        EXPECT_EQ(stored_best_time(LevelMode::house, 4), 75.0f);
    }
}

TEST_F(LevelRecordTest, StoredStarsOutsideOneToThreeReadAsNone) {
    struct Case {
        int stored;
        int read;
        bool warned;
    };
    // A stored 0 simply means no stars yet and is read without a warning. 4 and -2 also read as 0,
    // but each is reported once.
    const Case cases[] = {{0, 0, false}, {1, 1, false}, {3, 3, false}, {4, 0, true}, {-2, 0, true}};
    for (const Case& c : cases) {
        SetUp();
        sw::settings().set_int("Stars_Parking_1", c.stored);
        EXPECT_EQ(stored_stars(LevelMode::parking, 1), c.read) << c.stored;
        EXPECT_EQ(warnings_with("Stars_Parking_1"), c.warned ? 1 : 0) << c.stored;
    }
}

TEST_F(LevelRecordTest, RunTimesShowMinutesSecondsAndTenths) {
    struct Case {
        float seconds;
        const char* text;
    };
    // Rounding to tenths comes before the split into minutes and seconds: 59.96 becomes 60.0 and
    // shows as 1:00.0, not 0:60.0. Seconds are padded to two digits and minutes are not, and a
    // negative time shows as zero.
    const Case cases[] = {{0.0f, "0:00.0"},  {3.84f, "0:03.8"},   {59.96f, "1:00.0"},
                          {65.3f, "1:05.3"}, {600.0f, "10:00.0"}, {-2.0f, "0:00.0"}};
    for (const Case& c : cases) EXPECT_EQ(format_run_time(c.seconds), c.text);
}

}  // namespace
