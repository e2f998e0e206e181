#pragma once
// Turns a machine's part round and round about its own up axis, as the
// cement truck's mixing drum turns: `speed` degrees per second of game time.
// The turn is written `frameRate` times a second at most, in step with every
// other such animation (animation_slot), by the time gone by, so the speed
// is kept: the window draws a frame only when something shows a change, and
// a part that only turns for the look needs no more. 0: every frame.

#include <cstdint>
#include <optional>

#include "platform/core/behaviour.hpp"
#include "platform/data/registry.hpp"

namespace sw::game {

class DrumSpin : public sw::Behaviour {
    SW_COMPONENT(DrumSpin)
  public:
    float speed = 60.0f;      // degrees per second
    float frameRate = 30.0f;  // turns written per second at most; 0: every frame

    void update() override;

    static void describe(sw::TypeBuilder<DrumSpin>& t);

  private:
    float pending_ = 0.0f;                    // s of turning not yet written
    std::optional<std::int64_t> shown_slot_;  // animation_slot of the turn last written
};

}  // namespace sw::game
