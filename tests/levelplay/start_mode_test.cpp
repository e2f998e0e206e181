// --mode and the mode flags: each mode sets its own flag and clears the rest,
// as the mode screen does.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "app/game_types.hpp"
#include "levelplay/gameplay_stage.hpp"

namespace {

using namespace levelplay_test;

// Snapshots the five process-wide mode flags in a fixed order that every expected array below must
// follow: index 2 is HouseConstruction, so "house" expects {false, false, true, false, false}.
std::array<bool, 5> flags() {
    return {ModeSelection::ParkingMoode, ModeSelection::RoadConstruction,
            ModeSelection::HouseConstruction, ModeSelection::Destructable,
            ModeSelection::BuildingConstruction};
}

TEST(StartMode, EachModeSetsOnlyItsFlag) {
    reset_process_state();
    const std::pair<const char*, std::array<bool, 5>> cases[] = {
        {"parking", {true, false, false, false, false}},
        {"road", {false, true, false, false, false}},
        {"house", {false, false, true, false, false}},
        {"destructable", {false, false, false, true, false}},
        {"free", {false, false, false, false, true}},
        {"road", {false, true, false, false, false}},  // a later choice replaces the earlier
    };
    // No reset between rows, so each call starts with the previous row's flag still set and fails
    // the comparison if it doesn't clear it.
    for (auto& [mode, expected] : cases) {
        EXPECT_TRUE(sw::app::apply_start_mode(mode)) << mode;
        EXPECT_EQ(flags(), expected) << mode;
    }
}

TEST(StartMode, UnknownModeIsRefusedAndChangesNothing) {
    reset_process_state();
    // Starts from a set flag, so a refusal that cleared everything would also be caught.
    ASSERT_TRUE(sw::app::apply_start_mode("house"));
    // Matching is exact: empty, wrong case and a trailing space all fail, and BuildingConstruction
    // answers to "free", not "building".
    for (const char* bad : {"", "Road", "parking ", "building"}) {
        EXPECT_FALSE(sw::app::apply_start_mode(bad)) << bad;
        EXPECT_EQ(flags(), (std::array<bool, 5>{false, false, true, false, false})) << bad;
    }
}

}  // namespace
