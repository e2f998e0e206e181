// Which machines are owned and which one the store's pick gives, from what
// an install may hold: nothing, a good pick, or values no install should.
#include "progress/Machines.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/core/log.hpp"
#include "platform/store/settings_store.hpp"
#include "progress/StoredKeys.hpp"

namespace {

using sw::game::kCurrentSelectedPlayer;
using sw::game::machine_owned;
using sw::game::store_pick;
using sw::game::unlocked_player_key;

// Both tests start from an empty in-memory store, so a machine counts as owned through its default
// or through a key the test itself wrote.
class StorePickTest : public ::testing::Test {
  protected:
    // Quiet mode still has to record lines, because the pick test reads them back through
    // line_count and lines_since.
    void SetUp() override {
        sw::log::set_quiet(true);
        sw::install_settings(sw::SettingsStore::open_in_memory());
    }
};

// The order matters: machine 0 is asked about while its key is absent, and again after a 2 is
// stored there. The default covers a missing key, not a stored value other than 1.
TEST_F(StorePickTest, OwnedIsAStoredOneAndTheFirstMachineUntilTheStoreSaysOtherwise) {
    EXPECT_TRUE(machine_owned(0)) << "before the store ever opened";
    EXPECT_FALSE(machine_owned(1));
    sw::settings().set_int(unlocked_player_key(1), 1);
    sw::settings().set_int(unlocked_player_key(2), 2);
    EXPECT_TRUE(machine_owned(1));
    EXPECT_FALSE(machine_owned(2)) << "only 1 means owned";
    sw::settings().set_int(unlocked_player_key(0), 2);
    EXPECT_FALSE(machine_owned(0)) << "the store would show it for sale too";
}

TEST_F(StorePickTest, ThePickIsTheStoredMachineWhenOwnedElseTheFirstWithAWarning) {
    struct Case {
        const char* name;
        std::optional<int> stored;
        std::vector<int> owned;
        int pick;
        const char* warning;  // part of the warning, or null for none
    };
    const Case cases[] = {
        {"nothing stored", std::nullopt, {}, 0, nullptr},
        {"an owned pick", 4, {4}, 4, nullptr},
        {"the last machine", 6, {6}, 6, nullptr},
        {"a pick not owned",
         3,
         {2},
         0,
         "stored currentSelectedPlayer 3 is not owned; driving machine 0"},
        {"past the last machine", 7, {7}, 0, "stored currentSelectedPlayer 7 is no machine"},
        {"below the first", -1, {}, 0, "stored currentSelectedPlayer -1 is no machine"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh store for each row keeps the ownership keys of earlier rows out. Otherwise
        // machine 4 would still be owned when the row storing 3 runs.
        sw::install_settings(sw::SettingsStore::open_in_memory());
        if (c.stored) sw::settings().set_int(kCurrentSelectedPlayer, *c.stored);
        for (int m : c.owned) sw::settings().set_int(unlocked_player_key(m), 1);
        // Taken after the row's setup, so whatever is logged from here on comes from the two
        // picks.
        const std::size_t from = sw::log::line_count();
        // The store's "In use" is the same machine, asked quietly.
        EXPECT_EQ(sw::game::machine_in_use(), c.pick);
        EXPECT_EQ(sw::log::line_count(), from);
        EXPECT_EQ(store_pick("/Here"), c.pick);
        int warnings = 0;
        for (const std::string& line : sw::log::lines_since(from)) {
            // rfind with position 0 matches at the start of the line, so this keeps just the
            // warnings that carry the path passed to store_pick.
            if (line.rfind("WARNING /Here: ", 0) != 0) continue;
            ++warnings;
            if (c.warning) {
                EXPECT_NE(line.find(c.warning), std::string::npos) << line;
            }
        }
        EXPECT_EQ(warnings, c.warning ? 1 : 0);
    }
}

}  // namespace
