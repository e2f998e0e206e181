/*
 * Turns pointer reports into button presses, clicks and list drags. A down stores a Pointer entry
 * with the button and list view under it, moves update that entry and may turn it into a drag, and
 * an up removes it and decides whether a click follows. The scripted click, down and up first
 * check the target with aim, then send their pointer through the same functions. Listeners can
 * change the scene or the pointer map while they run, so state is settled before a listener is
 * called and looked up again afterwards.
 */
#include "platform/ui/event_system.hpp"

#include <cmath>
#include <string>

#include "platform/core/world.hpp"
#include "platform/ui/canvas.hpp"
#include "platform/ui/rect_transform.hpp"
#include "platform/ui/widgets.hpp"

namespace sw {

namespace {

std::string point_text(glm::vec2 p) {
    return std::to_string(static_cast<long>(std::lround(p.x))) + "," +
           std::to_string(static_cast<long>(std::lround(p.y)));
}

// One enabled raycast-target graphic is enough; objects without one let the pointer through to
// what lies below them.
bool takes_pointers(const SceneObject& o) {
    for (auto& c : o.components())
        if (auto* g = dynamic_cast<const Graphic*>(c.get()); g && g->enabled() && g->raycast_target)
            return true;
    return false;
}

// Looks past disabled list views, so a press inside one can still drag an enabled list further
// out.
ListView* list_for(const SceneObject& object) {
    for (const SceneObject* o = &object; o; o = o->parent())
        if (auto* l = o->get_component<ListView>(); l && l->enabled()) return l;
    return nullptr;
}

bool inside(const SceneObject& o, const SceneObject& ancestor) {
    for (const SceneObject* p = &o; p; p = p->parent())
        if (p == &ancestor) return true;
    return false;
}

// A listener's failure is its own; the pointer's state stays consistent.
void fire(Button& b, const ActionList& list, std::string_view step) {
    guarded_step(b, step, [&] { list.invoke(); });
}

}  // namespace

SceneObject* EventSystem::hit_test(float x, float y) const {
    SceneObject* hit = nullptr;
    glm::vec2 p(x, y);
    // Items arrive bottom first, so a later match replaces an earlier one and the last is the
    // top-most. The clip test keeps rows scrolled out of a list view from taking presses.
    visit_ui([&](const UiItem& item) {
        if (item.rect.contains(p) && (!item.clip || item.clip->contains(p)) &&
            takes_pointers(*item.object))
            hit = item.object;
    });
    return hit;
}

Button* EventSystem::button_for(const SceneObject& object) {
    const Canvas* canvas = canvas_of(object);
    for (const SceneObject* o = &object; o; o = o->parent()) {
        if (auto* b = o->get_component<Button>(); b && b->enabled()) return b;
        // Tested after the button lookup, so a Button on the canvas object itself still counts.
        if (canvas && o == &canvas->object()) break;
    }
    return nullptr;
}

void EventSystem::pointer_down(int pointer, float x, float y) {
    // Releasing at the last known position runs the old button's up listeners but rules out a
    // click. It also erases the entry, so the new press starts with no leftover drag or button.
    if (auto it = pointers_.find(pointer); it != pointers_.end())
        release(pointer, it->second.at, false);  // its up was lost
    Pointer& p = pointers_[pointer];
    p.start = p.at = glm::vec2(x, y);
    SceneObject* hit = hit_test(x, y);
    if (!hit) return;
    // Stored before the button checks, so a drag can start on a row that has no button or a
    // disabled one.
    p.list.reset(list_for(*hit));
    Button* b = button_for(*hit);
    if (!b || !b->interactable) return;
    p.press.reset(b);
    ++b->presses_;
    // Stays the last step: a listener may call reset(), after which p no longer refers to a live
    // entry.
    fire(*b, b->on_pointer_down, "onPointerDown");
}

void EventSystem::pointer_move(int pointer, float x, float y) {
    auto it = pointers_.find(pointer);
    if (it == pointers_.end()) return;
    Pointer& p = it->second;
    glm::vec2 last = p.at;
    p.at = glm::vec2(x, y);
    ListView* list = p.list.get();
    if (!list) return;
    if (!p.dragging) {
        // Just the horizontal distance counts. With a threshold of 12 and a press at x 100, a move
        // to 108 does nothing, a move to 115 starts the drag and shifts the list by 15, and a
        // further move to 120 shifts it by 5. Once set, dragging lasts until the release, even if
        // the pointer returns to its start.
        if (std::abs(x - p.start.x) < drag_threshold) return;
        p.dragging = true;
        last = p.start;  // the content catches up with the finger
    }
    list->drag_by(x - last.x);
}

void EventSystem::pointer_up(int pointer, float x, float y) {
    if (pointers_.count(pointer)) release(pointer, glm::vec2(x, y), true);
}

void EventSystem::release(int pointer, glm::vec2 at, bool may_click) {
    // Copied and erased before any listener runs, so listeners already see the pointer as up and
    // may press or reset pointers freely.
    Pointer p = pointers_[pointer];
    pointers_.erase(pointer);
    Button* b = p.press.get();
    if (!b) return;
    // The click goes by what is under the pointer now, before any up
    // listener changes the screen.
    bool click = may_click && !p.dragging && [&] {
        SceneObject* hit = hit_test(at.x, at.y);
        return hit && button_for(*hit) == b;
    }();
    if (b->presses_ > 0) --b->presses_;
    fire(*b, b->on_pointer_up, "onPointerUp");
    // The up listener may have destroyed, disabled or hidden the button, so it is fetched and
    // checked again before the click.
    b = p.press.get();
    if (!click || !b || !b->interactable || !b->enabled() || !b->object().active_in_hierarchy())
        return;
    ++b->clicks_;
    fire(*b, b->on_click, "onClick");
}

void EventSystem::reset() {
    pointers_.clear();
}

bool EventSystem::is_down(int pointer) const {
    return pointers_.count(pointer) != 0;
}

std::optional<glm::vec2> EventSystem::position(int pointer) const {
    auto it = pointers_.find(pointer);
    if (it == pointers_.end()) return std::nullopt;
    return it->second.at;
}

// Null also when the press landed on no interactable button or the button is gone. Moving off the
// button does not change the answer.
Button* EventSystem::pressed_button(int pointer) const {
    auto it = pointers_.find(pointer);
    return it == pointers_.end() ? nullptr : it->second.press.get();
}

// Takes the lowest unused id, so a scripted press never takes over a pointer that is being held.
int EventSystem::free_pointer() const {
    int id = kMouse;
    while (pointers_.count(id)) ++id;
    return id;
}

// Checks run from the target's own state to what covers it, and the first failure sets the reason.
// On success the result is the pixel to press.
std::optional<glm::vec2> EventSystem::aim(SceneObject& target, bool need_button,
                                          std::string& why) const {
    if (!target.active_in_hierarchy()) {
        why = "an inactive object";
        return std::nullopt;
    }
    auto layout = widget_layout(target);
    if (!layout) {
        why = "an object under no canvas";
        return std::nullopt;
    }
    for (const SceneObject* o = &target; o; o = o->parent()) {
        if (auto* c = o->get_component<Canvas>(); c && !c->enabled()) {
            why = "an object under a disabled canvas";
            return std::nullopt;
        }
    }
    Button* b = button_for(target);
    if (need_button && !b) {
        why = "no Button on it or its parents";
        return std::nullopt;
    }
    if (b && !b->interactable) {
        why = "a Button that is not interactable";
        return std::nullopt;
    }
    if (layout->rect.empty()) {
        why = "an empty rect";
        return std::nullopt;
    }
    glm::vec2 at = layout->rect.center();
    if (!screen().rect().contains(at)) {
        why = "its centre " + point_text(at) + " off screen";
        return std::nullopt;
    }
    SceneObject* hit = hit_test(at.x, at.y);
    if (!hit) {
        why = "nothing that takes pointers at " + point_text(at);
        return std::nullopt;
    }
    // With a button, a hit on its label or another child counts as long as it leads to the same
    // button. Without one, the hit must be the target or something below it.
    bool ours = b ? button_for(*hit) == b : inside(*hit, target);
    if (!ours) {
        why = "'" + hit->path() + "' on top at " + point_text(at);
        return std::nullopt;
    }
    return at;
}

bool EventSystem::click(SceneObject& target, std::string& why) {
    auto at = aim(target, true, why);
    if (!at) return false;
    Ref<Button> b(button_for(target));
    // pointer_up reports nothing back, so the counter shows whether the press ended as a click.
    std::uint64_t before = b->clicks_;
    int id = free_pointer();
    pointer_down(id, at->x, at->y);
    pointer_up(id, at->x, at->y);
    if (!b || b->clicks_ == before) {
        why = "no click (its down or up listener took the button away)";
        return false;
    }
    return true;
}

bool EventSystem::click(SceneObject& target) {
    std::string why;
    return click(target, why);
}

bool EventSystem::down(SceneObject& target, std::string& why) {
    auto at = aim(target, false, why);
    if (!at) return false;
    int id = free_pointer();
    pointer_down(id, at->x, at->y);
    // Looked up again because a down listener may have removed the entry.
    if (auto it = pointers_.find(id); it != pointers_.end()) it->second.aimed.reset(&target);
    return true;
}

bool EventSystem::up(SceneObject& target, std::string& why) {
    for (auto& [id, p] : pointers_) {
        if (p.aimed.get() != &target) continue;
        glm::vec2 at = p.at;
        // The target may have moved since the press, so aim at its present centre; an inactive or
        // empty one is released at the last position.
        if (target.active_in_hierarchy())
            if (auto r = pixel_rect(target); r && !r->empty()) at = r->center();
        pointer_up(id, at.x, at.y);
        // Must leave the loop here: pointer_up erased the entry the loop stands on.
        return true;
    }
    why = "no pointer down on it";
    return false;
}

bool EventSystem::down(SceneObject& target) {
    std::string why;
    return down(target, why);
}

bool EventSystem::up(SceneObject& target) {
    std::string why;
    return up(target, why);
}

EventSystem& event_system() {
    static EventSystem es;
    return es;
}

}  // namespace sw
