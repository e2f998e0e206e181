#include "progress/StoreScriptHandler.hpp"

#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/core/log.hpp"
#include "platform/core/world.hpp"
#include "platform/store/settings_store.hpp"
#include "progress/StoredKeys.hpp"

namespace sw::game {

int coin_sum(int balance, long long change) {
    // Both fit 33 bits, so the sum cannot overflow.
    const long long sum = balance + std::clamp<long long>(change, INT32_MIN, INT32_MAX);
    return static_cast<int>(std::clamp<long long>(sum, 0, INT32_MAX));
}

int coins_missing(int balance, int price) {
    // A tampered negative balance counts as none; the gap fits an int as the price does.
    const long long gap = static_cast<long long>(price) - std::max(balance, 0);
    return static_cast<int>(std::clamp<long long>(gap, 0, INT32_MAX));
}

void add_stored_coins(int amount) {
    auto& store = sw::settings();
    store.set_int(kTotalCoinsEarned, coin_sum(store.get_int(kTotalCoinsEarned, 0), amount));
}

const char* progress_not_saved_text() {
    const sw::SettingsStore& store = sw::settings();
    // The player can fix this one: close the other copy.
    if (store.held_by_another_copy()) return "Another copy is running: nothing is saved";
    if (store.read_only() || store.has_unsaved_changes())
        return "Progress cannot be saved on this device";
    return nullptr;
}

void StoreScriptHandler::awake() {
    // Every load of the scene that carries the wallet brings a copy: the
    // first one stays, with its tables.
    if (storeScript && storeScript.get() != this) {
        world()->destroy(object());
        return;
    }
    sw::claim_register(storeScript, this);
    world()->keep_across_scenes(object());
    // Said at load too, so bad scene data shows before anyone browses to it.
    for (std::size_t i = 0; i < costOfProduct.size(); ++i)
        if (costOfProduct[i] < 0)
            sw::log::warning("StoreScriptHandler: costOfProduct: machine " + std::to_string(i) +
                             " has a negative price (" + std::to_string(costOfProduct[i]) +
                             "); it cannot be bought");
}

void StoreScriptHandler::firstTimeComing(int amount) {
    if (sw::settings().get_int(kFirstTimeComing, 0) != 0) return;
    // The grant and its mark are one change: never marked but not granted.
    sw::SettingsStore::Batch grant(sw::settings());
    sw::settings().set_int(kFirstTimeComing, 1);
    // Added, not set: a level played before the first menu visit keeps its coins.
    setTotalEarnedCoins(coin_sum(getTotalEarnedCoins(), amount));
}

void StoreScriptHandler::setTotalEarnedCoins(int total) {
    totalEarnedCoins = total;
    sw::settings().set_int(kTotalCoinsEarned, total);
}

int StoreScriptHandler::getTotalEarnedCoins() {
    // Always from the store: other screens add to the key directly.
    totalEarnedCoins = sw::settings().get_int(kTotalCoinsEarned, 0);
    return totalEarnedCoins;
}

int StoreScriptHandler::getRewardOfLevel(int level) {
    return sw::at(rewardPerLevels, level, "rewardPerLevels");
}

bool StoreScriptHandler::buyCurrentProduct(int machine) {
    totalEarnedCoins = sw::settings().get_int(kTotalCoinsEarned, 0);
    return totalEarnedCoins >= returnCostOfProduct(machine);
}

int StoreScriptHandler::returnCostOfProduct(int machine) {
    const int price = sw::at(costOfProduct, machine, "costOfProduct");
    // Buying must never pay the player: such a machine cannot be bought.
    if (price < 0)
        throw sw::StepError("costOfProduct: machine " + std::to_string(machine) +
                            " has a negative price (" + std::to_string(price) +
                            "); it cannot be bought");
    return price;
}

void StoreScriptHandler::describe(sw::TypeBuilder<StoreScriptHandler>& t) {
    t.field("totalEarnedCoins", &StoreScriptHandler::totalEarnedCoins)
        .field("rewardPerLevels", &StoreScriptHandler::rewardPerLevels)
        .field("costOfProduct", &StoreScriptHandler::costOfProduct)
        .op("firstTimeComing", &StoreScriptHandler::firstTimeComing)
        .op("setTotalEarnedCoins", &StoreScriptHandler::setTotalEarnedCoins);
}

}  // namespace sw::game
