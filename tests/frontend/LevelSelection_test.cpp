/*
 * Checks the level grid against stored progress: which buttons are open, shown, marked as done or
 * skipped, and what a pick or a watched advert does. Each test writes settings and selects a mode,
 * builds a screen by hand, then runs a frame so that the screen applies them to its buttons.
 * Settings, the selected mode, adverts and the log are shared outside the world, so tests install
 * fresh settings, put the mode back, or compare counts taken before and after.
 */
#include "frontend/LevelSelection.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "app/game_types.hpp"
#include "frontend/ModeSelection.hpp"
#include "platform/core/log.hpp"
#include "platform/core/world.hpp"
#include "platform/data/registry.hpp"
#include "platform/services/ads.hpp"
#include "platform/store/settings_store.hpp"
#include "progress/LevelRecord.hpp"
#include "progress/SkippedLevels.hpp"
#include "progress/StoreScriptHandler.hpp"
#include "progress/StoredKeys.hpp"
#include "register_types_once.hpp"

namespace {

using sw::game::GameMode;
using sw::game::LevelSelection;
using sw::game::ModeSelection;

// Fewer than the 12 levels one case below asks for, so the grid's upper limit is tested too.
constexpr int kButtons = 10;

// Starts each test with empty in-memory settings and road mode. The mode is static state, so
// TearDown selects road again for whatever test runs next.
class LevelSelectionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test_support::register_types_once();
        sw::install_settings(sw::SettingsStore::open_in_memory());
        sw::log::set_quiet(true);
        ModeSelection::select_mode(GameMode::road);
    }
    void TearDown() override { ModeSelection::select_mode(GameMode::road); }

    // A screen with kButtons level buttons, each with its lock overlay shown.
    LevelSelection& screen() { return screen_in(w); }
    // Static and given its world, so that tests looping over cases can build a new screen in a new
    // world for each case. It runs no frame: the caller can still add children or settings before
    // the first one.
    static LevelSelection& screen_in(sw::World& w) {
        auto& o = w.create_object("Controller");
        auto* s = sw::add_registered<LevelSelection>(o);
        for (int i = 0; i < kButtons; ++i) {
            auto& button = w.create_object("Level" + std::to_string(i));
            button.create_child("Lock");
            s->Levels.emplace_back(&button);
        }
        // The notice and the loading panel start hidden, so a test that finds one active knows the
        // screen showed it.
        auto& notice = w.create_object("Notice");
        s->notice = sw::add_registered<sw::game::Notice>(notice);
        s->notice->text = sw::add_registered<sw::Text>(notice);
        notice.set_active(false);
        auto& panel = w.create_object("LoadingPanel");
        panel.set_active(false);
        s->loadingPanel = &panel;
        s->loading_Text = sw::add_registered<sw::Text>(panel.create_child("Percent"));
        return *s;
    }
    // Lists the buttons whose lock overlay is hidden. It takes the overlay to be child 0, so a
    // button's Lock must be created before its other children.
    static std::vector<int> open_levels(const LevelSelection& s) {
        std::vector<int> open;
        for (int i = 0; i < static_cast<int>(s.Levels.size()); ++i)
            if (!s.Levels[static_cast<std::size_t>(i)]->child(0)->active_self()) open.push_back(i);
        return open;
    }
    // Both ends are included: range(0, 3) is 0, 1, 2, 3.
    static std::vector<int> range(int from, int to) {
        std::vector<int> v;
        for (int i = from; i <= to; ++i) v.push_back(i);
        return v;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) w.run_frame(1.0 / 60);
    }

    sw::World w;
};

TEST_F(LevelSelectionTest, StoredCountOpensLevelsUpToIt) {
    struct Case {
        std::optional<int> stored;
        std::vector<int> open;
    };
    const std::vector<Case> cases{
        {std::nullopt, {0}},                     // fresh install
        {3, range(0, 3)},                        // up to and including the count
        {-1, {}},                                // negative: not even level 0
        {kButtons - 1, range(0, kButtons - 1)},  // the last button
        {kButtons, range(0, kButtons - 1)},      // beyond: all, and no further
        {1000, range(0, kButtons - 1)},
    };
    // Settings and world are new for each case, so levels opened by one count cannot stay open for
    // the next. The -99 only labels the case with nothing stored in a failure message.
    for (const Case& c : cases) {
        sw::install_settings(sw::SettingsStore::open_in_memory());
        if (c.stored) sw::settings().set_int(sw::game::kTotalLevelsUnlockedRoad, *c.stored);
        sw::World world;
        LevelSelection& s = screen_in(world);
        world.run_frame(1.0 / 60);
        EXPECT_EQ(open_levels(s), c.open) << "stored " << (c.stored ? *c.stored : -99);
    }
}

