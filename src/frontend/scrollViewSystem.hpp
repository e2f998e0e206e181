#pragma once
// Hold-to-scroll arrows for a horizontal list view: while an arrow is held
// the list moves by `speed` of its horizontal position (0 its left end, 1
// its right end) every frame, not scaled by frame time. `LeftButton` raises
// the position (the content slides left, its right end comes into view),
// `RightButton` lowers it; either may be absent. Both act over the whole
// range and the list view clamps to 0..1, so neither end sticks.

#include "platform/core/behaviour.hpp"
#include "platform/data/registry.hpp"
#include "platform/ui/widgets.hpp"

namespace sw::game {

// One arrow's hold flag, bound to its Button's pointer down and up; hiding
// the arrow lets go, so a list never scrolls on by itself.
class scrollbutton : public sw::Behaviour {
    SW_COMPONENT(scrollbutton)
  public:
    bool isleft = false;

    void OnPointerDown() { isleft = true; }
    void OnPointerUp() { isleft = false; }
    void on_disable() override { isleft = false; }

    static void describe(sw::TypeBuilder<scrollbutton>& t);
};

class scrollViewSystem : public sw::Behaviour {
    SW_COMPONENT(scrollViewSystem)
  public:
    void start() override;
    void update() override;

    float scroll_speed() const { return speed; }
    // The list view found on the first frame, or null.
    sw::ListView* list_view() const { return list_.get(); }

    static void describe(sw::TypeBuilder<scrollViewSystem>& t);

  private:
    void ScrollLet();
    void ScrollRight();

    sw::Ref<sw::ListView> list_;
    sw::Ref<scrollbutton> LeftButton;
    sw::Ref<scrollbutton> RightButton;
    float speed = 0.01f;
};

}  // namespace sw::game
