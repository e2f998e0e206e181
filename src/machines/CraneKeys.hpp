#pragma once
// Keys and game-controller buttons for the crane, while its object (the
// crane's controls) is active and the level is still being played:
// Left/A and Right/D turn the top, Up/W and Down/S run the hook out along
// the jib and back, R and F raise and lower it, C changes the view. A pad's
// d-pad and left stick work as the arrows, its shoulders as R and F, Y as C.
// No machine is driven while the crane is worked, so the driving keys are
// free for it.

#include "platform/core/behaviour.hpp"
#include "platform/data/registry.hpp"

namespace sw::game {

class Crane;
class CraneCamera;

class CraneKeys : public sw::Behaviour {
    SW_COMPONENT(CraneKeys)
  public:
    sw::Ref<Crane> crane;
    sw::Ref<CraneCamera> view;  // optional

    void update() override;

    static void describe(sw::TypeBuilder<CraneKeys>& t);
};

}  // namespace sw::game
