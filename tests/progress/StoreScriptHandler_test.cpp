/*
 * Exercises the wallet component that holds the reward and price tables and works on the coin
 * total kept in the settings store. Most tests build one wallet in a World, run a frame so that it
 * starts up, then change the store directly and check what the wallet reads, writes or refuses.
 * The wallet is reached through the static storeScript, which outlives any single scene, so the
 * tests also cover repeated scene loads and clear it by hand where a second World is used. Bad
 * indexes and prices surface as StepError, which a guarded step turns into a log line.
 */
#include "progress/StoreScriptHandler.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <optional>
#include <string>
#include <vector>

#include "app/game_types.hpp"
#include "frontend/SelectionStoreHandler.hpp"
#include "platform/core/log.hpp"
#include "platform/core/world.hpp"
#include "platform/data/registry.hpp"
#include "platform/data/scene_loader.hpp"
#include "platform/store/settings_store.hpp"
#include "progress/Machines.hpp"
#include "progress/StoredKeys.hpp"
#include "register_types_once.hpp"

namespace {

using sw::game::SelectionStoreHandler;
using sw::game::StoreScriptHandler;

class WalletTest : public ::testing::Test {
  protected:
    // Types are registered before any wallet is added or scene text is loaded by type name. The
    // log mark comes last, so lines_since(log_from) returns this test's lines alone.
    void SetUp() override {
        test_support::register_types_once();
        sw::install_settings(sw::SettingsStore::open_in_memory());
        sw::log::set_quiet(true);
        log_from = sw::log::line_count();
    }

    // The tables are filled before the frame runs, so the wallet already has them when it starts
    // up. After that frame it can be reached through storeScript, which WalletCaller depends on.
    StoreScriptHandler* wallet(std::vector<int> rewards, std::vector<int> costs) {
        auto& o = w.create_object("Wallet");
        auto* s = sw::add_registered<StoreScriptHandler>(o);
        s->rewardPerLevels = std::move(rewards);
        s->costOfProduct = std::move(costs);
        w.run_frame(1.0 / 60);
        return s;
    }

    // Keeps "nothing stored" apart from a stored 0, which a plain get_int would blur; several
    // tests check that a call left the key absent.
    std::optional<int> stored_coins() const {
        if (!sw::settings().has(sw::game::kTotalCoinsEarned)) return std::nullopt;
        return sw::settings().get_int(sw::game::kTotalCoinsEarned);
    }

