#pragma once
// Keeps its UI element inside the screen's safe area (clear of notches,
// rounded corners and system bars) by setting the element's anchors from
// the safe area every frame, so a rotation or a changed safe area shows on
// the next frame. While the banner advert shows (or from the first frame on
// a canvas that reserves the banner's place), the element's top edge also
// moves down by the banner's strip, so content never sits under it. Put it
// on a stretched child of a canvas that covers the whole screen; backdrops
// stay outside it.

#include <glm/vec2.hpp>

#include "platform/core/behaviour.hpp"
#include "platform/data/registry.hpp"
#include "platform/ui/screen.hpp"

namespace sw::game {

class SafeAera : public sw::Behaviour {
    SW_COMPONENT(SafeAera)
  public:
    // Also on enable, so a screen shown mid-frame is never drawn unfitted.
    void on_enable() override { _SafeAera(); }
    void update() override { _SafeAera(); }

    void _SafeAera();

    // The anchors the last fit set, as fractions of the parent.
    glm::vec2 min_anchor() const { return minAnchor; }
    glm::vec2 max_anchor() const { return maxAnchor; }

    static void describe(sw::TypeBuilder<SafeAera>& t);

  private:
    float banner_inset() const;

    sw::PixelRect safeArea;
    glm::vec2 minAnchor{0.0f};
    glm::vec2 maxAnchor{1.0f};
    bool warned_ = false;
};

}  // namespace sw::game
