/*
 * Presses the mode screen's buttons and checks three results: the five static mode flags, the
 * loading panel and the count of interstitial requests. The fixture builds the screen by hand,
 * wires its panel and percent text, and runs one frame before a test body starts. The flags are
 * static and so outlive a test's world; the fixture's TearDown and the free-standing test both
 * finish by selecting road, which gives the next test a known start.
 */
#include "frontend/ModeSelection.hpp"

#include <gtest/gtest.h>

#include <array>

#include "app/game_types.hpp"
#include "platform/core/log.hpp"
#include "platform/core/world.hpp"
#include "platform/data/registry.hpp"
#include "platform/services/ads.hpp"
#include "platform/store/settings_store.hpp"
#include "register_types_once.hpp"

namespace {

using sw::game::GameMode;
using sw::game::ModeSelection;

// The order is a contract with the case table below: its columns follow it, and flags[4] is read
// there as the free mode.
std::array<bool, 5> flags() {
    return {ModeSelection::ParkingMoode, ModeSelection::RoadConstruction,
            ModeSelection::HouseConstruction, ModeSelection::Destructable,
            ModeSelection::BuildingConstruction};
}

class ModeSelectionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test_support::register_types_once();
        sw::install_settings(sw::SettingsStore::open_in_memory());
        sw::log::set_quiet(true);
        auto& o = w.create_object("Controller");
        screen = sw::add_registered<ModeSelection>(o);
        auto& panel = w.create_object("LoadingPanel");
        // Starts hidden, so a panel seen active later was opened by a button.
        panel.set_active(false);
        screen->loadingPanel = &panel;
        screen->loading_Text = sw::add_registered<sw::Text>(panel.create_child("Percent"));
        w.run_frame(1.0 / 60);
    }
    void TearDown() override { ModeSelection::select_mode(GameMode::road); }

    sw::World w;
    ModeSelection* screen = nullptr;
};

TEST_F(ModeSelectionTest, EachModeButtonSetsOnlyItsFlag) {
    struct Case {
        void (*op)(ModeSelection&);
        std::array<bool, 5> flags;  // parking, road, house, destructable, free
        // Whether the press leaves the loading panel showing; false for FREEMODE alone.
        bool panel;
    };
    const Case cases[] = {
        {[](ModeSelection& s) { s.Parking_Mode(); }, {true, false, false, false, false}, true},
        {[](ModeSelection& s) { s.Road_Construction_Mode(); },
         {false, true, false, false, false},
         true},
        {[](ModeSelection& s) { s.House_Construction_Mode(); },
         {false, false, true, false, false},
         true},
        {[](ModeSelection& s) { s.Destructable_Mode(); }, {false, false, false, true, false}, true},
        {[](ModeSelection& s) { s.FREEMODE(); }, {false, false, false, false, true}, false},
    };
    for (const Case& c : cases) {
        // Start from a different choice, so every flag has to change.
        ModeSelection::select_mode(c.flags[4] ? GameMode::parking : GameMode::free);
        // The rounds share one screen. Without this reset the FREEMODE row, which expects no
        // panel, would find the one opened by Destructable_Mode.
        screen->loadingPanel->set_active(false);
        // The counter is a running total, so the check is on the difference: one request per
        // press.
        const int ads_before = sw::ads().interstitials_requested();
        c.op(*screen);
        EXPECT_EQ(flags(), c.flags);
        EXPECT_EQ(screen->loadingPanel->active_self(), c.panel);
        EXPECT_EQ(sw::ads().interstitials_requested(), ads_before + 1);
    }
}

TEST_F(ModeSelectionTest, BackKeepsTheLastChoiceAndShowsNoPanel) {
    screen->FREEMODE();
    // Taken after FREEMODE, which makes a request of its own, so the comparison covers BackBtn
    // alone.
    const int ads_before = sw::ads().interstitials_requested();
    screen->BackBtn();
    // The outer parentheses are needed: the preprocessor would otherwise split the macro's
    // arguments at the commas inside the braces.
    EXPECT_EQ(flags(), (std::array<bool, 5>{false, false, false, false, true}));
    EXPECT_FALSE(screen->loadingPanel->active_self());
    EXPECT_EQ(sw::ads().interstitials_requested(), ads_before);
    screen->Road_Construction_Mode();
    EXPECT_EQ(flags(), (std::array<bool, 5>{false, true, false, false, false}));
}

TEST(ModeFlags, IsSetFollowsTheLevelModes) {
    ModeSelection::select_mode(GameMode::destructable);
    EXPECT_TRUE(ModeSelection::is_set(sw::game::LevelMode::destructable));
    EXPECT_FALSE(ModeSelection::is_set(sw::game::LevelMode::road));
    ModeSelection::select_mode(GameMode::free);
    // Free play matches none of these four level modes, so is_set has to be false throughout.
    for (auto m : {sw::game::LevelMode::parking, sw::game::LevelMode::road,
                   sw::game::LevelMode::house, sw::game::LevelMode::destructable})
        EXPECT_FALSE(ModeSelection::is_set(m));
    ModeSelection::select_mode(GameMode::road);
}

}  // namespace
