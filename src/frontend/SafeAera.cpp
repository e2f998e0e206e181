#include "frontend/SafeAera.hpp"

#include "platform/core/log.hpp"
#include "platform/ui/ui.hpp"

namespace sw::game {

void SafeAera::_SafeAera() {
    auto* rect = object().get_component<sw::RectTransform>();
    if (!rect) {
        if (!warned_) sw::log::warning(object().path() + " SafeAera: no RectTransform to fit");
        warned_ = true;
        return;
    }
    warned_ = false;
    safeArea = sw::screen().safe_area();
    const auto w = static_cast<float>(sw::screen().width());
    const auto h = static_cast<float>(sw::screen().height());
    minAnchor = glm::vec2(safeArea.x / w, safeArea.y / h);
    maxAnchor = glm::vec2((safeArea.x + safeArea.w) / w, (safeArea.y + safeArea.h) / h);
    rect->anchor_min = minAnchor;
    rect->anchor_max = maxAnchor;
    // The anchors stay the safe area's; the banner is an inset of the top
    // edge alone: offset min (0, inset), offset max (0, 0) for any pivot.
    const float inset = banner_inset();
    rect->size_delta = glm::vec2(0.0f, -inset);
    rect->anchored_position = glm::vec2(0.0f, inset * (1.0f - rect->pivot.y));
}

// The banner strip's height in the parent's units (canvas units scaled down
// the chain); nothing while no banner shows, unless the canvas reserves its
// place, or when no canvas lays the parent out.
float SafeAera::banner_inset() const {
    const sw::Canvas* canvas = sw::canvas_of(object());
    const bool reserved = canvas && canvas->reserve_banner;
    const float strip = reserved ? sw::screen().banner_place().h : sw::screen().banner_strip().h;
    if (!(strip > 0.0f) || !object().parent()) return 0.0f;
    auto parent = sw::widget_layout(*object().parent());
    if (!parent || !(parent->scale.y > 0.0f)) return 0.0f;
    return strip / parent->scale.y;
}

void SafeAera::describe(sw::TypeBuilder<SafeAera>& t) {
    t.op("_SafeAera", &SafeAera::_SafeAera);
}

}  // namespace sw::game
