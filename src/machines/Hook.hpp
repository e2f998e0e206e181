#pragma once
// The crane's hook: keeps the cable's upper end (the trolley, which shares
// the hook's parent frame) above the hook along the jib, and draws the cable
// between the two. Runs in late_update, after the crane has moved this frame.
// Picking up cargo is the cargo's own trigger (Container).

#include "platform/core/behaviour.hpp"
#include "platform/data/registry.hpp"
#include "platform/render/effects.hpp"

namespace sw::game {

class Hook : public sw::Behaviour {
    SW_COMPONENT(Hook)
  public:
    sw::Ref<sw::LineRenderer> lineRenderer;
    sw::Ref<sw::SceneObject> cableAnchorPosition;

    void late_update() override;

    static void describe(sw::TypeBuilder<Hook>& t);

  private:
    bool reported_ = false;  // a missing part, logged once
};

}  // namespace sw::game
