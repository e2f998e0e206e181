// Coin sums stop at the largest 32-bit balance and at zero, in the helper
// and in every place the game pays or takes coins.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>

#include "frontend/MainMenu_Manager.hpp"
#include "levelplay/LevelModel_Handler.hpp"
#include "levelplay/gameplay_stage.hpp"
#include "platform/services/ads.hpp"
#include "progress/StoreScriptHandler.hpp"
#include "progress/StoredKeys.hpp"

namespace {

using sw::game::coin_sum;
using sw::game::StoreScriptHandler;

TEST(CoinSum, HeldBetweenZeroAndTheLargestBalance) {
    struct Case {
        int balance;
        long long change;
        int want;
    };
    // The change is a long long so that sums beyond the int range can be asked for. INT_MAX - 47
    // plus 200 lies 153 past the limit and is held at INT_MAX, while 100 - 300 is held at 0. The
    // last row shows that the lower limit also applies when the change is zero.
    const Case cases[] = {
        {0, 5, 5},
        {1000, -300, 700},
        {INT_MAX - 47, 47, INT_MAX},
        {INT_MAX - 47, 200, INT_MAX},  // the overflow once seen: a negative balance
        {INT_MAX, INT_MAX, INT_MAX},
        {INT_MAX, -1, INT_MAX - 1},
        {300, -300, 0},
        {100, -300, 0},  // a price never takes more than there is
        {5, INT_MIN, 0},
        {0, LLONG_MAX, INT_MAX},
        {INT_MAX, LLONG_MIN, 0},
        {-50, 0, 0},  // a stored negative balance reads as none
    };
    for (const Case& c : cases)
        EXPECT_EQ(coin_sum(c.balance, c.change), c.want) << c.balance << " + " << c.change;
}

// What the store's "Need N more" says.
TEST(CoinsMissing, ThePriceLessTheBalanceNeverBelowZero) {
    struct Case {
        int balance, price, want;
    };
    const Case cases[] = {
        {0, 300, 300},
        {299, 300, 1},
        {300, 300, 0},
        {5000, 300, 0},
        {-40, 500, 500},  // a tampered negative balance counts as none
        {0, INT_MAX, INT_MAX},
        {INT_MIN, INT_MAX, INT_MAX},
        {0, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sw::game::coins_missing(c.balance, c.price), c.want)
            << c.balance << " for " << c.price;
}

TEST(CoinSum, EveryPaymentInTheGameStopsAtTheLargestBalance) {
    struct Case {
        const char* what;
        std::function<void()> pay;
    };
    const Case cases[] = {
        {"a direct add", [] { sw::game::add_stored_coins(700); }},
        {"the level bonus", [] { sw::game::MainMenu_Manager::LevelReward(); }},
        {"a completed level",
         [] {
             levelplay_test::ModeSelection::select_mode(levelplay_test::GameMode::parking);
             levelplay_test::Stage s;
             auto& o = s.w.create_object("Wallet");
             // Both levels pay 100, so whichever one is completed, the payment is more than the 47
             // coins of room left.
             sw::add_registered<StoreScriptHandler>(o)->rewardPerLevels = {100, 100};
             for (int i = 0; i < 2; ++i)
                 s.add_level<sw::game::LevelModel_Handler>(sw::game::LevelMode::parking);
             // Lets the wallet and the levels run a frame before the level is completed.
             s.frames(1);
             s.gs->levelCompleteDialoug();
             // The wallet lives in this stage's world, which ends with the lambda, so the static
             // reference is dropped while the wallet still exists.
             StoreScriptHandler::storeScript = nullptr;
         }},
        {"a level's video reward",
         [] {
             levelplay_test::Stage s;
             s.frames(1);
             s.gs->reward(true);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The reset comes before the balance is written, so the payment starts from the amount set
        // here and not from what the last row left.
        levelplay_test::reset_process_state();
        StoreScriptHandler::storeScript = nullptr;
        // This is INT_MAX - 47. A payment of less than 47 would stop short of INT_MAX and fail the
        // check, as would one that paid nothing, so the row proves both that coins were added and
        // that the sum was held.
        sw::settings().set_int(sw::game::kTotalCoinsEarned, 2147483600);
        c.pay();
        EXPECT_EQ(sw::settings().get_int(sw::game::kTotalCoinsEarned), INT_MAX);
    }
}

}  // namespace
