/*
 * Moves a list view while an arrow is held. Pointer events set a flag on each scrollbutton, and
 * update() polls both flags every frame and shifts the list that start() found on the same object.
 */
#include "frontend/scrollViewSystem.hpp"

#include "platform/core/log.hpp"

namespace sw::game {

void scrollbutton::describe(sw::TypeBuilder<scrollbutton>& t) {
    t.field("isleft", &scrollbutton::isleft)
        .op("OnPointerDown", &scrollbutton::OnPointerDown)
        .op("OnPointerUp", &scrollbutton::OnPointerUp);
}

void scrollViewSystem::start() {
    list_ = object().get_component<sw::ListView>();
    // Only a warning: list_ stays null and both scroll methods then do nothing.
    if (!list_) sw::log::warning(object().path() + " scrollViewSystem: no ListView on this object");
}

void scrollViewSystem::update() {
    // isleft means "held" on either arrow. With both held, the two steps cancel out away from the
    // ends.
    if (LeftButton && LeftButton->isleft) ScrollLet();
    if (RightButton && RightButton->isleft) ScrollRight();
}

void scrollViewSystem::ScrollLet() {
    if (list_ && list_->horizontal_normalized_position() >= 0.0f)
        list_->set_horizontal_normalized_position(list_->horizontal_normalized_position() + speed);
}

void scrollViewSystem::ScrollRight() {
    if (list_)
        list_->set_horizontal_normalized_position(list_->horizontal_normalized_position() - speed);
}

void scrollViewSystem::describe(sw::TypeBuilder<scrollViewSystem>& t) {
    t.field("LeftButton", &scrollViewSystem::LeftButton)
        .field("RightButton", &scrollViewSystem::RightButton)
        .field("speed", &scrollViewSystem::speed);
}

}  // namespace sw::game
