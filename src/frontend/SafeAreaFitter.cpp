/*
 * Copies the screen's content-area anchors onto the RectTransform when enabled, then again
 * whenever they differ from the last pair applied.
 */
#include "frontend/SafeAreaFitter.hpp"

#include "platform/core/log.hpp"
#include "platform/ui/ui.hpp"

namespace sw::game {

void SafeAreaFitter::on_enable() {
    fit();
}

void SafeAreaFitter::update() {
    if (sw::screen().content_area_anchors() != applied_) fit();
}

void SafeAreaFitter::fit() {
    auto* rect = object().get_component<sw::RectTransform>();
    if (!rect) {
        if (!warned_)
            sw::log::warning(object().path() + " SafeAreaFitter: no RectTransform to fit");
        // applied_ stays unchanged on this path, so update can keep retrying each frame while
        // warned_ limits the log to one line.
        warned_ = true;
        return;
    }
    applied_ = sw::screen().content_area_anchors();
    rect->anchor_min = applied_.first;
    rect->anchor_max = applied_.second;
    // Zero offset and size delta make the rectangle match its anchors exactly.
    rect->anchored_position = glm::vec2(0.0f);
    rect->size_delta = glm::vec2(0.0f);
}

void SafeAreaFitter::describe(sw::TypeBuilder<SafeAreaFitter>&) {}

}  // namespace sw::game
