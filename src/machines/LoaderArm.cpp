/*
 * Keeps one pitch angle and writes it to the arm, and its negative to the bucket. start checks the
 * settings and poses the parts; update then changes the angle only while a control is held, and
 * poses them again through apply.
 */
#include "machines/LoaderArm.hpp"

#include <algorithm>
#include <cmath>

#include "machines/driven_controls.hpp"
#include "platform/core/input.hpp"
#include "platform/core/log.hpp"
#include "platform/core/world.hpp"

namespace sw::game {

namespace {

// An unset button is allowed and leaves only the key.
bool held(const sw::Ref<sw::Button>& b, const char* key) {
    const sw::Button* button = b.get();
    return sw::input().key_held(key) || (button && button->pressed());
}

}  // namespace

void LoaderArm::start() {
    // NaN has to be caught here because comparisons with it are false, so the clamp in update
    // would let it through. One bad value resets all four.
    if (!std::isfinite(speed) || speed < 0.0f || !std::isfinite(lowest) ||
        !std::isfinite(highest) || !std::isfinite(angle)) {
        sw::log::warning(object().path() + " LoaderArm: speed, lowest, highest or angle is not " +
                         "usable; the arm keeps 30 degrees a second between 10 and -45");
        speed = 30.0f;
        lowest = 10.0f;
        highest = -45.0f;
        angle = 0.0f;
    }
    apply();
}

void LoaderArm::update() {
    if (!update_driven_controls(object(), controls.get())) return;
    // Lowering counts as +1 because a positive angle tips the arm down; both held give 0 and the
    // arm stays put.
    const int way = (held(lowerButton, "F") ? 1 : 0) - (held(raiseButton, "R") ? 1 : 0);
    if (way == 0) return;
    // Sorted so that the clamp gets its bounds in order whichever way the fields are set. `low` is
    // the larger number: 10 with the defaults, against -45 for `high`.
    const float low = std::max(lowest, highest), high = std::min(lowest, highest);
    // At 30 degrees a second a 0.02 s frame adds 0.6, so lowering from 9.8 gives 10.4, which is
    // clamped to 10.
    angle = std::clamp(angle + static_cast<float>(way) * speed * sw::clock_of(*this).delta_time(),
                       high, low);
    apply();
}

void LoaderArm::apply() {
    arm->transform().set_local_euler_angles({angle, 0.0f, 0.0f});
    if (bucket) bucket->transform().set_local_euler_angles({-angle, 0.0f, 0.0f});
}

void LoaderArm::describe(sw::TypeBuilder<LoaderArm>& t) {
    t.field("arm", &LoaderArm::arm)
        .field("bucket", &LoaderArm::bucket)
        .field("raiseButton", &LoaderArm::raiseButton)
        .field("lowerButton", &LoaderArm::lowerButton)
        .field("controls", &LoaderArm::controls)
        .field("speed", &LoaderArm::speed)
        .field("lowest", &LoaderArm::lowest)
        .field("highest", &LoaderArm::highest)
        .field("angle", &LoaderArm::angle);
}

}  // namespace sw::game
