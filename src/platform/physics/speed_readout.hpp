#pragma once
// Shows the driven machine's speed on the Text of its object ("23 km/h"),
// refreshed every `interval` seconds of game time so the figure can be
// read. The machine is VehicleController::current(); with none it shows
// 0 km/h. Reversing shows the speed without a sign.

#include "platform/core/behaviour.hpp"
#include "platform/data/registry.hpp"

namespace sw {

class SpeedReadout : public Behaviour {
    SW_COMPONENT(SpeedReadout)
  public:
    float interval = 0.25f;  // s

    void update() override;

    static void describe(TypeBuilder<SpeedReadout>& t);

  private:
    float since_ = 0.0f;
    bool shown_ = false;
    bool warned_ = false;
};

}  // namespace sw
