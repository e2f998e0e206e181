/*
 * Carries one object at a time from where it is touched to a marked spot, driven by trigger
 * contacts. `held` is the whole state: empty allows a pick, set allows a place, so one contact
 * does at most one of them. Both update `held` before running their action list.
 */
#include "machines/StoneGrab.hpp"

#include "platform/core/log.hpp"
#include "platform/core/scene_object.hpp"
#include "platform/physics/physics.hpp"

namespace sw::game {

namespace {

// Goes through the object's own component list and does not descend to its children.
void colliders_off(sw::SceneObject& o) {
    for (auto& c : o.components())
        if (auto* collider = dynamic_cast<sw::Collider*>(c.get())) collider->set_enabled(false);
}

}  // namespace

void StoneGrab::on_trigger_enter(sw::SceneObject& other) {
    if (!held && other.compare_tag("Stones"))
        pick(other);
    else if (held && other.compare_tag("StonePlace"))
        place(other);
}

void StoneGrab::pick(sw::SceneObject& stone) {
    sw::SceneObject& hold = holdPosition ? *holdPosition : object();
    colliders_off(stone);
    stone.set_parent(&hold);
    // Set after the parenting, since these values are relative to the hold object: no offset and
    // no rotation.
    stone.transform().set_local_position({0, 0, 0});
    stone.transform().set_local_rotation({1, 0, 0, 0});
    held = &stone;
    sw::log::info(object().path() + " StoneGrab: took " + stone.path());
    onPick.invoke();
}

void StoneGrab::place(sw::SceneObject& spot) {
    // Taken before held.reset(), because the stone is still needed for the log line.
    sw::SceneObject& stone = *held;
    // Parented beside the spot, not under it: the spot is deactivated below and would hide a child
    // with it.
    stone.set_parent(spot.parent());
    stone.transform().set_position(spot.transform().position());
    stone.transform().set_rotation(spot.transform().rotation());
    spot.set_active(false);
    held.reset();
    sw::log::info(object().path() + " StoneGrab: set " + stone.path() + " down");
    onPlace.invoke();
}

void StoneGrab::describe(sw::TypeBuilder<StoneGrab>& t) {
    t.field("holdPosition", &StoneGrab::holdPosition)
        .field("onPick", &StoneGrab::onPick)
        .field("onPlace", &StoneGrab::onPlace)
        .field("held", &StoneGrab::held);
}

}  // namespace sw::game
