// A free-mode picker button's lock: shown with the price for a machine not
// owned, hidden for an owned one, and checked again each time it is shown.
#include "frontend/MachineLock.hpp"

#include <gtest/gtest.h>

#include "platform/core/log.hpp"
#include "platform/core/world.hpp"
#include "platform/store/settings_store.hpp"
#include "platform/ui/ui.hpp"
#include "progress/StoreScriptHandler.hpp"
#include "progress/StoredKeys.hpp"
#include "register_types_once.hpp"

namespace {

using sw::game::MachineLock;
using sw::game::StoreScriptHandler;
using sw::game::unlocked_player_key;

class MachineLockTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test_support::register_types_once();
        sw::log::set_quiet(true);
        sw::install_settings(sw::SettingsStore::open_in_memory());
        StoreScriptHandler::storeScript = nullptr;
    }

    void add_wallet() {
        auto& o = w.create_object("Wallet");
        sw::add_registered<StoreScriptHandler>(o)->costOfProduct = {0, 500, 1000};
        w.run_frame(1.0 / 60);
    }
    // A picker button, hidden as the picker panel starts, with its lock badge.
    MachineLock& button(int machine) {
        auto& b = w.create_object("Button");
        b.set_active(false);
        auto& lock = w.create_object("Lock", &b);
        lock.set_active(false);
        price = sw::add_registered<sw::Text>(w.create_object("Price", &lock));
        price->set_text("scene text");
        auto* l = sw::add_registered<MachineLock>(b);
        l->machine = machine;
        l->lock = &lock;
        l->price = price;
        w.run_frame(1.0 / 60);
        return *l;
    }

    sw::World w;
    sw::Text* price = nullptr;
};

TEST_F(MachineLockTest, ANotOwnedMachineShowsItsLockAndPrice) {
    add_wallet();
    MachineLock& l = button(2);
    l.object().set_active(true);
    EXPECT_TRUE(l.lock->active_self());
    EXPECT_EQ(price->text(), "1000");
}

TEST_F(MachineLockTest, AnOwnedMachineAndTheFirstShowNoLock) {
    add_wallet();
    sw::settings().set_int(unlocked_player_key(1), 1);
    for (int machine : {0, 1}) {
        MachineLock& l = button(machine);
        l.lock->set_active(true);
        l.object().set_active(true);
        EXPECT_FALSE(l.lock->active_self()) << machine;
    }
}

TEST_F(MachineLockTest, ABoughtMachineLosesItsLockTheNextTimeItShows) {
    add_wallet();
    MachineLock& l = button(1);
    l.object().set_active(true);
    ASSERT_TRUE(l.lock->active_self());
    l.object().set_active(false);
    sw::settings().set_int(unlocked_player_key(1), 1);
    l.object().set_active(true);
    EXPECT_FALSE(l.lock->active_self());
}

TEST_F(MachineLockTest, WithoutAWalletTheLockShowsAndThePriceKeepsItsText) {
    MachineLock& l = button(1);
    l.object().set_active(true);
    EXPECT_TRUE(l.lock->active_self());
    EXPECT_EQ(price->text(), "scene text");
}

// A machine past the wallet's price list: the lock still shows, the step
// that reads the price stops with an error, and the game goes on.
TEST_F(MachineLockTest, AMachineWithoutAPriceShowsItsLockAndLogsAnError) {
    add_wallet();
    const std::size_t from = sw::log::line_count();
    MachineLock& l = button(5);
    l.object().set_active(true);
    w.run_frame(1.0 / 60);
    EXPECT_TRUE(l.lock->active_self());
    EXPECT_EQ(price->text(), "scene text");
    int errors = 0;
    for (const std::string& line : sw::log::lines_since(from))
        if (line.find("costOfProduct index 5") != std::string::npos) ++errors;
    EXPECT_EQ(errors, 1);
}

}  // namespace
