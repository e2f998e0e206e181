/*
 * Turns a touch into a key state of the input layer, with held_ recording whether this button has
 * set the key.
 */
#include "machines/HoldKeyButton.hpp"

#include "platform/core/input.hpp"

namespace sw::game {

void HoldKeyButton::Press() {
    held_ = true;
    sw::input().set_key(key, true);
}

void HoldKeyButton::Release() {
    // Without this test, hiding a button that was never pressed would still clear the key.
    if (!held_) return;
    held_ = false;
    sw::input().set_key(key, false);
}

void HoldKeyButton::on_disable() {
    Release();
}

void HoldKeyButton::describe(sw::TypeBuilder<HoldKeyButton>& t) {
    t.field("key", &HoldKeyButton::key)
        .op("Press", &HoldKeyButton::Press)
        .op("Release", &HoldKeyButton::Release);
}

}  // namespace sw::game
