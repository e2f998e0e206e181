/*
 * Answers which machines are owned and which one to drive from the ints in the settings store.
 * Both pickers fall back to machine 0 and leave the stored pick as it is.
 */
#include "progress/Machines.hpp"

#include "platform/core/log.hpp"
#include "platform/store/settings_store.hpp"
#include "progress/StoredKeys.hpp"

namespace sw::game {

bool machine_owned(int machine) {
    const int stored = sw::settings().get_int(unlocked_player_key(machine), 0);
    // The store writes 1 for machine 0 when it first opens; until then it is owned all the same.
    return stored == 1 || (machine == 0 && stored == 0);
}

int machine_in_use() {
    const int pick = sw::settings().get_int(kCurrentSelectedPlayer, 0);
    // The range test comes first, so ownership is looked up just for indices 0 to 6; a stored 7
    // gives 0.
    return pick >= 0 && pick < kMachineCount && machine_owned(pick) ? pick : 0;
}

int store_pick(const std::string& where) {
    const int pick = sw::settings().get_int(kCurrentSelectedPlayer, 0);
    const std::string stored =
        "stored " + std::string(kCurrentSelectedPlayer) + " " + std::to_string(pick);
    // Tested before ownership so the warning names the right cause.
    if (pick < 0 || pick >= kMachineCount) {
        sw::log::warning(where + ": " + stored + " is no machine; driving machine 0");
        return 0;
    }
    if (!machine_owned(pick)) {
        sw::log::warning(where + ": " + stored + " is not owned; driving machine 0");
        return 0;
    }
    return pick;
}

}  // namespace sw::game
