/*
 * Passes both currencies straight to the settings store; a missing key reads as 0 and setters do
 * not clamp, so RewardBox bounds its sums with coin_sum first.
 */
#include "rewards/GameData.hpp"

#include "platform/store/settings_store.hpp"
#include "progress/StoredKeys.hpp"

namespace sw::game {

int GameData::Coins() {
    return sw::settings().get_int(kTotalCoins, 0);
}

void GameData::set_Coins(int value) {
    sw::settings().set_int(kTotalCoins, value);
}

int GameData::Gems() {
    return sw::settings().get_int(kGems, 0);
}

void GameData::set_Gems(int value) {
    sw::settings().set_int(kGems, value);
}

}  // namespace sw::game
