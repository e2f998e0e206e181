// The machine store as shipped: its prefab wired to a wallet, from a fresh
// install through browsing, buying, unlock-all and Select.
#include "frontend/SelectionStoreHandler.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/game_types.hpp"
#include "frontend/ModeSelection.hpp"
#include "platform/core/log.hpp"
#include "platform/core/world.hpp"
#include "platform/data/scene_loader.hpp"
#include "platform/store/settings_store.hpp"
#include "platform/ui/ui.hpp"
#include "progress/StoreScriptHandler.hpp"
#include "progress/StoredKeys.hpp"
#include "register_types_once.hpp"

namespace {

using sw::game::SelectionStoreHandler;
using sw::game::StoreScriptHandler;
using sw::game::unlocked_player_key;

// Indexed by machine number, one price for each of the seven machines in the shipped panel. The
// tests read prices back by position: 300 is machine 1, 1500 is machine 5 and 2000 is machine 6.
const std::vector<int> kPrices{0, 300, 500, 800, 1200, 1500, 2000};

// Runs the shipped store panel against an in-memory settings store. A test first writes any stored
// keys or static requests it needs, then calls open(), whose first frame lets the store read them;
// after that it drives the store by its methods or its buttons and looks at which objects are
// active and what was stored.
class MachineStoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test_support::register_types_once();
        sw::log::set_quiet(true);
        // A new empty store per test, so a check that a key is absent cannot be upset by what an
        // earlier test saved.
        sw::install_settings(sw::SettingsStore::open_in_memory());
        // These statics outlive each test's World, so they are put back by hand. An openOnMachine
        // of -1 means no machine was asked for.
        StoreScriptHandler::storeScript = nullptr;
        SelectionStoreHandler::openOnMachine = -1;
        SelectionStoreHandler::drivePick = false;
        // Starting in road mode lets the free-mode test see that Select really changed the mode.
        sw::game::ModeSelection::select_mode(sw::game::GameMode::road);
    }

    // The wallet and the store panel, shown as the menu's shop button does,
    // before the first frame.
    SelectionStoreHandler* open(int coins, std::vector<int> prices = kPrices) {
        auto& wallet = w.create_object("Wallet");
        sw::add_registered<StoreScriptHandler>(wallet)->costOfProduct = std::move(prices);
        // A negative count leaves the key unwritten, which is how a fresh install looks; 0 would
        // store a real zero.
        if (coins >= 0) sw::settings().set_int(sw::game::kTotalCoinsEarned, coins);
        auto r = sw::load_scene_text(R"({"objects": [{"prefab": "ui/store_panel.json"}]})",
                                     "scenes/t.json", {SW_TEST_ASSETS, nullptr});
        EXPECT_FALSE(r.error) << r.error->message();
        for (auto& root : r.roots) w.add_root(std::move(root));
        panel = w.find_path("/StorePanel");
        EXPECT_NE(panel, nullptr);
        EXPECT_FALSE(panel->active_self()) << "the panel waits for the shop button";
        panel->set_active(true);
        // The store's first frame comes only now, with the wallet, coins and panel all in place.
        w.run_frame(1.0 / 60);
        store = w.find<SelectionStoreHandler>();
        return store;
    }

    // Reads the object's own active flag, not its parents', so a child of a hidden panel can still
    // count as shown. A wrong path fails the test and returns false.
    bool shown(const char* path) const {
        sw::SceneObject* o = w.find_path(std::string("/StorePanel/") + path);
        EXPECT_NE(o, nullptr) << path;
        return o && o->active_self();
    }
    std::string text(const char* path) const {
        auto* o = w.find_path(std::string("/StorePanel/") + path);
        // A missing object yields a marker text, so the comparison fails with the path in its
        // message instead of crashing.
        return o ? o->get_component<sw::Text>()->text() : "<missing " + std::string(path) + ">";
    }
    // Returns the index of the active model, or -1 if none is active. A second active model fails
    // the test, and the later index is returned.
    int machine_on_show() const {
        int on = -1;
        for (int i = 0; i < static_cast<int>(store->objectSelected.size()); ++i) {
            if (store->objectSelected[i]->active_self()) {
                EXPECT_EQ(on, -1) << "two machines on show";
                on = i;
            }
        }
        return on;
    }
    // Buy shown with its price, or Select shown alone.
    void expect_owned(bool owned) const {
        EXPECT_EQ(shown("Bottom/SelectButton"), owned);
        EXPECT_EQ(shown("Bottom/BuyButton"), !owned);
        EXPECT_EQ(shown("Bottom/PriceTag"), !owned);
    }

    sw::World w;
    sw::SceneObject* panel = nullptr;
    SelectionStoreHandler* store = nullptr;
};