// The four counts differ, so reading another mode's key would open a different number of levels.
// House holds 2, which opens levels 0 to 2.
TEST_F(LevelSelectionTest, EachModeReadsItsOwnCount) {
    sw::settings().set_int(sw::game::kTotalLevelsUnlocked, 1);
    sw::settings().set_int(sw::game::kTotalLevelsUnlockedHouse, 2);
    sw::settings().set_int(sw::game::kTotalLevelsUnlockedRoad, 3);
    sw::settings().set_int(sw::game::kTotalLevelsUnlockedDestructable, 4);
    ModeSelection::select_mode(GameMode::house);
    LevelSelection& s = screen();
    frames(1);
    EXPECT_EQ(open_levels(s), range(0, 2));
    EXPECT_EQ(s.total_levels_unlocked(), 2);
}

TEST_F(LevelSelectionTest, EachModeShowsItsOwnLevelCountAndMarksCompletedLevels) {
    struct Case {
        GameMode mode;
        sw::game::LevelMode levels;
        int shown;
    };
    const Case cases[] = {
        {GameMode::parking, sw::game::LevelMode::parking, 3},
        {GameMode::road, sw::game::LevelMode::road, 3},
        {GameMode::house, sw::game::LevelMode::house, 9},
        {GameMode::destructable, sw::game::LevelMode::destructable, 12},  // more than buttons
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        sw::install_settings(sw::SettingsStore::open_in_memory());
        // Level 1 earned two stars, level 2 three; a bad count is no mark.
        sw::settings().set_int(sw::game::stars_key(c.levels, 1), 2);
        sw::settings().set_int(sw::game::stars_key(c.levels, 2), 3);
        // Nine is more than the three stars a level can show, so level 0 must look unfinished: no
        // check and no star row.
        sw::settings().set_int(sw::game::stars_key(c.levels, 0), 9);
        ModeSelection::select_mode(c.mode);
        sw::World world;
        LevelSelection& s = screen_in(world);
        // One count per mode, in the order parking, road, house, destructable.
        s.levelCounts = {3, 3, 9, 12};
        // These children come after Lock, which stays child 0. Done and the star row start hidden
        // but each Gold starts shown, so the screen has to hide the stars that were not earned.
        for (auto& button : s.Levels) {
            button->create_child("Done").set_active(false);
            auto& row = button->create_child("Stars");
            row.set_active(false);
            for (int i = 0; i < 3; ++i) row.create_child("Star").create_child("Gold");
        }
        world.run_frame(1.0 / 60);
        int shown = 0;
        for (auto& button : s.Levels) shown += button->active_self();
        // Destructable has 12 levels but only ten buttons, so ten are shown; parking and road show
        // three and leave seven hidden.
        EXPECT_EQ(shown, std::min(c.shown, kButtons));
        EXPECT_EQ(s.shown_levels(c.levels), std::min(c.shown, kButtons));
        for (int level = 0; level < 3; ++level) {
            sw::SceneObject& button = *s.Levels[static_cast<std::size_t>(level)];
            // Turns a level into its expected stars: level 0 gives 0 for the bad count, level 1
            // gives 2 and level 2 gives 3.
            const int want = level == 0 ? 0 : level + 1;
            EXPECT_EQ(button.find_child("Done")->active_self(), want > 0) << level;
            sw::SceneObject& row = *button.find_child("Stars");
            EXPECT_EQ(row.active_self(), want > 0) << level;
            for (int star = 0; star < 3; ++star)
                EXPECT_EQ(row.child(static_cast<std::size_t>(star))->child(0)->active_self(),
                          star < want)
                    << "level " << level << " star " << star;
        }
    }
}

