// Skipped levels: a bit a level under the mode's own key, set by a skip,
// taken away by a completion, never set for a level already beaten.
#include "progress/SkippedLevels.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/core/log.hpp"
#include "platform/store/settings_store.hpp"
#include "progress/LevelRecord.hpp"

namespace {

using namespace sw::game;

class SkippedLevelsTest : public ::testing::Test {
  protected:
    // MarkAndClearRules also calls this by hand to empty the store between its rows.
    void SetUp() override {
        sw::log::set_quiet(true);
        sw::install_settings(sw::SettingsStore::open_in_memory());
    }
    // The -1 default tells a key that was never written from a stored mask of 0.
    int stored(LevelMode mode) const {
        return sw::settings().get_int(skipped_levels_key(mode), -1);
    }
};

TEST(SkippedLevelsKeys, EachModeHasItsOwnKeyApartFromEveryOther) {
    struct Case {
        LevelMode mode;
        const char* key;
    };
    const Case cases[] = {
        {LevelMode::parking, "SkippedLevelsParking"},
        {LevelMode::road, "SkippedLevelsRoad"},
        {LevelMode::house, "SkippedLevelsHouse"},
        {LevelMode::destructable, "SkippedLevelsDestructable"},
    };
    // Seeded with the fixed keys, so insert reports false both for a clash with one of those and
    // for two modes sharing a key.
    std::set<std::string_view> all(kAllFixedKeys.begin(), kAllFixedKeys.end());
    for (const Case& c : cases) {
        EXPECT_EQ(skipped_levels_key(c.mode), c.key);
        EXPECT_TRUE(all.insert(skipped_levels_key(c.mode)).second) << c.key;
    }
}

// Each row acts on a fresh store, after `before` (levels marked first),
// and says what is stored and which levels read as skipped afterwards.
TEST_F(SkippedLevelsTest, MarkAndClearRules) {
    enum class Act { mark, clear, complete };
    struct Case {
        const char* what;
        std::set<int> before;
        Act act;
        int level;
        int stored;  // -1: nothing written
        std::set<int> skipped;
    };
    // Each level is the bit 1 << level: with level 0 marked, marking 3 gives 0b0001 | 0b1000 =
    // 0b1001. Completing level 2 after {2, 5} takes 0b100100 down to 0b100000. Rows that expect -1
    // require that the call writes no key at all, not even a 0.
    const Case cases[] = {
        {"first skip", {}, Act::mark, 0, 0b1, {0}},
        {"another level", {0}, Act::mark, 3, 0b1001, {0, 3}},
        {"the same level again", {3}, Act::mark, 3, 0b1000, {3}},
        {"the last level with a bit",
         {},
         Act::mark,
         kLastMarkableLevel,
         1 << kLastMarkableLevel,
         {kLastMarkableLevel}},
        {"past the last bit", {}, Act::mark, kLastMarkableLevel + 1, -1, {}},
        {"a negative level", {}, Act::mark, -1, -1, {}},
        {"beaten after a skip", {2, 5}, Act::complete, 2, 0b100000, {5}},
        {"cleared, no mark", {5}, Act::clear, 4, 0b100000, {5}},
        {"cleared on a fresh install", {}, Act::clear, 4, -1, {}},
    };
    for (const Case& c : cases) {
        // The framework runs SetUp once per test, not once per row, so without this call the marks
        // of one row would carry into the next.
        SetUp();
        for (int level : c.before) mark_skipped(LevelMode::road, level);
        switch (c.act) {
            case Act::mark:
                mark_skipped(LevelMode::road, c.level);
                break;
            case Act::clear:
                clear_skipped(LevelMode::road, c.level);
                break;
            case Act::complete:
                record_completion(LevelMode::road, c.level, 42.0f, {});
                break;
        }
        EXPECT_EQ(stored(LevelMode::road), c.stored) << c.what;
        std::set<int> skipped;
        // The scan runs two levels past each end, so it also shows that levels without a bit read
        // as not skipped instead of shifting out of range or wrapping onto another level's bit.
        for (int level = -2; level <= kLastMarkableLevel + 2; ++level)
            if (is_skipped(LevelMode::road, level)) skipped.insert(level);
        EXPECT_EQ(skipped, c.skipped) << c.what;
        for (LevelMode other : {LevelMode::parking, LevelMode::house, LevelMode::destructable})
            EXPECT_EQ(stored(other), -1) << c.what << ": only the mode's own key";
    }
}

// The completion has to come first here; the opposite order is the "beaten after a skip" row
// above. The refused skip must leave the key absent, not store an empty mask.
TEST_F(SkippedLevelsTest, LevelBeatenBeforeKeepsItsCheckWhenSkippedLater) {
    record_completion(LevelMode::house, 1, 50.0f, {});
    mark_skipped(LevelMode::house, 1);
    EXPECT_FALSE(is_skipped(LevelMode::house, 1));
    EXPECT_FALSE(sw::settings().has(std::string(kSkippedLevelsHouse)));
}

// The text names level 3 on purpose: if it were parsed or merged, level 3 would read as skipped.
// Marking level 4 must replace the text with a mask holding that one bit.
TEST_F(SkippedLevelsTest, StoredValueOfAnotherTypeReadsAsNoneAndIsReplaced) {
    sw::settings().set_text(std::string(kSkippedLevelsParking), "3,4");
    EXPECT_FALSE(is_skipped(LevelMode::parking, 3));
    mark_skipped(LevelMode::parking, 4);
    EXPECT_TRUE(is_skipped(LevelMode::parking, 4));
    EXPECT_FALSE(is_skipped(LevelMode::parking, 3));
}

}  // namespace
