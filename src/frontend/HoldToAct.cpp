/*
 * Measures how long the Button on the same object is held, shows that as a fill amount, and runs
 * an action list once when the time is reached.
 */
#include "frontend/HoldToAct.hpp"

#include <algorithm>
#include <cmath>

#include "platform/core/log.hpp"
#include "platform/core/world.hpp"

namespace sw::game {

void HoldToAct::update() {
    auto* button = object().get_component<sw::Button>();
    if (!button) {
        if (!warned_) sw::log::warning(object().path() + " HoldToAct: no Button to hold");
        warned_ = true;
        return;
    }
    warned_ = false;
    // Letting go, or the button ceasing to be interactable, starts the next hold from zero.
    if (!button->pressed() || !button->interactable) {
        held_ = 0.0f;
        acted_ = false;
        show(0.0f);
        return;
    }
    // Keeps one long hold from acting again; the fill stays full until release.
    if (acted_) return;
    held_ += sw::clock_of(*this).delta_time();
    show(progress());
    if (progress() >= 1.0f) {
        acted_ = true;
        onHeld.invoke();
    }
}

void HoldToAct::on_disable() {
    held_ = 0.0f;
    acted_ = false;
    show(0.0f);
}

float HoldToAct::progress() const {
    // A bad or zero time acts on the first held frame.
    if (!(seconds > 0.0f) || !std::isfinite(seconds)) return held_ > 0.0f ? 1.0f : 0.0f;
    // Held for 0.5 s of 2 s gives 0.25.
    return std::clamp(held_ / seconds, 0.0f, 1.0f);
}

void HoldToAct::show(float amount) {
    if (sw::Image* image = fill.get()) image->set_fill_amount(amount);
}

void HoldToAct::describe(sw::TypeBuilder<HoldToAct>& t) {
    t.field("seconds", &HoldToAct::seconds)
        .field("fill", &HoldToAct::fill)
        .field("onHeld", &HoldToAct::onHeld);
}

}  // namespace sw::game
