/*
 * Collects what happened in a run and turns it into a few lines of text. Scene loads arrive
 * through a hook on the world, level outcomes are polled from the current gameplay controller
 * after a frame, and coin totals are read from the settings store. follow() has to come before the
 * loads to be listed, and end_coins() before text().
 */
#include "app/run_account.hpp"

#include <cmath>
#include <cstdio>

#include "frontend/ModeSelection.hpp"
#include "levelplay/GameplayScript_Handler.hpp"
#include "platform/core/world.hpp"
#include "platform/store/settings_store.hpp"
#include "progress/StoredKeys.hpp"

namespace sw::app {

void RunAccount::reached_screen(const std::string& name) {
    // A reload of the same scene (Next, Restart) is one more level, not a screen.
    if (screens_.empty() || screens_.back() != name) screens_.push_back(name);
}

void RunAccount::decided(Level level) {
    levels_.push_back(std::move(level));
}

void RunAccount::coins(int at_start, int at_end) {
    coins_start_ = at_start;
    coins_end_ = at_end;
}

std::string RunAccount::text() const {
    std::string out = "The run:\n  screens: ";
    if (screens_.empty()) out += "none";
    for (std::size_t i = 0; i < screens_.size(); ++i) out += (i ? ", " : "") + screens_[i];
    out += "\n";
    if (levels_.empty()) out += "  no level decided\n";
    for (const Level& l : levels_) {
        // Rounding to tenths first lets a carry reach the minutes: 83.46 s gives 835 and prints
        // 1:23.5, 59.96 s gives 600 and prints 1:00.0.
        const int whole = static_cast<int>(std::lround(l.seconds * 10));
        char time[32];
        std::snprintf(time, sizeof time, "%d:%02d.%d", whole / 600, whole / 10 % 60, whole % 10);
        out += "  " + l.mode + " level " + std::to_string(l.index + 1) + ": " +
               (l.complete ? "complete" : "failed") + " in " + time + "\n";
    }
    // Widened before subtracting, so the difference of two ints cannot overflow.
    const long long paid = static_cast<long long>(coins_end_) - coins_start_;
    out += "  coins: " + std::to_string(coins_start_) + " at the start, " +
           std::to_string(coins_end_) + " at the end (" + (paid >= 0 ? "+" : "") +
           std::to_string(paid) + ")\n";
    return out;
}

void RunAccount::follow(World& world) {
    World* w = &world;
    // A hook already installed is kept and runs first. The new one captures this and the world's
    // address, so both must stay in place while it can fire.
    auto before = world.scene_loaded_hook;
    world.scene_loaded_hook = [this, w, before](int index) {
        if (before) before(index);
        noted_ = nullptr;  // a new scene, a new controller
        const auto& list = w->scene_list();
        if (index >= 0 && index < static_cast<int>(list.size()))
            reached_screen(list[static_cast<std::size_t>(index)].name);
    };
}

void RunAccount::after_frame() {
    using game::GameplayScript_Handler;
    GameplayScript_Handler* gsh = GameplayScript_Handler::gsh.get();
    // A decided controller stays decided in later frames; noted_ makes it count once. Clearing
    // noted_ at a scene load matters because a new controller may get the old address.
    if (!gsh || gsh == noted_ || gsh->outcome() == GameplayScript_Handler::Outcome::open) return;
    noted_ = gsh;
    for (game::LevelMode mode : game::kLevelModes) {
        if (!game::ModeSelection::is_set(mode)) continue;
        decided({std::string(game::level_mode_name(mode)),
                 settings().get_int(game::level_mode_keys(mode).selected, 0),
                 gsh->outcome() == GameplayScript_Handler::Outcome::complete, gsh->run_time()});
    }
}

void RunAccount::start_coins() {
    coins_start_ = settings().get_int(game::kTotalCoinsEarned, 0);
}

void RunAccount::end_coins() {
    coins_end_ = settings().get_int(game::kTotalCoinsEarned, 0);
}

}  // namespace sw::app
