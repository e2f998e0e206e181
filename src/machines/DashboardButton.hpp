#pragma once
// An in-cab 3D control: an object with a collider whose onHold list the
// TouchManager runs once a frame for every finger on it.

#include "platform/core/scene_object.hpp"
#include "platform/data/registry.hpp"

namespace sw::game {

class DashboardButton : public sw::Component {
    SW_COMPONENT(DashboardButton)
  public:
    sw::ActionList onHold;

    static void describe(sw::TypeBuilder<DashboardButton>& t) {
        t.field("onHold", &DashboardButton::onHold);
    }
};

}  // namespace sw::game