// A skipped level not beaten since shows its skipped mark and no check; a
// skipped one that was beaten shows only its check; the mark of another mode
// shows nowhere here.
TEST_F(LevelSelectionTest, SkippedLevelShowsItsMarkUntilItIsBeaten) {
    using sw::game::LevelMode;
    sw::game::mark_skipped(LevelMode::road, 1);
    sw::game::mark_skipped(LevelMode::road, 2);
    // Level 3 is marked under parking while the screen shows road, so its button must stay bare.
    sw::game::mark_skipped(LevelMode::parking, 3);
    sw::settings().set_int(sw::game::stars_key(LevelMode::road, 2), 1);  // beaten, key left over
    sw::settings().set_int(sw::game::kTotalLevelsUnlockedRoad, 4);
    LevelSelection& s = screen();
    for (auto& button : s.Levels) {
        button->create_child("Done").set_active(false);
        button->create_child("Skipped").set_active(false);
    }
    frames(1);
    struct Mark {
        bool done, skipped;
    };
    // By level: 0 was never touched, 1 was skipped, 2 was skipped and then beaten, 3 was skipped
    // only in parking.
    const Mark want[] = {{false, false}, {false, true}, {true, false}, {false, false}};
    for (int level = 0; level < 4; ++level) {
        sw::SceneObject& button = *s.Levels[static_cast<std::size_t>(level)];
        EXPECT_EQ(button.find_child("Done")->active_self(), want[level].done) << level;
        EXPECT_EQ(button.find_child("Skipped")->active_self(), want[level].skipped) << level;
    }
}

// Free mode has no level count to read. Even level 0 stays locked, unlike a fresh install in road
// mode, where it is open.
TEST_F(LevelSelectionTest, NoLevelModeLeavesEveryLevelLocked) {
    ModeSelection::select_mode(GameMode::free);
    LevelSelection& s = screen();
    frames(1);
    EXPECT_EQ(open_levels(s), std::vector<int>{});
}

TEST_F(LevelSelectionTest, FlagsAreTestedInTheirFixedOrder) {
    // Only one flag is ever set in play; setting two shows the order: the
    // unlock display reads house before road, so road's count is the last read.
    sw::settings().set_int(sw::game::kTotalLevelsUnlockedHouse, 5);
    sw::settings().set_int(sw::game::kTotalLevelsUnlockedRoad, 2);
    ModeSelection::select_mode(GameMode::house);
    // Set directly, after select_mode, to have two flags up at once.
    ModeSelection::RoadConstruction = true;
    LevelSelection& s = screen();
    // Taken just before the frame, so only lines logged during it are searched for mode names.
    const std::size_t from = sw::log::line_count();
    frames(1);
    EXPECT_EQ(s.total_levels_unlocked(), 2);
    std::vector<std::string> mode_lines;
    for (const std::string& line : sw::log::lines_since(from))
        for (const char* name : {"Parking", "House", "Road", "Desrtuctable"})
            if (line.find(name) != std::string::npos) mode_lines.push_back(name);
    EXPECT_EQ(mode_lines, (std::vector<std::string>{"House", "Road"}));
    // The overlays are shared by the modes: a pick on an open button writes
    // the key of every set flag.
    s.selectLevel(4);
    // Level 4 lies beyond road's count of 2 but within house's 5. House's pass hid its lock and
    // road's pass did not put it back, so the pick goes through and is stored for both modes.
    EXPECT_EQ(sw::settings().get_int(sw::game::kSelectedLevelHouse, -1), 4);
    EXPECT_EQ(sw::settings().get_int(sw::game::kSelectedLevelRoad, -1), 4);
}

