#pragma once
// The store's machines as the rest of the game sees them: which are owned
// and which one the player last chose in the store.

#include <string>

namespace sw::game {

// In store order, which is also the free-mode picker's: roller, stone
// lifter, picker, cement truck, forklift, telehandler, loader.
inline constexpr int kMachineCount = 7;

// Owned: 1 stored under its key. Machine 0 is everybody's, even before the
// store first opens and writes that 1.
bool machine_owned(int machine);

// The machine last chosen in the store, when it can be driven. An index the
// game has no machine for, or a machine not owned (an older or tampered
// install), gives machine 0 with a warning that names `where`.
int store_pick(const std::string& where);

// The machine in use, as store_pick gives it, without the warning: the
// store asks on every change of what it shows.
int machine_in_use();

}  // namespace sw::game
