/*
 * On each enable, shows or hides the lock according to machine_owned, and rewrites the price only
 * while locked and when a store script exists to ask for the cost.
 */
#include "frontend/MachineLock.hpp"

#include <string>

#include "progress/Machines.hpp"
#include "progress/StoreScriptHandler.hpp"

namespace sw::game {

void MachineLock::on_enable() {
    const bool locked = !machine_owned(machine);
    lock->set_active(locked);
    if (locked && price && StoreScriptHandler::storeScript)
        price->set_text(
            std::to_string(StoreScriptHandler::storeScript->returnCostOfProduct(machine)));
}

void MachineLock::describe(sw::TypeBuilder<MachineLock>& t) {
    t.field("machine", &MachineLock::machine)
        .field("lock", &MachineLock::lock)
        .field("price", &MachineLock::price);
}

}  // namespace sw::game