// Machine 0 gets its ownership key written on opening, while machine 1 gets no key at all, not
// even a 0.
TEST_F(MachineStoreTest, FreshInstallOwnsTheFirstMachineOnly) {
    ASSERT_TRUE(open(-1));
    // The fallback of -1 keeps a missing key from passing as a stored value.
    EXPECT_EQ(sw::settings().get_int(unlocked_player_key(0), -1), 1);
    EXPECT_FALSE(sw::settings().has(unlocked_player_key(1)));
    EXPECT_EQ(store->objectSelected.size(), 7u);
    EXPECT_EQ(machine_on_show(), 0);
    expect_owned(true);
    EXPECT_FALSE(shown("LeftArrow"));
    EXPECT_TRUE(shown("RightArrow"));
    EXPECT_FALSE(shown("NotEnoughCoins"));
    EXPECT_EQ(text("SafeArea/Header/Coins/Value"), "0");
    EXPECT_TRUE(shown("Showcase")) << "the models show with the panel";
}

// Ownership means exactly 1. A 2 counts as locked, so even the first machine shows Buy, with its
// own price of 0.
TEST_F(MachineStoreTest, AnOwnershipValueOtherThanOneIsNotOwned) {
    sw::settings().set_int(unlocked_player_key(0), 2);
    sw::settings().set_int(unlocked_player_key(1), 2);
    ASSERT_TRUE(open(0));
    // Only a stored 0 for the first machine is replaced.
    EXPECT_EQ(sw::settings().get_int(unlocked_player_key(0)), 2);
    expect_owned(false);
    EXPECT_EQ(text("Bottom/PriceTag/Price"), "0");
}

// True steps right and false steps left; the seven machines run from 0 to 6, and the arrow that
// would leave that range is hidden.
TEST_F(MachineStoreTest, BrowsingShowsOneModelAndTheArrowsAtTheEnds) {
    ASSERT_TRUE(open(0));
    store->leftRightState(true);
    EXPECT_EQ(store->currentSelected, 1);
    EXPECT_EQ(machine_on_show(), 1);
    EXPECT_TRUE(shown("LeftArrow"));
    EXPECT_TRUE(shown("RightArrow"));
    expect_owned(false);
    EXPECT_EQ(text("Bottom/PriceTag/Price"), "300");

    // Five steps, from machine 1 to machine 6.
    for (int i = 2; i <= 6; ++i) store->leftRightState(true);
    EXPECT_EQ(machine_on_show(), 6);
    EXPECT_FALSE(shown("RightArrow"));
    EXPECT_TRUE(shown("LeftArrow")) << "arrived from the left";
    EXPECT_EQ(text("Bottom/PriceTag/Price"), "2000");

    store->leftRightState(false);
    EXPECT_EQ(machine_on_show(), 5);
    EXPECT_TRUE(shown("LeftArrow"));
    EXPECT_TRUE(shown("RightArrow"));

    for (int i = 4; i >= 0; --i) store->leftRightState(false);
    EXPECT_EQ(machine_on_show(), 0);
    EXPECT_FALSE(shown("LeftArrow"));
    EXPECT_TRUE(shown("RightArrow"));
    expect_owned(true);
}

