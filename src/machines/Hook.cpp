/*
 * Once a frame, lines the cable anchor up with the hook and redraws the cable, or skips both when
 * a part is unset.
 */
#include "machines/Hook.hpp"

#include "platform/core/log.hpp"

namespace sw::game {

void Hook::late_update() {
    // Every frame: a missing part is said once, not sixty times a second.
    if (!cableAnchorPosition || !lineRenderer) {
        // reported_ is not cleared again, so a component logs at most one error. With both parts
        // unset it names cableAnchorPosition.
        if (!reported_)
            sw::log::error(object().path() + " Hook.late_update: " +
                           (cableAnchorPosition ? "lineRenderer" : "cableAnchorPosition") +
                           " is not set; the cable is not drawn");
        reported_ = true;
        return;
    }
    sw::Transform& anchor = cableAnchorPosition->transform();
    const glm::vec3 at = anchor.local_position();
    // Only x is copied; the anchor keeps its own y and z. It moves before the line is set, so the
    // cable is drawn to this frame's position.
    anchor.set_local_position({transform().local_position().x, at.y, at.z});
    lineRenderer->set_positions(transform().position(), anchor.position());
}

void Hook::describe(sw::TypeBuilder<Hook>& t) {
    t.field("lineRenderer", &Hook::lineRenderer)
        .field("cableAnchorPosition", &Hook::cableAnchorPosition);
}

}  // namespace sw::game
