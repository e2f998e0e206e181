#include "frontend/OnEnableDisable.hpp"

namespace sw::game {

void OnEnableDisable::on_enable() {
    canvas->render_mode = sw::RenderMode::overlay;
    canvas->camera = &SelectionCamera->object();
    // The showcase holds the store's own camera, so it films only while shown.
    Guns->set_active(true);
}

void OnEnableDisable::on_disable() {
    // Leaving the scene may take the showcase down first: nothing left to hide.
    if (canvas) canvas->render_mode = sw::RenderMode::overlay;
    if (Guns) Guns->set_active(false);
}

void OnEnableDisable::describe(sw::TypeBuilder<OnEnableDisable>& t) {
    using O = OnEnableDisable;
    t.field("Guns", &O::Guns)
        .field("canvas", &O::canvas)
        .field("SelectionCamera", &O::SelectionCamera);
}

}  // namespace sw::game
