#pragma once
// A free-mode picker button's lock: shown with the machine's price while the
// machine is not owned, hidden once it is. Checked each time the button is
// shown, so a machine bought in the store comes back unlocked.

#include "platform/core/behaviour.hpp"
#include "platform/data/registry.hpp"
#include "platform/ui/widgets.hpp"

namespace sw::game {

class MachineLock : public sw::Behaviour {
    SW_COMPONENT(MachineLock)
  public:
    int machine = 0;  // store index
    sw::Ref<sw::SceneObject> lock;
    sw::Ref<sw::Text> price;  // may be absent; without a wallet it keeps its text

    void on_enable() override;

    static void describe(sw::TypeBuilder<MachineLock>& t);
};

}  // namespace sw::game
