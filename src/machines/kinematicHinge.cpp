#include "machines/kinematicHinge.hpp"

#include "platform/core/scene_object.hpp"

namespace sw::game {

void kinematicHinge::late_update() {
    if (!Hinge1 || !Hinge2) return;
    sw::Transform& a = Hinge1->transform();
    sw::Transform& b = Hinge2->transform();
    // In this order: when one part hangs under the other, the second aims
    // at where the first's turn has left it.
    a.look_at(b.position(), a.up());
    b.look_at(a.position(), b.up());
}

void kinematicHinge::describe(sw::TypeBuilder<kinematicHinge>& t) {
    t.field("Hinge1", &kinematicHinge::Hinge1).field("Hinge2", &kinematicHinge::Hinge2);
}

}  // namespace sw::game
