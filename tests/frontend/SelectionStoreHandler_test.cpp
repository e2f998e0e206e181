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
#include "platform/services/ads.hpp"
#include "platform/store/settings_store.hpp"
#include "platform/ui/ui.hpp"
#include "progress/StoreScriptHandler.hpp"
#include "progress/StoredKeys.hpp"
#include "register_types_once.hpp"
#include "test_files.hpp"

namespace {

using sw::game::SelectionStoreHandler;
using sw::game::StoreScriptHandler;
using sw::game::unlocked_player_key;

// The index is the machine number: machine 1 costs kPrices[1] = 300 and machine 6, the last, costs
// 2000. Prices and shortfalls written out in the tests come from this list, so a change here has
// to be carried into them.
const std::vector<int> kPrices{0, 300, 500, 800, 1200, 1500, 2000};

// Tests call open() first, or fill in `store` themselves, because the helpers look things up under
// /StorePanel and machine_on_show() reads through `store`. Settings live in memory, so what one
// test buys is gone in the next.
class MachineStoreTest : public ::testing::Test {
  protected:
    // The settings, the ads, the mode and the handler's statics outlive a single world, so each is
    // put back here. Without this, the drivePick left true by the last test in the file would
    // still be set in whichever test ran next.
    void SetUp() override {
        test_support::register_types_once();
        sw::log::set_quiet(true);
        sw::install_settings(sw::SettingsStore::open_in_memory());
        sw::ads().reset();
        // Gives the ad service its new frame through the world's input hook. CoinVideo depends on
        // frames running: it checks the payment only after one more run_frame.
        w.input_hook = [] { sw::ads().new_frame(); };
        StoreScriptHandler::storeScript = nullptr;
        SelectionStoreHandler::openOnMachine = -1;
        SelectionStoreHandler::drivePick = false;
        sw::game::ModeSelection::select_mode(sw::game::GameMode::road);
    }

    // The wallet and the store panel, shown as the menu's shop button does,
    // before the first frame.
    SelectionStoreHandler* open(int coins, std::vector<int> prices = kPrices) {
        // The wallet and its prices go in ahead of the panel, so they are in place when the store
        // first comes up and paints a price.
        auto& wallet = w.create_object("Wallet");
        sw::add_registered<StoreScriptHandler>(wallet)->costOfProduct = std::move(prices);
        // A negative count leaves the key unwritten, which is how a fresh install looks; open(0)
        // stores a real 0.
        if (coins >= 0) sw::settings().set_int(sw::game::kTotalCoinsEarned, coins);
        auto r = sw::load_scene_text(R"({"objects": [{"prefab": "ui/store_panel.json"}]})",
                                     "scenes/t.json", {SW_TEST_ASSETS, nullptr});
        // EXPECT, not ASSERT: gtest's ASSERT macros need a void function and this one returns the
        // store. Callers wrap the call in ASSERT_TRUE, so a null store ends the test there.
        EXPECT_FALSE(r.error) << r.error->message();
        for (auto& root : r.roots) w.add_root(std::move(root));
        panel = w.find_path("/StorePanel");
        EXPECT_NE(panel, nullptr);
        EXPECT_FALSE(panel->active_self()) << "the panel waits for the shop button";
        // Activate first, then run the frame: after these two steps the tests expect the first
        // machine's ownership to be settled and the panel painted.
        panel->set_active(true);
        w.run_frame(1.0 / 60);
        store = w.find<SelectionStoreHandler>();
        return store;
    }

    // Reads the object's own flag and not its parents', so a child can count as shown under a
    // hidden parent. click() looks at the whole hierarchy instead.
    bool shown(const char* path) const {
        sw::SceneObject* o = w.find_path(std::string("/StorePanel/") + path);
        EXPECT_NE(o, nullptr) << path;
        return o && o->active_self();
    }
    // A missing object comes back as "<missing path>", so the caller's comparison fails with the
    // path in its message.
    std::string text(const char* path) const {
        auto* o = w.find_path(std::string("/StorePanel/") + path);
        return o ? o->get_component<sw::Text>()->text() : "<missing " + std::string(path) + ">";
    }
    // Walks the full list rather than stopping at the first active model, since a second one left
    // on is the mistake to catch. Returns -1 when no model is active.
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

