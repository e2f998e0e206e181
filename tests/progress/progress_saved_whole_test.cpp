// A purchase and a level's payment are saved whole: a game killed at any
// write, or a disk that fills at any write, leaves the progress of before or
// after a change on disk, never a part of one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "frontend/SelectionStoreHandler.hpp"
#include "levelplay/LevelModel_Handler.hpp"
#include "levelplay/gameplay_stage.hpp"
#include "platform/data/scene_loader.hpp"
#include "progress/StoreScriptHandler.hpp"
#include "progress/StoredKeys.hpp"
#include "sqlite_write_trap.hpp"

namespace {

namespace fs = std::filesystem;
using sw::SettingsStore;
using sw::game::SelectionStoreHandler;
using sw::game::StoreScriptHandler;
using test_support::WriteTrap;

// The progress the two changes touch.
struct Progress {
    // The unlock flag is an int because that is how the key is stored, so a stray value such as 2
    // would show up as a mismatch.
    int coins, owns_machine_1, levels_unlocked;
    int level_0_stars;  // the level record goes with the level's payment
    bool has_best_time;
    bool operator==(const Progress&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Progress& p) {
    return o << "{coins " << p.coins << ", machine 1 owned " << p.owns_machine_1
             << ", levels unlocked " << p.levels_unlocked << ", level 0 stars " << p.level_0_stars
             << ", best time " << (p.has_best_time ? "stored" : "absent") << "}";
}

// Machine 1 costs 300; level 0 pays a bonus of 200 and a reward of 100.
// A completion on the first frame earns three stars.
const Progress kBefore{1000, 0, 0, 0, false};
// 1000 coins less the price of 300.
const Progress kBought{700, 1, 0, 0, false};
// 700 + 200 + 100 brings the coins back to the starting 1000, so the total alone cannot tell this
// state from kBefore; the other fields do.
const Progress kPaid{1000, 1, 1, 3, true};

// A missing coin total or unlock count reads as -1, which matches none of the three states. The
// remaining keys are not seeded, so their absence counts as 0 or false.
Progress progress_in(const SettingsStore& s) {
    return {s.get_int(sw::game::kTotalCoinsEarned, -1),
            s.get_int(sw::game::unlocked_player_key(1), 0),
            s.get_int(sw::game::kTotalLevelsUnlocked, -1),
            s.get_int(sw::game::stars_key(sw::game::LevelMode::parking, 0), 0),
            s.has(sw::game::best_time_key(sw::game::LevelMode::parking, 0))};
}

// Writes kBefore to a fresh store and closes it on return. The batch is declared after the store,
// so it is destroyed first, while the store is still open. Callers seed before they install a
// trap, which keeps these writes out of the count.
void seed(const fs::path& dir) {
    auto s = SettingsStore::open(dir);
    SettingsStore::Batch all(*s);
    s->set_int(sw::game::kTotalCoinsEarned, kBefore.coins);
    s->set_int(sw::game::kFirstTimeComing, 1);
    s->set_int(sw::game::unlocked_player_key(0), 1);
    s->set_int(sw::game::kSelectedLevel, 0);
    s->set_int(sw::game::kTotalLevelsUnlocked, 0);
}

// Buys machine 1 in the shipped store panel; returns the panel's notice text.
std::string buy_machine_1() {
    sw::World w;
    auto& wallet = w.create_object("Wallet");
    sw::add_registered<StoreScriptHandler>(wallet)->costOfProduct = {0, 300, 500};
    auto r = sw::load_scene_text(R"({"objects": [{"prefab": "ui/store_panel.json"}]})",
                                 "scenes/t.json", {SW_TEST_ASSETS, nullptr});
    EXPECT_FALSE(r.error);
    for (auto& root : r.roots) w.add_root(std::move(root));
    w.find_path("/StorePanel")->set_active(true);
    w.run_frame(1.0 / 60);
    auto* store = w.find<SelectionStoreHandler>();
    store->leftRightState(true);
    store->buyProduct();
    store->confirmPurchase();  // the player's yes to "Buy ... for 300?"
    std::string said = store->notice->text->text();
    StoreScriptHandler::storeScript = nullptr;
    return said;
}

// Completes parking level 0 on a gameplay stage.
void complete_level_0() {
    // Also uses the installed store. The mode is chosen before the stage is built.
    levelplay_test::ModeSelection::select_mode(levelplay_test::GameMode::parking);
    levelplay_test::Stage s;
    auto& o = s.w.create_object("Wallet");
    // Level 0 takes the first entry, 100; the three entries match the three levels added below.
    sw::add_registered<StoreScriptHandler>(o)->rewardPerLevels = {100, 110, 120};
    for (int i = 0; i < 3; ++i)
        s.add_level<sw::game::LevelModel_Handler>(sw::game::LevelMode::parking);
    s.frames(1);
    s.gs->levelCompleteDialoug();
    StoreScriptHandler::storeScript = nullptr;
}

class ProgressSavedWholeTest : public testing::Test {
  protected:
    // Both tests build many stores under root_, one subdirectory for each write number tried. The
    // process id and a random number in its name keep parallel runs and leftovers apart.
    void SetUp() override {
        levelplay_test::reset_process_state();
        StoreScriptHandler::storeScript = nullptr;
        std::random_device rd;
        root_ = fs::temp_directory_path() /
                ("sw-progress-whole-" + std::to_string(getpid()) + "-" + std::to_string(rd()));
        fs::create_directories(root_);
    }
    void TearDown() override {
        // Replaces any store a test left installed before its files are deleted.
        sw::install_settings(SettingsStore::open_in_memory());
        // With an error code, remove_all reports a failed delete here instead of throwing out of
        // the teardown.
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    // The progress a relaunch finds, and the errors it logs doing so.
    Progress relaunch(const fs::path& dir, std::vector<std::string>& errors) {
        // Marks the log first, so errors from earlier runs are not blamed on this open. The store
        // is read directly and never installed.
        std::size_t mark = sw::log::line_count();
        auto s = SettingsStore::open(dir);
        for (const auto& line : sw::log::lines_since(mark))
            if (line.rfind("ERROR ", 0) == 0) errors.push_back(line);
        return progress_in(*s);
    }
    fs::path root_;
};

TEST_F(ProgressSavedWholeTest, AGameKilledAtAnyWriteLeavesOnlyWholeStates) {
    const Progress states[] = {kBefore, kBought, kPaid};
    bool seen[3] = {};
    int last_state = 0;
    const int kills = test_support::kill_sweep(
        root_, seed, [](const fs::path&) {},
        [](const fs::path& dir) {
            sw::install_settings(SettingsStore::open(dir));
            buy_machine_1();
            complete_level_0();
            sw::install_settings(nullptr);
        },
        [&](const fs::path& dir, test_support::KillRun run) {
            if (run.write == 0) last_state = 0;
            std::vector<std::string> errors;
            const Progress found = relaunch(dir, errors);
            EXPECT_TRUE(errors.empty()) << errors.front();
            int state = -1;
            for (int i = 0; i < 3; ++i)
                if (found == states[i]) state = i;
            ASSERT_NE(state, -1) << "half a change on disk: " << found;
            seen[state] = true;
            // A later kill never finds less done.
            EXPECT_GE(state, last_state) << found;
            last_state = state;
            if (run.finished) {
                EXPECT_EQ(found, kPaid);
            }
        });
    EXPECT_TRUE(seen[0] && seen[1] && seen[2]) << "the kills missed one of the changes";
    EXPECT_GE(kills, 6);
}

// Here the process lives on: from write k every write fails, and the game must agree with itself
// in memory, in its notice and on disk. Only the purchase is run, so the sole outcomes are kBefore
// and kBought.
TEST_F(ProgressSavedWholeTest, ADiskFullInAPurchaseUndoesItAndARelaunchAgrees) {
    int undone = 0;
    int bought = 0;
    for (int k = 0;; ++k) {
        SCOPED_TRACE("disk full from write " + std::to_string(k));
        const fs::path dir = root_ / std::to_string(k);
        seed(dir);
        std::string said;
        Progress shown{};
        std::size_t mark = sw::log::line_count();
        int writes = 0;
        {
            WriteTrap trap(WriteTrap::full, k);
            sw::install_settings(SettingsStore::open(dir));
            said = buy_machine_1();
            // Read from the live store before it closes, as the player would see it.
            shown = progress_in(sw::settings());
            // Failed writes are counted too, so a run in which the disk filled ends with writes
            // greater than k.
            writes = WriteTrap::writes;
            // The store must close inside this block, while the trap's file system is still
            // registered. Leaving the block restores the default one for the relaunch.
            sw::install_settings(nullptr);
        }
        // Memory holds the whole purchase or none of it, and the player is told.
        if (shown == kBefore) {
            ++undone;
            EXPECT_EQ(said, "Could not save the purchase");
            EXPECT_EQ(levelplay_test::log_lines_with(mark, "undone in memory"), 1);
        } else {
            ++bought;
            EXPECT_EQ(shown, kBought);
            EXPECT_EQ(said.rfind("Bought: ", 0), 0u) << said;
        }
        // With room again, a relaunch finds what the game showed.
        std::vector<std::string> errors;
        EXPECT_EQ(relaunch(dir, errors), shown);
        EXPECT_TRUE(errors.empty()) << errors.front();
        // Writes are numbered from 0: with 5 writes, k = 4 fails the last one and k = 5 fails
        // none.
        if (k >= writes) break;  // the disk never filled: the sweep is through
        ASSERT_LT(k, 500);
    }
    EXPECT_GT(undone, 0);
    // The single success is the last pass; a purchase reported as bought in spite of a failed
    // write would make it 2.
    EXPECT_EQ(bought, 1) << "only a disk that never fills saves the purchase";
}

}  // namespace