// Goes through the buttons' click events, so it fails if the prefab's wiring is lost even when
// leftRightState itself works.
TEST_F(MachineStoreTest, TheArrowButtonsBrowse) {
    ASSERT_TRUE(open(0));
    w.find_path("/StorePanel/RightArrow")->get_component<sw::Button>()->on_click.invoke();
    EXPECT_EQ(store->currentSelected, 1);
    w.find_path("/StorePanel/LeftArrow")->get_component<sw::Button>()->on_click.invoke();
    EXPECT_EQ(store->currentSelected, 0);
}

// Builds the panel without open(), because the prefab's list has to be overridden with one model
// and the panel made active as it loads. With one machine the first is also the last, so both ends
// hide their arrow.
TEST_F(MachineStoreTest, ASingleMachineHidesBothArrows) {
    auto r = sw::load_scene_text(
        R"({"objects": [{"prefab": "ui/store_panel.json", "active": true,
            "components": [{"type": "SelectionStoreHandler",
                            "objectSelected": ["Showcase/Turntable/Roller"]}]}]})",
        "scenes/t.json", {SW_TEST_ASSETS, nullptr});
    ASSERT_FALSE(r.error) << r.error->message();
    auto& wallet = w.create_object("Wallet");
    sw::add_registered<StoreScriptHandler>(wallet)->costOfProduct = {0};
    for (auto& root : r.roots) w.add_root(std::move(root));
    w.run_frame(1.0 / 60);
    store = w.find<SelectionStoreHandler>();
    ASSERT_EQ(store->objectSelected.size(), 1u);
    EXPECT_FALSE(shown("LeftArrow"));
    EXPECT_FALSE(shown("RightArrow"));
    expect_owned(true);
}

// The price may equal the whole balance: 300 coins minus 300 leaves 0, and the purchase still goes
// through.
TEST_F(MachineStoreTest, BuyingWithExactlyThePriceLeavesNothing) {
    ASSERT_TRUE(open(300));
    store->leftRightState(true);
    w.find_path("/StorePanel/Bottom/BuyButton")->get_component<sw::Button>()->on_click.invoke();
    // Falls back to -1, so a balance key that had been removed would not look like 0 coins.
    EXPECT_EQ(sw::settings().get_int(sw::game::kTotalCoinsEarned, -1), 0);
    EXPECT_EQ(sw::settings().get_int(unlocked_player_key(1)), 1);
    expect_owned(true);
    EXPECT_EQ(text("SafeArea/Header/Coins/Value"), "0");
    EXPECT_FALSE(shown("NotEnoughCoins"));
    EXPECT_TRUE(shown("Notice"));
    EXPECT_EQ(text("Notice/Label"), "Bought: STONE LIFTER");
    // 130 frames at 1/60 s are about 2.17 s, just past the notice's two seconds.
    for (int i = 0; i < 130; ++i) w.run_frame(1.0 / 60);
    EXPECT_FALSE(shown("Notice")) << "gone after its two seconds";
    // Owned for good: browsing away and back still shows Select.
    store->leftRightState(true);
    store->leftRightState(false);
    expect_owned(true);
}

// The other side of the same limit: 299 against 300 is refused. The balance stays, and no
// ownership key is written.
TEST_F(MachineStoreTest, OneCoinShortShowsTheNoticeAndChangesNothing) {
    ASSERT_TRUE(open(299));
    store->leftRightState(true);
    store->buyProduct();
    EXPECT_TRUE(shown("NotEnoughCoins"));
    EXPECT_EQ(sw::settings().get_int(sw::game::kTotalCoinsEarned), 299);
    EXPECT_FALSE(sw::settings().has(unlocked_player_key(1)));
    expect_owned(false);
    EXPECT_EQ(text("SafeArea/Header/Coins/Value"), "299");
    EXPECT_FALSE(shown("Notice")) << "nothing was bought";

    // Its Close button is the only way out.
    w.find_path("/StorePanel/NotEnoughCoins/Card/CloseButton")
        ->get_component<sw::Button>()
        ->on_click.invoke();
    EXPECT_FALSE(shown("NotEnoughCoins"));
    EXPECT_TRUE(panel->active_self());
}

