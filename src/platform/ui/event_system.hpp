#pragma once
// Pointers on the UI: the backend (or a script) reports downs, moves and ups
// in pixels; the event system hit-tests them against the widgets of the
// current world and runs the buttons' lists. Pointer 0 is the mouse, 1..n
// are fingers. Every listener runs as a guarded step: one that throws is
// logged and the game goes on.

#include <map>
#include <optional>
#include <string>

#include <glm/vec2.hpp>

#include "platform/core/ref.hpp"
#include "platform/core/scene_object.hpp"

namespace sw {

class Button;
class ListView;

class EventSystem {
  public:
    static constexpr int kMouse = 0;

    void pointer_down(int pointer, float x, float y);
    void pointer_move(int pointer, float x, float y);
    void pointer_up(int pointer, float x, float y);
    // Forgets every pointer without sending anything (tests, lost focus).
    void reset();

    // The top-most object whose enabled raycast-target graphic contains the
    // point (the last one drawn), or null.
    SceneObject* hit_test(float x, float y) const;
    // The Button a hit on `object` goes to: the nearest enabled one on it or
    // its ancestors, up to its canvas.
    static Button* button_for(const SceneObject& object);

    bool is_down(int pointer) const;
    std::optional<glm::vec2> position(int pointer) const;
    // The button a pointer is holding, or null.
    Button* pressed_button(int pointer) const;

    // What a player's tap would do, for scripts and tests. Each aims at the
    // centre of the target's rect and goes through the normal path. They fail,
    // with the reason in `why` (worded to follow "got "), when the target is
    // inactive, has no interactable button (click), or something else is on
    // top of it.
    bool click(SceneObject& target, std::string& why);
    bool click(SceneObject& target);
    // A press that stays down until up() on the same target.
    bool down(SceneObject& target, std::string& why);
    bool down(SceneObject& target);
    bool up(SceneObject& target, std::string& why);
    bool up(SceneObject& target);

    // A press that moves this far (pixels) along a list view drags it and
    // is no longer a click.
    float drag_threshold = 12.0f;

  private:
    struct Pointer {
        glm::vec2 start{0.0f}, at{0.0f};
        Ref<Button> press;
        Ref<ListView> list;
        Ref<SceneObject> aimed;  // target of down()
        bool dragging = false;
    };
    void release(int pointer, glm::vec2 at, bool may_click);
    std::optional<glm::vec2> aim(SceneObject& target, bool need_button, std::string& why) const;
    int free_pointer() const;

    std::map<int, Pointer> pointers_;
};

// The event system of the process; it works on World::current().
EventSystem& event_system();

}  // namespace sw