    sw::World w;
    std::size_t log_from = 0;
};

// One wallet serves all rows while the store is swapped beneath it, so a total remembered from an
// earlier row would give wrong answers. With a price of 300, a balance of 300 passes and 299
// fails.
TEST_F(WalletTest, AffordabilityComparesTheStoredTotalAndDeductsNothing) {
    struct Case {
        std::optional<int> stored;
        int machine;
        bool affordable;
    };
    const Case cases[] = {
        {300, 1, true},           // exactly the price
        {299, 1, false},          // one coin short
        {std::nullopt, 0, true},  // the free machine on a fresh install
        {std::nullopt, 1, false},
    };
    auto* s = wallet({}, {0, 300});
    for (const Case& c : cases) {
        sw::install_settings(sw::SettingsStore::open_in_memory());
        if (c.stored) sw::settings().set_int(sw::game::kTotalCoinsEarned, *c.stored);
        EXPECT_EQ(s->buyCurrentProduct(c.machine), c.affordable)
            << "stored " << c.stored.value_or(-1) << ", machine " << c.machine;
        // Comparing with the original optional proves two things: an affordable purchase takes no
        // coins here, and a fresh install does not gain a stored 0.
        EXPECT_EQ(stored_coins(), c.stored);
        EXPECT_EQ(s->totalEarnedCoins, c.stored.value_or(0));
    }
}

TEST_F(WalletTest, TheTotalAlwaysComesFromTheStore) {
    auto* s = wallet({}, {});
    EXPECT_EQ(s->getTotalEarnedCoins(), 0);
    EXPECT_EQ(stored_coins(), std::nullopt) << "reading must not write the default";

    s->setTotalEarnedCoins(1200);
    EXPECT_EQ(stored_coins(), 1200);
    EXPECT_EQ(s->totalEarnedCoins, 1200);
    // Other screens add to the key directly; the next read sees it.
    sw::settings().set_int(sw::game::kTotalCoinsEarned, 1900);
    EXPECT_EQ(s->getTotalEarnedCoins(), 1900);
    EXPECT_EQ(s->totalEarnedCoins, 1900);
}

// The flag decides everything: absent or 0 means the amount is added to the balance and the flag
// is set, while any other value leaves both alone. A grant of 0 on a fresh install still writes
// the total, hence 0 and not nullopt in the first row. The sum is capped, so INT_MAX - 10 plus 250
// gives INT_MAX instead of wrapping to a negative balance.
TEST_F(WalletTest, FirstRunGrantAddsToTheBalanceOncePerInstall) {
    struct Case {
        const char* what;
        std::optional<int> coins;
        std::optional<int> flag;
        int amount;
        std::optional<int> coins_after;
    };
    const Case cases[] = {
        {"fresh install", std::nullopt, std::nullopt, 0, 0},
        {"fresh install, other amount", std::nullopt, std::nullopt, 250, 250},
        {"0 stored", 0, std::nullopt, 250, 250},
        {"a level played before the first menu visit", 275, std::nullopt, 0, 275},
        {"a level played before, other amount", 275, std::nullopt, 250, 525},
        {"near the top: held at the most an int holds", INT_MAX - 10, std::nullopt, 250, INT_MAX},
        {"already granted", 275, 1, 500, 275},
        {"already granted, near the top", INT_MAX - 10, 1, 250, INT_MAX - 10},
        {"already granted, nothing stored", std::nullopt, 1, 500, std::nullopt},
        {"any flag but 0 counts as granted", 40, 2, 0, 40},
        {"a stored 0 flag is not granted", 40, 0, 7, 47},
    };
    auto* s = wallet({}, {});
    for (const Case& c : cases) {
        sw::install_settings(sw::SettingsStore::open_in_memory());
        if (c.coins) sw::settings().set_int(sw::game::kTotalCoinsEarned, *c.coins);
        if (c.flag) sw::settings().set_int(sw::game::kFirstTimeComing, *c.flag);
        s->firstTimeComing(c.amount);
        EXPECT_EQ(stored_coins(), c.coins_after) << c.what;
        // A non-zero flag must survive as it was, so 2 stays 2; a missing or 0 flag becomes 1.
        int flag_after = c.flag && *c.flag != 0 ? *c.flag : 1;
        EXPECT_EQ(sw::settings().get_int(sw::game::kFirstTimeComing), flag_after) << c.what;
        // A second call, with any amount, changes nothing.
        s->firstTimeComing(12345);
        EXPECT_EQ(stored_coins(), c.coins_after) << c.what << ", second call";
    }
}

// Builds a scene from text each time it is loaded; every build gives its
// wallet tables of its own so the test can tell the copies apart.
class ShopJob : public sw::SceneBuildJob {
  public:
    explicit ShopJob(int build) : build_(build) {}
    // The whole build happens in one step, and returning true reports it finished. Build 1 gets
    // rewards 100 and 150 and a price of 1 for machine 1; build 2 gets 200, 250 and 2.
    bool step() override {
        std::string rewards =
            std::to_string(100 * build_) + ", " + std::to_string(100 * build_ + 50);
        std::string text = R"({"objects": [
            {"name": "Yard"},
            {"name": "Wallet", "components": [{"type": "StoreScriptHandler",
                "rewardPerLevels": [)" +
                           rewards + R"(], "costOfProduct": [0, )" + std::to_string(build_) +
                           R"(]}]}]})";
        result_ = sw::load_scene_text(text, "scenes/shop.json", {});
        return true;
    }
    float progress() const override { return 1.0f; }
    bool failed() const override { return result_.error.has_value(); }
    // Hands over ownership of the objects by moving them out, so the roots can be taken once per
    // job.
    std::vector<std::unique_ptr<sw::SceneObject>> take_roots() override {
        return std::move(result_.roots);
    }

  private:
    int build_;
    sw::SceneLoadResult result_;
};

// Both scene entries are built by ShopJob, so every load brings another wallet, the one named Yard
// included. The first wallet must outlive its scene and keep build 1's tables.
TEST_F(WalletTest, ALaterCopyRemovesItselfAndTheFirstTablesStay) {
    int builds = 0;
    w.set_scene_list({{0, "Shop", "shop.json"}, {1, "Yard", "shop.json"}},
                     [&](const sw::SceneInfo&) { return std::make_unique<ShopJob>(++builds); });
    ASSERT_TRUE(w.load_scene_now(0));
    w.run_frame(1.0 / 60);
    StoreScriptHandler* first = StoreScriptHandler::storeScript.get();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->rewardPerLevels, (std::vector<int>{100, 150}));
    EXPECT_TRUE(w.is_persistent(first->object()));

    for (int scene : {0, 1, 0}) {
        w.load_scene(scene);
        w.run_frame(1.0 / 60);
        EXPECT_EQ(StoreScriptHandler::storeScript.get(), first);
        int wallets = 0;
        // Both lists are searched because the surviving wallet is among the persistent roots while
        // a new copy would arrive among the scene's own.
        for (auto* roots : {&w.scene_roots(), &w.persistent_roots()})
            for (auto& r : *roots) wallets += r->get_component<StoreScriptHandler>() != nullptr;
        EXPECT_EQ(wallets, 1) << "after loading scene " << scene;
    }
    // One initial load and three in the loop, which proves that each load really built a new copy
    // for the wallet to reject.
    EXPECT_EQ(builds, 4);
    // 150 and 1 belong to build 1; tables taken from the last build would give 450 and 4.
    EXPECT_EQ(first->getRewardOfLevel(1), 150);
    EXPECT_EQ(first->returnCostOfProduct(1), 1);
}

// A screen that asks the wallet for a price or reward during its update.
struct WalletCaller : sw::Behaviour {
    SW_COMPONENT(WalletCaller)
  public:
    int level = 0;
    bool went_on = false;
    // went_on is reached only if the lookup returns, so it stays false when the lookup throws.
    void update() override {
        StoreScriptHandler::storeScript->getRewardOfLevel(level);
        went_on = true;
    }
};

// Its count shows whether the frame carried on to other components after the caller's step failed.
struct NextInLine : sw::Behaviour {
    SW_COMPONENT(NextInLine)
  public:
    int updates = 0;
    void update() override { ++updates; }
};

TEST_F(WalletTest, AnIndexOutsideATableStopsOnlyTheCallersStep) {
    wallet({100, 150, 200}, {0, 500});
    auto& screen = w.create_object("LevelComplete");
    auto* caller = screen.add_component<WalletCaller>();
    // Three rewards make 0 to 2 valid, so 3 is the first index past the end.
    caller->level = 3;
    auto* next = w.create_object("Next").add_component<NextInLine>();
    w.run_frame(1.0 / 60);

    EXPECT_FALSE(caller->went_on);
    EXPECT_EQ(next->updates, 1);
    auto lines = sw::log::lines_since(log_from);
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "ERROR /LevelComplete WalletCaller.update: rewardPerLevels index 3 is "
                        "outside the list of 3"),
              lines.end());

