/*
 * Collects frame time and writes it as a single rotation when the shared animation clock reaches a
 * new slot, so skipped frames lose no turning.
 */
#include "machines/DrumSpin.hpp"

#include <cmath>
#include <cstdint>

#include "platform/core/scene_object.hpp"
#include "platform/core/world.hpp"
#include "platform/render/frame_fingerprint.hpp"

namespace sw::game {

void DrumSpin::update() {
    const sw::Time& clock = sw::clock_of(*this);
    const float dt = clock.delta_time();
    if (!std::isfinite(speed) || !(dt > 0.0f)) return;
    pending_ += dt;
    if (const auto slot = sw::animation_slot(clock.game_time, frameRate)) {
        if (slot == shown_slot_) return;
        shown_slot_ = *slot;
    }
    // At 60 degrees a second, two frames of 1/60 s held back become one turn of 2 degrees.
    transform().rotate(glm::vec3(0.0f, 1.0f, 0.0f), speed * pending_);
    pending_ = 0.0f;
}

void DrumSpin::describe(sw::TypeBuilder<DrumSpin>& t) {
    t.field("speed", &DrumSpin::speed).field("frameRate", &DrumSpin::frameRate);
}

}  // namespace sw::game
