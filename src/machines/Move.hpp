#pragma once
// The crane's on-screen controls: six hold buttons set and clear hold flags,
// and every frame the hook steps 0.1 along its own axes (a step a frame, so
// its speed follows the frame rate) within fixed bounds of its local
// position, and the top turns at 30 degrees a second of game time.

#include "platform/core/behaviour.hpp"
#include "platform/data/registry.hpp"

namespace sw::game {

class Move : public sw::Behaviour {
    SW_COMPONENT(Move)
  public:
    sw::Ref<sw::SceneObject> hocks;  // the hook
    sw::Ref<sw::SceneObject> craneTop;
    bool Left = false;   // hook toward +x
    bool right = false;  // hook toward -x
    bool Up = false;
    bool down = false;
    bool leftcrane = false;   // turn by a positive angle
    bool rightcrane = false;  // turn by a negative angle

    void update() override;

    void pointerdown1() { Left = true; }
    void pointerup1() { Left = false; }
    void pointerdown2() { right = true; }
    void pointerUp2() { right = false; }
    void Pointerdown3() { Up = true; }
    void Pointerup3() { Up = false; }
    void Pointerdown4() { down = true; }
    void Pointerup4() { down = false; }
    void Pointerdown5() { leftcrane = true; }
    void Pointerup5() { leftcrane = false; }
    void Pointerdown6() { rightcrane = true; }
    void Pointerup6() { rightcrane = false; }

    static void describe(sw::TypeBuilder<Move>& t);
};

}  // namespace sw::game