    // The game goes on: the next frame tries again, and a good index works.
    caller->level = 2;
    w.run_frame(1.0 / 60);
    EXPECT_TRUE(caller->went_on);
    EXPECT_EQ(next->updates, 2);

    auto* s = StoreScriptHandler::storeScript.get();
    // Far more than the price of 500, so a refusal below comes from the index and not from a lack
    // of coins.
    sw::settings().set_int(sw::game::kTotalCoinsEarned, 10000);
    // The price table has two entries, so these are the nearest indexes outside either end.
    for (int bad : {-1, 2}) {
        EXPECT_THROW(s->returnCostOfProduct(bad), sw::StepError) << bad;
        EXPECT_THROW(s->buyCurrentProduct(bad), sw::StepError) << bad;
    }
    EXPECT_THROW(s->getRewardOfLevel(-1), sw::StepError);
    EXPECT_EQ(sw::settings().get_int(sw::game::kTotalCoinsEarned), 10000);
}

// A plain comparison would let this through: 100 coins cover a price of -500, and deducting it
// would raise the balance to 600. The price has to be refused before it is compared or subtracted.
TEST_F(WalletTest, ANegativePriceIsRefusedAndBuyingNeverPays) {
    // A wallet that finds another one registered removes itself, so the static is cleared before
    // this test adds its own in a separate World.
    StoreScriptHandler::storeScript = nullptr;
    sw::World shop;
    auto* wallet = sw::add_registered<StoreScriptHandler>(shop.create_object("Wallet"));
    wallet->costOfProduct = {0, -500, 300};
    auto r = sw::load_scene_text(R"({"objects": [{"prefab": "ui/store_panel.json"}]})",
                                 "scenes/t.json", {SW_TEST_ASSETS, nullptr});
    ASSERT_FALSE(r.error);
    for (auto& root : r.roots) shop.add_root(std::move(root));
    shop.find_path("/StorePanel")->set_active(true);
    shop.run_frame(1.0 / 60);
    sw::settings().set_int(sw::game::kTotalCoinsEarned, 100);

    // Caught by hand instead of with EXPECT_THROW so that the message can be compared too.
    try {
        wallet->returnCostOfProduct(1);
        ADD_FAILURE() << "a negative price was accepted";
    } catch (const sw::StepError& e) {
        EXPECT_STREQ(e.what(),
                     "costOfProduct: machine 1 has a negative price (-500); it cannot "
                     "be bought");
    }
    EXPECT_THROW(wallet->buyCurrentProduct(1), sw::StepError);
    // The player's way: showing the machine and buying it stop, nothing changes hands.
    auto* store = shop.find<SelectionStoreHandler>();
    ASSERT_TRUE(store);
    // guarded_step logs a StepError instead of letting it escape, so all three steps run even when
    // an earlier one is refused.
    sw::guarded_step(*store, "leftRightState", [&] { store->leftRightState(true); });
    sw::guarded_step(*store, "buyProduct", [&] { store->buyProduct(); });
    sw::guarded_step(*store, "confirmPurchase", [&] { store->confirmPurchase(); });
    EXPECT_EQ(sw::settings().get_int(sw::game::kTotalCoinsEarned), 100);
    EXPECT_FALSE(sw::game::machine_owned(1));
    int refused = 0;
    for (const auto& line : sw::log::lines_since(log_from))
        refused += line.rfind("ERROR ", 0) == 0 && line.find("negative price") != std::string::npos;
    // At least one refusal is enough, since the count does not say which of the three steps raised
    // it.
    EXPECT_GT(refused, 0);
    // Said once at load, before anyone browses to it.
    const auto lines = sw::log::lines_since(log_from);
    // An exact count of one catches both a missing warning and one repeated on later lookups.
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         "WARNING StoreScriptHandler: costOfProduct: machine 1 has a negative "
                         "price (-500); it cannot be bought"),
              1);
    // The shop World ends with this test, so the static is cleared to let the next wallet register
    // itself.
    StoreScriptHandler::storeScript = nullptr;
}

}  // namespace
