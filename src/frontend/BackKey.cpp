/*
 * Keeps a shared list of enabled BackKeys in the order they were enabled, and lets the last one
 * turn a back press into a button click or its own action list.
 */
#include "frontend/BackKey.hpp"

#include <algorithm>

#include "platform/core/input.hpp"
#include "platform/services/ads.hpp"

namespace sw::game {

void BackKey::on_enable() {
    enabled_.emplace_back(this);
}

void BackKey::on_disable() {
    std::erase_if(enabled_, [this](const sw::Ref<BackKey>& k) { return !k || k.get() == this; });
}

void BackKey::update() {
    // Dropped first, or a dead last entry would stop the others from answering.
    std::erase_if(enabled_, [](const sw::Ref<BackKey>& k) { return !k; });
    if (enabled_.empty() || enabled_.back().get() != this) return;
    // An advert on screen has the player's attention; back is not for the game.
    if (sw::ads().advert_up() || !sw::input().take_key_press("Escape")) return;
    sw::Button* b = button.get();
    if (!b) {
        onBack.invoke();
        return;
    }
    // A button that can't be pressed now swallows the key; onBack does not run in its place.
    if (b->enabled() && b->object().active_in_hierarchy() && b->interactable) b->on_click.invoke();
}

void BackKey::describe(sw::TypeBuilder<BackKey>& t) {
    t.field("button", &BackKey::button).field("onBack", &BackKey::onBack);
}

}  // namespace sw::game