TEST_F(MachineStoreTest, UnlockAllOwnsEveryMachine) {
    ASSERT_TRUE(open(0));
    store->leftRightState(true);
    store->UnlockAllGuns();
    // Checked with no frame in between, so unlocking must also refresh the machine already on
    // show.
    expect_owned(true);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(sw::settings().get_int(unlocked_player_key(i)), 1) << i;
    // Unlocking stops at the seven machines; a key for an eighth would mean the loop ran one too
    // far.
    EXPECT_FALSE(sw::settings().has(unlocked_player_key(7)));
    for (int i = 2; i <= 6; ++i) {
        store->leftRightState(true);
        expect_owned(true);
    }
}

TEST_F(MachineStoreTest, SelectStoresThePickAndShowsTheLoadingPanel) {
    ASSERT_TRUE(open(0));
    store->UnlockAllGuns();
    store->leftRightState(true);
    store->leftRightState(true);
    // Proves the panel starts hidden, so the check after the click shows that Select opened it.
    EXPECT_FALSE(shown("LoadingPanel"));
    w.find_path("/StorePanel/Bottom/SelectButton")->get_component<sw::Button>()->on_click.invoke();
    EXPECT_EQ(sw::settings().get_int(sw::game::kCurrentSelectedPlayer, -1), 2);
    EXPECT_TRUE(shown("LoadingPanel"));
}

TEST_F(MachineStoreTest, BackShowsNoLoadingPanel) {
    ASSERT_TRUE(open(0));
    store->BackBtn();
    w.run_frame(1.0 / 60);
    EXPECT_FALSE(shown("LoadingPanel"));
    EXPECT_TRUE(panel->active_self()) << "the store stays until the next scene replaces it";
}

// The balance of 1000 would cover the price of 300, so only the missing wallet can stop the
// purchase. The exception has to come before anything is stored, or a machine could be unlocked
// without being paid for.
TEST_F(MachineStoreTest, BuyingWithoutAWalletStopsTheStepAndChangesNothing) {
    ASSERT_TRUE(open(1000));
    store->leftRightState(true);
    w.destroy(*w.find_path("/Wallet"));
    // Runs a frame so that the destroyed wallet is really gone before buying.
    w.run_frame(1.0 / 60);
    EXPECT_THROW(store->buyProduct(), sw::MissingReference);
    EXPECT_FALSE(sw::settings().has(unlocked_player_key(1)));
    EXPECT_EQ(sw::settings().get_int(sw::game::kTotalCoinsEarned), 1000);
}

// Sent from a locked free-mode pick: the store opens on that machine, with
// its price and both arrows, and only the first time.
TEST_F(MachineStoreTest, AskedForAMachineTheStoreOpensOnItOnce) {
    // The request has to be set before the panel opens, since the store acts on it as it starts.
    SelectionStoreHandler::openOnMachine = 5;
    ASSERT_TRUE(open(0));
    EXPECT_EQ(store->currentSelected, 5);
    EXPECT_EQ(machine_on_show(), 5);
    expect_owned(false);
    EXPECT_EQ(text("Bottom/PriceTag/Price"), "1500");
    EXPECT_TRUE(shown("LeftArrow"));
    EXPECT_TRUE(shown("RightArrow"));
    // Taking the request sets it back to -1, so the next opening does not jump to machine 5 again.
    EXPECT_EQ(SelectionStoreHandler::openOnMachine, -1);
}

// Select plays the pick where no level fixes the machine: Free mode, with
// the pick brought up for it.
TEST_F(MachineStoreTest, SelectStoresThePickAndPlaysItInFreeMode) {
    sw::settings().set_int(unlocked_player_key(2), 1);
    ASSERT_TRUE(open(0));
    // Goes straight to machine 2, already owned through the key stored above, without stepping
    // through the others.
    store->showMachine(2);
    store->selectedPlayer();
    EXPECT_EQ(sw::settings().get_int(sw::game::kCurrentSelectedPlayer, -1), 2);
    EXPECT_TRUE(sw::game::ModeSelection::BuildingConstruction);
    EXPECT_FALSE(sw::game::ModeSelection::RoadConstruction);
    EXPECT_TRUE(SelectionStoreHandler::drivePick);
}

}  // namespace
