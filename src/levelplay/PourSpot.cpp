/*
 * Measures a pour in physics steps: each contact step compares the machine's position with the
 * last one, adds the step to the poured time or resets it, and redraws the fill from `progress()`.
 * Entering goes through the same path as staying. Once `done_` is set, later contacts change
 * nothing.
 */
#include "levelplay/PourSpot.hpp"

#include <algorithm>

#include <glm/geometric.hpp>

#include "platform/core/log.hpp"
#include "platform/core/world.hpp"

namespace sw::game {

void PourSpot::awake() {
    // The authored height must be read before `show_fill` overwrites the scale, since later
    // heights are fractions of it.
    if (fill) full_ = fill->transform().local_scale();
    show_fill();
}

void PourSpot::on_trigger_stay(sw::SceneObject& other) {
    if (done_ || !other.compare_tag("Player")) return;
    const glm::vec3 at = other.transform().position();
    if (machine_.get() != &other) {
        // First sight of it: its speed is known from the next step on.
        machine_ = &other;
        last_ = at;
        poured_ = 0.0f;
        return;
    }
    const float dt = sw::clock_of(*this).fixed_delta_time();
    // Speed is judged as distance per step: 0.5 m/s with a 0.02 s step allows 0.01 m.
    const bool still = glm::length(at - last_) <= maxSpeed * dt;
    last_ = at;
    poured_ = still ? poured_ + dt : 0.0f;
    show_fill();
    if (!still) return;
    if (sw::SceneObject* drum = other.find_path(drumPath)) {
        drum->transform().rotate(drumAxis, drumSpeed * dt);
    } else if (!warned_) {
        warned_ = true;
        sw::log::warning(object().path() + " PourSpot: " + other.path() + " has no " + drumPath +
                         "; pouring without a turning drum");
    }
    // The small margin absorbs rounding in the summed steps, which could otherwise cost one step
    // more.
    if (poured_ + 1e-4f < seconds) return;
    // Set before the actions run, so a contact they cause cannot run them again.
    done_ = true;
    onPoured.invoke();
}

void PourSpot::on_trigger_exit(sw::SceneObject& other) {
    if (done_ || machine_.get() != &other) return;
    machine_ = {};
    poured_ = 0.0f;
    show_fill();
}

float PourSpot::progress() const {
    if (done_) return 1.0f;
    return seconds > 0.0f ? std::clamp(poured_ / seconds, 0.0f, 1.0f) : 0.0f;
}

void PourSpot::show_fill() {
    if (!fill) return;
    // Never quite flat: a zero scale would leave nothing to draw or measure.
    fill->transform().set_local_scale({full_.x, full_.y * std::max(progress(), 0.02f), full_.z});
}

void PourSpot::describe(sw::TypeBuilder<PourSpot>& t) {
    t.field("seconds", &PourSpot::seconds)
        .field("maxSpeed", &PourSpot::maxSpeed)
        .field("drumPath", &PourSpot::drumPath)
        .field("drumAxis", &PourSpot::drumAxis)
        .field("drumSpeed", &PourSpot::drumSpeed)
        .field("fill", &PourSpot::fill)
        .field("onPoured", &PourSpot::onPoured);
}

}  // namespace sw::game
