#pragma once
// The coin wallet: reads and writes the coin balance in the settings store
// and holds the level reward and machine price tables. One wallet serves the
// whole run from a persistent object; everything reaches it via storeScript.

#include <vector>

#include "platform/core/behaviour.hpp"
#include "platform/data/registry.hpp"

namespace sw::game {

// `balance` changed by `change`, held to 0..INT32_MAX: coins never wrap to a
// negative balance, and a price never takes more than there is. Every coin
// sum goes through here.
int coin_sum(int balance, long long change);

// Coins still missing for `price` with `balance` (0 when it is covered).
int coins_missing(int balance, int price);

// Adds to the stored coin balance directly, with or without a wallet (the
// level bonus and the video rewards are paid this way).
void add_stored_coins(int amount);

// What to tell a player whose progress will not last, or nullptr when it
// is saved: screens that show coins say it the same way.
const char* progress_not_saved_text();

class StoreScriptHandler : public sw::Behaviour {
    SW_COMPONENT(StoreScriptHandler)
  public:
    // The balance last read or written, for scripts and tools; nothing reads it back.
    int totalEarnedCoins = 0;
    // Coins for finishing each level, by level index; one list for every mode.
    std::vector<int> rewardPerLevels;
    // Price of each machine, by the store's machine index.
    std::vector<int> costOfProduct;

    // The first wallet made; later copies remove themselves.
    static inline sw::Ref<StoreScriptHandler> storeScript;

    void awake() override;

    // Adds `amount` to the balance, once per install, in one batch with its
    // mark; coins earned before the first call are kept.
    void firstTimeComing(int amount);
    void setTotalEarnedCoins(int total);
    // 0 when nothing is stored; reading writes nothing.
    int getTotalEarnedCoins();
    // Indices outside a table, and a negative price, stop the calling step
    // (StepError).
    int getRewardOfLevel(int level);
    // Whether the balance covers the machine's price; deducts nothing.
    bool buyCurrentProduct(int machine);
    int returnCostOfProduct(int machine);

    static void describe(sw::TypeBuilder<StoreScriptHandler>& t);
};

}  // namespace sw::game