    // Fires on_click directly, with no pointer or hit test, so the hierarchy check stands in for
    // the button being on screen. A failed ASSERT leaves only this helper; the test that called it
    // carries on and fails at its own checks too.
    void click(const char* path) {
        sw::SceneObject* o = w.find_path(std::string("/StorePanel/") + path);
        ASSERT_NE(o, nullptr) << path;
        ASSERT_TRUE(o->active_in_hierarchy()) << path << " is not on screen";
        o->get_component<sw::Button>()->on_click.invoke();
    }
    // -1 means nothing is stored, which keeps a missing balance apart from a balance of 0.
    int coins() const { return sw::settings().get_int(sw::game::kTotalCoinsEarned, -1); }

    // Owns the scene objects; `panel` and `store` only point into it.
    sw::World w;
    sw::SceneObject* panel = nullptr;
    SelectionStoreHandler* store = nullptr;
};

TEST_F(MachineStoreTest, FreshInstallOwnsTheFirstMachineOnly) {
    ASSERT_TRUE(open(-1));
    // Opening the store writes a 1 for machine 0. Machine 1 gets no entry at all, not a 0, and a
    // missing entry counts as not owned.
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

TEST_F(MachineStoreTest, AnOwnershipValueOtherThanOneIsNotOwned) {
    sw::settings().set_int(unlocked_player_key(0), 2);
    sw::settings().set_int(unlocked_player_key(1), 2);
    ASSERT_TRUE(open(0));
    // Only a stored 0 for the first machine is replaced.
    EXPECT_EQ(sw::settings().get_int(unlocked_player_key(0)), 2);
    // Machine 0 therefore goes on sale like the others, at kPrices[0], which is 0.
    expect_owned(false);
    EXPECT_EQ(text("Bottom/PriceTag/Price"), "0");
}

TEST_F(MachineStoreTest, BrowsingShowsOneModelAndTheArrowsAtTheEnds) {
    ASSERT_TRUE(open(0));
    // True steps to the next machine and false to the previous one.
    store->leftRightState(true);
    EXPECT_EQ(store->currentSelected, 1);
    EXPECT_EQ(machine_on_show(), 1);
    EXPECT_TRUE(shown("LeftArrow"));
    EXPECT_TRUE(shown("RightArrow"));
    expect_owned(false);
    EXPECT_EQ(text("Bottom/PriceTag/Price"), "300");

    // Here i is the machine each step arrives at: five steps from machine 1 end on machine 6.
    for (int i = 2; i <= 6; ++i) store->leftRightState(true);
    EXPECT_EQ(machine_on_show(), 6);
    EXPECT_FALSE(shown("RightArrow"));
    EXPECT_TRUE(shown("LeftArrow")) << "arrived from the left";
    EXPECT_EQ(text("Bottom/PriceTag/Price"), "2000");

    // One step back from the end has to bring the right arrow back as well as change the model.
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

TEST_F(MachineStoreTest, TheArrowButtonsBrowse) {
    ASSERT_TRUE(open(0));
    // Goes through the click wiring in the prefab instead of calling leftRightState, so arrows
    // that are swapped or not connected fail here.
    w.find_path("/StorePanel/RightArrow")->get_component<sw::Button>()->on_click.invoke();
    EXPECT_EQ(store->currentSelected, 1);
    w.find_path("/StorePanel/LeftArrow")->get_component<sw::Button>()->on_click.invoke();
    EXPECT_EQ(store->currentSelected, 0);
}

TEST_F(MachineStoreTest, ASingleMachineHidesBothArrows) {
    // Overrides the prefab's machine list with a single model and makes the panel active in the
    // scene text, because open() is not used here. Machine 0 is then both the first and the last,
    // so both end rules apply at once.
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

TEST_F(MachineStoreTest, BuyingWithExactlyThePriceLeavesNothing) {
    // The edge of the price check: 300 coins against a price of 300 must count as enough.
    ASSERT_TRUE(open(300));
    store->leftRightState(true);
    EXPECT_FALSE(shown("Bottom/BuyButton/Short")) << "the coins cover it: Buy is not dimmed";
    click("Bottom/BuyButton");
    // Asked first; nothing is spent before the yes.
    EXPECT_TRUE(shown("ConfirmBuy"));
    EXPECT_EQ(text("ConfirmBuy/Card/Message"), "Buy STONE LIFTER for 300?");
    EXPECT_EQ(coins(), 300);
    EXPECT_FALSE(sw::settings().has(unlocked_player_key(1)));
    click("ConfirmBuy/Card/BuyButton");
    EXPECT_FALSE(shown("ConfirmBuy"));
    // 300 - 300 = 0. The fallback of -1 proves that the 0 was really stored and the entry not just
    // dropped.
    EXPECT_EQ(sw::settings().get_int(sw::game::kTotalCoinsEarned, -1), 0);
    EXPECT_EQ(sw::settings().get_int(unlocked_player_key(1)), 1);
    expect_owned(true);
    EXPECT_EQ(text("SafeArea/Header/Coins/Value"), "0");
    EXPECT_FALSE(shown("NotEnoughCoins"));
    EXPECT_TRUE(shown("Notice"));
    EXPECT_EQ(text("Notice/Label"), "Bought: STONE LIFTER");
    // 130 frames of 1/60 s make about 2.17 s, a little past the two seconds, so rounding in the
    // frame times cannot decide the result.
    for (int i = 0; i < 130; ++i) w.run_frame(1.0 / 60);
    EXPECT_FALSE(shown("Notice")) << "gone after its two seconds";
    // Owned for good: browsing away and back still shows Select.
    store->leftRightState(true);
    store->leftRightState(false);
    expect_owned(true);
}

TEST_F(MachineStoreTest, APurchaseThatCannotBeSavedSaysSo) {
    // Another copy holds the data folder: this one keeps changes in memory only.
    const test_support::TempDir dir("store-held");
    // Must stay alive for the whole test: while it holds the folder, the second open on the same
    // path gives a read-only store.
    auto other = sw::SettingsStore::open(dir.path());
    sw::install_settings(sw::SettingsStore::open(dir.path()));
    ASSERT_TRUE(sw::settings().read_only());
    ASSERT_TRUE(open(300));
    store->leftRightState(true);
    click("Bottom/BuyButton");
    click("ConfirmBuy/Card/BuyButton");
    // The purchase still counts for this session, since the ownership is kept in memory; only the
    // notice's wording differs.
    expect_owned(true);
    EXPECT_EQ(text("Notice/Label"), "Bought: STONE LIFTER, but it cannot be saved");
    // The installed store outlives the test, so the one on the temporary folder is swapped out
    // before `dir` goes out of scope.
    sw::install_settings(sw::SettingsStore::open_in_memory());
}

TEST_F(MachineStoreTest, OneCoinShortShowsTheNoticeAndChangesNothing) {
    ASSERT_TRUE(open(299));
    store->leftRightState(true);
    EXPECT_TRUE(shown("Bottom/BuyButton/Short"));
    click("Bottom/BuyButton");
    EXPECT_TRUE(shown("NotEnoughCoins"));
    EXPECT_EQ(text("NotEnoughCoins/Card/Message"), "Need 1 more");
    EXPECT_FALSE(shown("ConfirmBuy"));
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
    // Closing the notice must not close the store beneath it.
    EXPECT_TRUE(panel->active_self());
}

TEST_F(MachineStoreTest, UnlockAllOwnsEveryMachine) {
    ASSERT_TRUE(open(0));
    store->leftRightState(true);
    // Called with machine 1 on show and not yet owned: the bottom bar has to change at once,
    // without a browse step to repaint it.
    store->UnlockAllGuns();
    expect_owned(true);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(sw::settings().get_int(unlocked_player_key(i)), 1) << i;
    // Machine 6 is the last, so an entry for 7 would mean the unlock ran one past the end.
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
    EXPECT_FALSE(shown("LoadingPanel"));
    w.find_path("/StorePanel/Bottom/SelectButton")->get_component<sw::Button>()->on_click.invoke();
    // Two steps from machine 0 reach machine 2, and that index is what is stored.
    EXPECT_EQ(sw::settings().get_int(sw::game::kCurrentSelectedPlayer, -1), 2);
    EXPECT_TRUE(shown("LoadingPanel"));
}

TEST_F(MachineStoreTest, BackClosesThePanelOverTheScreenBeneath) {
    ASSERT_TRUE(open(0));
    click("SafeArea/Header/BackButton");
    w.run_frame(1.0 / 60);
    EXPECT_FALSE(panel->active_self());
    // Leaving by Back must not bring up the loading panel as Select does.
    EXPECT_FALSE(shown("LoadingPanel"));
}

// Buy with the coins short: dimmed, and a tap says how many are missing.
struct ShortCase {
    int coins;
    int machine;
    // True when the coins are below the price. The same flag decides what a tap opens: the
    // shortage notice when true, the purchase question when false.
    bool dimmed;
    const char* says;  // with the coins short
};
class ShortCoins : public MachineStoreTest, public ::testing::WithParamInterface<ShortCase> {};

TEST_P(ShortCoins, DimBuyAndATapSaysHowManyAreMissing) {
    const ShortCase c = GetParam();
    ASSERT_TRUE(open(c.coins));
    // Jumps straight to the machine, with no browse steps between.
    store->showMachine(c.machine);
    EXPECT_EQ(shown("Bottom/BuyButton/Short"), c.dimmed);
    click("Bottom/BuyButton");
    // One of the two panels opens and the other must stay closed.
    EXPECT_EQ(shown("NotEnoughCoins"), c.dimmed);
    EXPECT_EQ(shown("ConfirmBuy"), !c.dimmed);
    if (c.dimmed) {
        EXPECT_EQ(text("NotEnoughCoins/Card/Message"), c.says);
    }
    EXPECT_EQ(coins(), c.coins) << "a tap on Buy spends nothing";
}

// Both sides of the limit: 299 against 300 leaves 1 missing, 300 covers it exactly, and 1999
// against 2000 leaves 1 missing at the last machine. The text is not read where the coins suffice,
// so it is empty there.
INSTANTIATE_TEST_SUITE_P(Store, ShortCoins,
                         ::testing::Values(ShortCase{0, 1, true, "Need 300 more"},
                                           ShortCase{299, 1, true, "Need 1 more"},
                                           ShortCase{300, 1, false, ""},
                                           ShortCase{1999, 6, true, "Need 1 more"},
                                           ShortCase{5000, 6, false, ""}));

TEST_F(MachineStoreTest, CancelSpendsNothingAndAnswersNoLaterYes) {
    // 1000 coins cover machine 2's 500, so the later yes can be refused only because the question
    // was cancelled, not for lack of coins.
    ASSERT_TRUE(open(1000));
    store->showMachine(2);
    click("Bottom/BuyButton");
    click("ConfirmBuy/Card/CancelButton");
    EXPECT_FALSE(shown("ConfirmBuy"));
    store->confirmPurchase();  // a stray yes after the cancel
    EXPECT_EQ(coins(), 1000);
    EXPECT_FALSE(sw::settings().has(unlocked_player_key(2)));
    expect_owned(false);
}

// The coins fell short while the question was up: the yes says what is missing.
TEST_F(MachineStoreTest, AYesWithTheCoinsGoneShowsWhatIsMissing) {
    ASSERT_TRUE(open(500));
    store->showMachine(2);
    click("Bottom/BuyButton");
    // Changes the balance behind the open question. The yes has to read the coins again rather
    // than rely on the check made when Buy was tapped: 500 - 120 = 380 missing.
    sw::settings().set_int(sw::game::kTotalCoinsEarned, 120);
    click("ConfirmBuy/Card/BuyButton");
    EXPECT_TRUE(shown("NotEnoughCoins"));
    EXPECT_EQ(text("NotEnoughCoins/Card/Message"), "Need 380 more");
    EXPECT_FALSE(sw::settings().has(unlocked_player_key(2)));
}

// The notice's video pays as the menu's free-coins video: 500, only when watched.
class CoinVideo : public MachineStoreTest, public ::testing::WithParamInterface<bool> {};

TEST_P(CoinVideo, PaysOnlyWhenWatched) {
    const bool watched = GetParam();
    ASSERT_TRUE(open(100));
    store->showMachine(2);
    click("Bottom/BuyButton");
    // The outcome is queued before the tap, ready for the video that the tap asks for.
    sw::ads().queue_rewarded_outcome(watched);
    click("NotEnoughCoins/Card/WatchButton");
    w.run_frame(1.0 / 60);
    EXPECT_EQ(sw::ads().rewarded_shown(), 1);
    // 100 + 500 = 600 when watched to the end; closed early, the 100 stays as it was. The video
    // counts as shown either way.
    EXPECT_EQ(coins(), watched ? 600 : 100);
    EXPECT_EQ(text("SafeArea/Header/Coins/Value"), watched ? "600" : "100");
    EXPECT_EQ(shown("NotEnoughCoins"), !watched);
    EXPECT_EQ(shown("Bottom/BuyButton/Short"), !watched) << "600 covers the 500";
}

INSTANTIATE_TEST_SUITE_P(Store, CoinVideo, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Watched" : "ClosedEarly"; });

// "In use" marks the machine the player plays with: the stored pick when it
// can be driven, machine 0 otherwise; the other owned ones say "Owned".
struct InUseCase {
    const char* name;
    int stored;  // -1: nothing stored
    int in_use;
};
class InUse : public MachineStoreTest, public ::testing::WithParamInterface<InUseCase> {};

TEST_P(InUse, TheMachineInUseIsMarked) {
    const InUseCase c = GetParam();
    // Gives the player a second owned machine besides machine 0, so that both badges have a
    // machine to appear on. It is written before open() so the store finds it when it starts.
    sw::settings().set_int(unlocked_player_key(3), 1);
    if (c.stored >= 0) sw::settings().set_int(sw::game::kCurrentSelectedPlayer, c.stored);
    ASSERT_TRUE(open(0));
    for (const int m : {0, 3}) {
        store->showMachine(m);
        EXPECT_EQ(shown("Bottom/SelectButton/InUseBadge"), m == c.in_use) << m;
        EXPECT_EQ(shown("Bottom/SelectButton/OwnedBadge"), m != c.in_use) << m;
    }
    // Machine 5 is not owned in any of the cases, even the one that stores it as the pick.
    store->showMachine(5);
    EXPECT_FALSE(shown("Bottom/SelectButton")) << "not owned: no badge on show";
}

// A pick of 3 is owned and keeps its mark. A pick of 5 exists but is not owned, and 9 lies beyond
// the seven machines, so both fall back to machine 0.
INSTANTIATE_TEST_SUITE_P(Store, InUse,
                         ::testing::Values(InUseCase{"FreshInstall", -1, 0},
                                           InUseCase{"OwnedPick", 3, 3},
                                           InUseCase{"PickNotOwned", 5, 0},
                                           InUseCase{"NoSuchMachine", 9, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Sent from a locked free-mode pick: the store opens on that machine, with
// its price and both arrows, and only the first time.
TEST_F(MachineStoreTest, AskedForAMachineTheStoreOpensOnItOnce) {
    // Has to be set before open(), because the store acts on it while it starts.
    SelectionStoreHandler::openOnMachine = 5;
    ASSERT_TRUE(open(0));
    EXPECT_EQ(store->currentSelected, 5);
    EXPECT_EQ(machine_on_show(), 5);
    expect_owned(false);
    EXPECT_EQ(text("Bottom/PriceTag/Price"), "1500");
    EXPECT_TRUE(shown("LeftArrow"));
    EXPECT_TRUE(shown("RightArrow"));
    // Reset to -1 once used, so a later opening is not sent to machine 5 again.
    EXPECT_EQ(SelectionStoreHandler::openOnMachine, -1);
}

// Select plays the pick where no level fixes the machine: Free mode, with
// the pick brought up for it.
TEST_F(MachineStoreTest, SelectStoresThePickAndPlaysItInFreeMode) {
    // Select is offered only for an owned machine, so machine 2 is made owned before the store
    // opens.
    sw::settings().set_int(unlocked_player_key(2), 1);
    ASSERT_TRUE(open(0));
    store->showMachine(2);
    store->selectedPlayer();
    EXPECT_EQ(sw::settings().get_int(sw::game::kCurrentSelectedPlayer, -1), 2);
    // SetUp chose road mode, so these two flags show that Select itself switched the mode.
    EXPECT_TRUE(sw::game::ModeSelection::BuildingConstruction);
    EXPECT_FALSE(sw::game::ModeSelection::RoadConstruction);
    EXPECT_TRUE(SelectionStoreHandler::drivePick);
}

}  // namespace
