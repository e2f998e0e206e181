#pragma once
// A short account of a run for the headless demo (--account): the screens it
// went through, each level decided and the coins paid, so a run without a
// window still shows what happened.

#include <string>
#include <vector>

namespace sw {
class World;
}

namespace sw::app {

class RunAccount {
  public:
    struct Level {
        std::string mode;  // "Road"
        int index = 0;     // 0-based, as stored
        bool complete = false;
        float seconds = 0;  // the run's time, from the objective's close
    };

    void reached_screen(const std::string& name);
    void decided(Level level);
    void coins(int at_start, int at_end);
    std::string text() const;

    // Follows `world`: its scene loads, and the gameplay controller's
    // outcome, checked after each frame.
    void follow(World& world);
    void after_frame();
    // Reads the stored coins at the start and end of the run.
    void start_coins();
    void end_coins();

  private:
    std::vector<std::string> screens_;
    std::vector<Level> levels_;
    int coins_start_ = 0, coins_end_ = 0;
    const void* noted_ = nullptr;  // the controller whose outcome is in levels_
};

}  // namespace sw::app
