#pragma once
// The on-screen controls of a machine's working parts (a mast, a boom): a
// canvas inside the machine's model, shown only while that machine is the
// one being driven and its pedals are up, so parked and showcase copies of
// the model show none. The machine is the nearest VehicleController at or
// above this object.
//
// The working parts' controllers read keys and pads only while it is on
// screen: a key meant for the driven machine never moves a parked one.

#include "platform/core/behaviour.hpp"
#include "platform/data/registry.hpp"

namespace sw::game {

class LiftControls : public sw::Behaviour {
    SW_COMPONENT(LiftControls)
  public:
    sw::Ref<sw::SceneObject> controls;  // the canvas object

    // The machine is driven now and its controls are up.
    bool on_screen() const;

    void start() override;
    void update() override;

    static void describe(sw::TypeBuilder<LiftControls>& t);
};

// Keys count for a working part's controller when its object has no
// LiftControls (a bare rig, a test) or when they are on screen.
bool keys_reach(const sw::SceneObject& object);

}  // namespace sw::game
