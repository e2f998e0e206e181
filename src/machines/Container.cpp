/*
 * Moves the cargo between holders by reparenting it on contact: a hook may take it repeatedly, a
 * loader once, after which `inTruck` blocks further contacts. Completion is a separate path:
 * `update` watches `counter`, which the contact code never changes.
 */
#include "machines/Container.hpp"

#include <string>

#include "levelplay/GameplayScript_Handler.hpp"
#include "levelplay/TaskHandeler.hpp"
#include "platform/core/log.hpp"

namespace sw::game {

void Container::update() {
    // Tests for exactly 2, so a jump from 1 to 3 between frames asks for nothing.
    if (counter != 2 || completion_asked_) return;
    completion_asked_ = true;
    GameplayScript_Handler::gsh->LevelCompleteEvent(2.0f);
}

void Container::on_trigger_enter(sw::SceneObject& other) {
    if (inTruck) return;
    if (other.compare_tag("Hook"))
        hang_from(other);
    else if (other.compare_tag("Loader"))
        land_on(other);
    if (other.compare_tag("Stones")) sw::log::info("Trigger Stones");
}

void Container::hang_from(sw::SceneObject& hook) {
    // The hold point is looked up by name and gives just the position; the parent becomes the hook
    // itself.
    sw::SceneObject* hold = hook.find_child("ContainerHoldPosition");
    if (!hold) {
        sw::log::error(object().path() + " Container: hook " + hook.path() +
                       " has no child ContainerHoldPosition; it is not picked up");
        return;
    }
    transform().set_position(hold->transform().position());
    object().set_parent(&hook, true);
}

void Container::land_on(sw::SceneObject& loader) {
    transform().set_position(loader.transform().position());
    transform().set_rotation(loader.transform().rotation());
    object().set_parent(&loader, true);
    // Ends hook contacts as well, so a hook passing over the loader cannot lift the cargo off
    // again.
    inTruck = true;
    // A level may leave out the crane view or the drop marker; hide what it has.
    if (TaskHandeler* level = TaskHandeler::Instance.get()) {
        if (sw::SceneObject* view = level->CraneCamera.get()) view->set_active(false);
        if (sw::SceneObject* marker = level->Loader.get()) marker->set_active(false);
    }
    sw::log::info("Trigger Stones");
}

void Container::describe(sw::TypeBuilder<Container>& t) {
    t.field("inTruck", &Container::inTruck)
        .field("counter", &Container::counter)
        .op("SetCounter", &Container::SetCounter);
}

}  // namespace sw::game
