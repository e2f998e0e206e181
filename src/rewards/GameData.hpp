#pragma once
// The reward box's own two currencies, kept apart from the coin wallet: each
// new value goes straight to the settings store ("totalCoins", "Gems").
// The store already keeps every value in memory, so reads go to it too and
// a replaced store (tests, a fresh install) is never out of step.

namespace sw::game {

class GameData {
  public:
    GameData() = delete;

    static int Coins();
    static void set_Coins(int value);
    static int Gems();
    static void set_Gems(int value);
};

}  // namespace sw::game