TEST_F(LevelSelectionTest, OpenLevelIsStoredAndLoadedLockedOneIsNot) {
    sw::settings().set_int(sw::game::kTotalLevelsUnlockedRoad, 3);
    LevelSelection& s = screen();
    // The count has to be stored before this frame, which applies it to the overlays that
    // selectLevel then goes by.
    frames(1);

    // The advert service outlives a single test, so only the increase is checked. A pick asks for
    // one interstitial whether the level is locked or open.
    const int ads_before = sw::ads().interstitials_requested();
    // With 3 stored, level 4 is the first locked one: the pick stores nothing and shows the notice
    // instead of the loading panel.
    s.selectLevel(4);
    EXPECT_FALSE(sw::settings().has(sw::game::kSelectedLevelRoad));
    EXPECT_FALSE(s.loadingPanel->active_self());
    EXPECT_EQ(sw::ads().interstitials_requested(), ads_before + 1);
    EXPECT_TRUE(s.notice->object().active_self());

    s.selectLevel(3);
    EXPECT_EQ(sw::settings().get_int(sw::game::kSelectedLevelRoad, -1), 3);
    EXPECT_TRUE(s.loadingPanel->active_self());
    EXPECT_EQ(sw::ads().interstitials_requested(), ads_before + 2);
    // Only the selected mode's key may be written; a pick in road must leave the others absent,
    // not merely zero.
    for (auto key : {sw::game::kSelectedLevel, sw::game::kSelectedLevelHouse,
                     sw::game::kSelectedLevelDestuctable})
        EXPECT_FALSE(sw::settings().has(key)) << key;
}

// The notice counts from 1, so button 9 is level 10 and asks for level 9. Button 0 has no earlier
// level to name, so when a negative count locks it the notice only says that it is locked.
TEST_F(LevelSelectionTest, LockedLevelSaysWhichLevelOpensIt) {
    struct Case {
        int stored;
        int button;  // 0-based; the screen numbers buttons from 1
        const char* notice;
    } cases[] = {
        {0, 1, "Complete level 1 to unlock level 2"},
        {2, 9, "Complete level 9 to unlock level 10"},
        {-1, 0, "Level 1 is locked"},
        {3, 3, nullptr},  // open: no notice
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        sw::install_settings(sw::SettingsStore::open_in_memory());
        sw::settings().set_int(sw::game::kTotalLevelsUnlockedRoad, c.stored);
        sw::World world;
        LevelSelection& s = screen_in(world);
        world.run_frame(1.0 / 60);
        s.selectLevel(c.button);
        EXPECT_EQ(s.notice->object().active_self(), c.notice != nullptr);
        if (c.notice) {
            EXPECT_EQ(s.notice->text->text(), c.notice);
        }
    }
}

TEST_F(LevelSelectionTest, ButtonOutsideTheGridStopsTheStepOnly) {
    LevelSelection& s = screen();
    frames(1);
    // With ten buttons the valid indexes are 0 to 9, so kButtons is the first one outside. The
    // error must come before anything is stored, as the next check shows.
    EXPECT_THROW(s.selectLevel(kButtons), sw::StepError);
    EXPECT_FALSE(sw::settings().has(sw::game::kSelectedLevelRoad));
}

TEST_F(LevelSelectionTest, WatchedVideoPaysAndShowsItSkippedOneChangesNothing) {
    sw::settings().set_int(sw::game::kTotalCoinsEarned, 50);
    sw::add_registered<sw::game::StoreScriptHandler>(w.create_object("Wallet"));
    LevelSelection& s = screen();
    s.UserCoinsText = sw::add_registered<sw::Text>(w.create_object("Coins"));
    // Written by hand so that the check after the unpaid call compares with a known text.
    s.UserCoinsText->set_text("50");
    frames(1);
    const std::size_t from = sw::log::line_count();
    // False stands for a video that was not watched: it logs a line but leaves the balance, the
    // coin text and the notice as they were.
    s.reward(false);
    EXPECT_EQ(sw::settings().get_int(sw::game::kTotalCoinsEarned), 50);
    auto lines = sw::log::lines_since(from);
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
        return l.find("Video Unavailable") != std::string::npos;
    }));
    EXPECT_EQ(s.UserCoinsText->text(), "50");
    EXPECT_FALSE(s.notice->object().active_self());

    // Every paid call adds 700, with no limit to one: 50 + 700 + 700 = 1450. The notice names the
    // amount of a single reward, not the sum.
    s.reward(true);
    s.reward(true);
    EXPECT_EQ(sw::settings().get_int(sw::game::kTotalCoinsEarned), 50 + 2 * 700);
    EXPECT_EQ(s.UserCoinsText->text(), "1450");
    EXPECT_TRUE(s.notice->object().active_self());
    EXPECT_EQ(s.notice->text->text(), "+700 coins");
}

}  // namespace
