#include "machines/kinematicHinge.hpp"

#include "platform/core/scene_object.hpp"

namespace sw::game {

namespace {

// Turns smaller than this (degrees) are not written: aiming a part at one
// that has not moved gives back its own rotation give or take the last bit,
// and that noise alone would redraw a standing machine every frame. A slow
// turn still lands, once it has added up to this.
constexpr float kSettleDegrees = 0.01f;

void aim(sw::Transform& part, glm::vec3 target) {
    const glm::vec3 forward = target - part.position();
    if (glm::length(forward) <= 1e-5f) return;
    const glm::quat want = sw::look_rotation(forward, part.up());
    if (sw::angle_between(want, part.rotation()) > kSettleDegrees) part.set_rotation(want);
}

}  // namespace

void kinematicHinge::late_update() {
    if (!Hinge1 || !Hinge2) return;
    sw::Transform& a = Hinge1->transform();
    sw::Transform& b = Hinge2->transform();
    // In this order: when one part hangs under the other, the second aims
    // at where the first's turn has left it.
    aim(a, b.position());
    aim(b, a.position());
}

void kinematicHinge::describe(sw::TypeBuilder<kinematicHinge>& t) {
    t.field("Hinge1", &kinematicHinge::Hinge1).field("Hinge2", &kinematicHinge::Hinge2);
}

}  // namespace sw::game
