// The complete screen tells the player when the level's coins will not last:
// a payment the file refused is undone, and a store that cannot be written
// keeps it for this session only.
#include <gtest/gtest.h>
#include <filesystem>
#include <string>

#include "levelplay/gameplay_stage.hpp"
#include "progress/StoreScriptHandler.hpp"
#include "progress/StoredKeys.hpp"
#include "sqlite_write_trap.hpp"
#include "test_files.hpp"

namespace {

namespace fs = std::filesystem;
using namespace levelplay_test;
using sw::SettingsStore;
using sw::game::StoreScriptHandler;
using test_support::WriteTrap;

enum class Disk { saves, fills, held_by_another_copy };

struct Case {
    const char* name;
    Disk disk;
    const char* notice;  // nullptr: no notice
    int total;           // the balance the screen and the store show after
};

class PaymentNoticeTest : public ::testing::TestWithParam<Case> {
  protected:
    void SetUp() override {
        reset_process_state();
        SettingsStore::open(dir_)->set_int(sw::game::kTotalCoinsEarned, 1000);
    }
    void TearDown() override { sw::install_settings(SettingsStore::open_in_memory()); }
    test_support::TempDir temp_{"payment-notice"};
    const fs::path& dir_ = temp_.path();
};

TEST_P(PaymentNoticeTest, TheCompleteScreenSaysWhenTheCoinsWillNotLast) {
    const Case& c = GetParam();
    WriteTrap trap;
    // The other copy holds the folder for the whole level.
    std::unique_ptr<SettingsStore> other;
    if (c.disk == Disk::held_by_another_copy) other = SettingsStore::open(dir_);
    sw::install_settings(SettingsStore::open(dir_));
    ModeSelection::select_mode(GameMode::parking);
    Stage s;
    sw::add_registered<StoreScriptHandler>(s.w.create_object("Wallet"))->rewardPerLevels = {100,
                                                                                            110};
    for (int i = 0; i < 2; ++i) s.add_level<sw::game::LevelModel_Handler>(LevelMode::parking);
    auto* total = sw::add_registered<sw::Text>(s.w.create_object("Total", s.complete));
    auto& pill = s.w.create_object("SaveNotice", s.complete);
    pill.set_active(false);
    auto* label = sw::add_registered<sw::Text>(s.w.create_object("Label", &pill));
    s.gs->coinsTotalText = total;
    s.gs->saveNotice = &pill;
    s.frames(1);
    if (c.disk == Disk::fills) WriteTrap::set_full(true);
    s.gs->levelCompleteDialoug();
    WriteTrap::set_full(false);

    EXPECT_EQ(pill.active_self(), c.notice != nullptr);
    if (c.notice) {
        EXPECT_EQ(label->text(), c.notice);
    }
    EXPECT_EQ(total->text(), "Total: " + std::to_string(c.total));
    EXPECT_EQ(sw::settings().get_int(sw::game::kTotalCoinsEarned), c.total);
}

// Parking level 0 pays a bonus of 200 and a reward of 100.
INSTANTIATE_TEST_SUITE_P(Disks, PaymentNoticeTest,
                         ::testing::Values(Case{"saves", Disk::saves, nullptr, 1300},
                                           Case{"fills", Disk::fills,
                                                "Could not save this level's coins", 1000},
                                           Case{"held", Disk::held_by_another_copy,
                                                "Another copy is running: nothing is saved", 1300}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
