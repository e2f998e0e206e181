/*
 * Turns one walk over the UI into a flat list of items in draw order and derives the layout
 * problems from it. layout_problems() first picks the buttons a tap can reach and the visible
 * texts, then either compares positions and overlaps or compares sizes, depending on the check
 * asked for. An item's place in the list matters: a later one lies on top, which both hit() and
 * the search for covered buttons rely on. layout_rules() supplies limits fitted to the current
 * screen.
 */
#include "platform/ui/layout_check.hpp"

#include <algorithm>
#include <cmath>

#include "platform/core/world.hpp"
#include "platform/ui/canvas.hpp"
#include "platform/ui/event_system.hpp"
#include "platform/ui/widgets.hpp"

namespace sw {

namespace {

// The smallest sizes hold at 800x480 and grow with the screen's size.
constexpr float kSmallWidth = 800.0f, kSmallHeight = 480.0f;
constexpr float kMinTextPx = 14.0f, kMinTargetPx = 48.0f;

struct Seen {
    SceneObject* object = nullptr;
    PixelRect rect;   // clipped to its scroll view's viewport
    PixelRect whole;  // as laid out: an item half scrolled out is still its size
    // Stays 0 for an object without a Text.
    float font_px = 0;
    bool takes_pointers = false;
};

bool takes_pointers(const SceneObject& o) {
    for (auto& c : o.components())
        if (auto* g = dynamic_cast<const Graphic*>(c.get()); g && g->enabled() && g->raycast_target)
            return true;
    return false;
}

std::vector<Seen> seen_items(const World& world) {
    std::vector<Seen> out;
    visit_ui(world, [&](const UiItem& item) {
        Seen s{item.object, item.clip ? item.rect.intersect(*item.clip) : item.rect, item.rect, 0,
               takes_pointers(*item.object)};
        // Font size is in canvas units, so the vertical scale turns it into pixels on screen.
        if (auto* t = item.object->get_component<Text>()) s.font_px = t->font_size * item.scale.y;
        out.push_back(s);
    });
    return out;
}

// The same rule as the event system's hit test, on the walk already made.
SceneObject* hit(const std::vector<Seen>& items, glm::vec2 p) {
    // Keeps overwriting the result, so the last match, the one drawn on top, wins.
    SceneObject* top = nullptr;
    for (const Seen& s : items)
        if (s.takes_pointers && s.rect.contains(p)) top = s.object;
    return top;
}

// Probes the centre and four points a quarter of the size away from it on each axis: for a 100x40
// rect at 0,0 these are 50,20 and then 25,10, 75,10, 25,30 and 75,30. The hit is resolved through
// button_for(), so landing on a label inside the button counts as reaching it.
bool reachable(const std::vector<Seen>& items, const Button& b, const PixelRect& r) {
    const glm::vec2 c = r.center();
    for (glm::vec2 d : {glm::vec2(0, 0), glm::vec2(-1, -1), glm::vec2(1, -1), glm::vec2(-1, 1),
                        glm::vec2(1, 1)}) {
        SceneObject* o = hit(items, c + d * glm::vec2(r.w, r.h) * 0.25f);
        if (o && EventSystem::button_for(*o) == &b) return true;
    }
    return false;
}

// Strict: an object is not its own ancestor.
bool ancestor_of(const SceneObject& a, const SceneObject& b) {
    for (const SceneObject* o = b.parent(); o; o = o->parent())
        if (o == &a) return true;
    return false;
}

// An empty string is blank as well, since all_of() holds for an empty range.
bool blank(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c == ' ' || c == '\n'; });
}

std::string px(float v) {
    return std::to_string(static_cast<int>(std::lround(v)));
}

std::string rect_text(const PixelRect& r) {
    return px(r.w) + "x" + px(r.h) + " at " + px(r.x) + "," + px(r.y);
}

// How far `r` reaches past `area`, edge by edge, or empty when it stays in.
std::string outside(const PixelRect& r, const PixelRect& area, float tol) {
    std::string out;
    // An edge counts only when passed by more than the tolerance. With an area from 0 to 800 and a
    // tolerance of 1, a rect from -5 to 803 gives "5 px past the left, 3 px past the right", while
    // one starting at -0.6 is not reported on the left.
    auto edge = [&](float by, const char* name) {
        if (by > tol) out += std::string(out.empty() ? "" : ", ") + px(by) + " px past the " + name;
    };
    edge(area.x - r.x, "left");
    edge(r.right() - area.right(), "right");
    edge(area.y - r.y, "top");
    edge(r.bottom() - area.bottom(), "bottom");
    return out;
}

}  // namespace

LayoutRules layout_rules(const World& world) {
    bool reserved = screen().banner_shown();
    // One canvas that reserves the strip is enough to take it from the area that all the canvases
    // are held to.
    for (const Canvas* c : canvases_in_draw_order(world)) reserved = reserved || c->reserve_banner;
    LayoutRules r;
    r.area = screen().content_area(reserved);
    // The geometric mean of the two side ratios: 1600x960 gives 2, so texts need 28 px and targets
    // 96 px; 1600x480 gives about 1.41, so about 20 and 68 px.
    const float k = std::sqrt(static_cast<float>(screen().width()) / kSmallWidth *
                              static_cast<float>(screen().height()) / kSmallHeight);
    r.min_text_px = kMinTextPx * k;
    r.min_target_px = kMinTargetPx * k;
    return r;
}

std::vector<std::string> layout_problems(const World& world, const LayoutRules& rules,
                                         LayoutCheck check) {
    // Must stay alive and unchanged to the end: the buttons and texts below are pointers into it,
    // and the cover search steps through it by pointer.
    const std::vector<Seen> items = seen_items(world);
    const float tol = rules.tolerance_px;
    struct Target {
        const Seen* seen;
        bool backdrop;
    };
    // As large as the whole area: a backdrop, not a control.
    auto covers_area = [&](const PixelRect& r) {
        return r.w + tol >= rules.area.w && r.h + tol >= rules.area.h;
    };
    std::vector<Target> buttons;
    std::vector<const Seen*> texts;
    for (const Seen& s : items) {
        // Nothing of it shows in its viewport, so neither check looks at it.
        if (s.rect.empty()) continue;
        auto* b = s.object->get_component<Button>();
        if (b && b->enabled() && b->interactable && reachable(items, *b, s.rect)) {
            buttons.push_back({&s, covers_area(s.rect)});
        }
        auto* t = s.object->get_component<Text>();
        if (t && t->enabled() && t->color.a > 0 && !blank(t->text())) texts.push_back(&s);
    }

    std::vector<std::string> out;
    if (check == LayoutCheck::fits) {
        for (std::size_t i = 0; i < buttons.size(); ++i) {
            if (buttons[i].backdrop) continue;
            const Seen& a = *buttons[i].seen;
            if (std::string o = outside(a.rect, rules.area, tol); !o.empty())
                out.push_back("button '" + a.object->path() + "' (" + rect_text(a.rect) +
                              ") lies " + o + " of the safe area below the banner");
            // Starting after i reports each pair once and never compares a button with itself.
            for (std::size_t j = i + 1; j < buttons.size(); ++j) {
                const Seen& b = *buttons[j].seen;
                if (buttons[j].backdrop || ancestor_of(*a.object, *b.object) ||
                    ancestor_of(*b.object, *a.object))
                    continue;
                PixelRect both = a.rect.intersect(b.rect);
                // The overlap has to exceed the tolerance both ways: at 1 px, a shared strip of
                // 120x1 passes and one of 120x5 is reported.
                if (both.w > tol && both.h > tol)
                    out.push_back("buttons '" + a.object->path() + "' and '" + b.object->path() +
                                  "' overlap (" + rect_text(both) + ")");
            }
        }
        // Something that takes pointers drawn over part of a button steals
        // taps meant for it (a panel over a button's edge, a badge on it).
        for (const Target& b : buttons) {
            if (b.backdrop) continue;
            const Seen& a = *b.seen;
            auto* own = a.object->get_component<Button>();
            // Items after the button in the list are drawn over it. The button's own descendants
            // are passed over, since a tap on its label or icon is not stolen by a foreign object.
            for (const Seen* s = b.seen + 1; s != items.data() + items.size(); ++s) {
                if (!s->takes_pointers || s->rect.empty() || ancestor_of(*a.object, *s->object))
                    continue;
                if (covers_area(s->rect)) continue;
                Button* other = EventSystem::button_for(*s->object);
                // Items of other counted buttons are left out here, as this loop looks for covers
                // of another kind: graphics with no button, for which `other` is null, and those
                // of a button that did not make the list, such as one that is not interactable.
                const bool counted =
                    std::any_of(buttons.begin(), buttons.end(), [&](const Target& t) {
                        return t.seen->object->get_component<Button>() == other;
                    });
                if (other == own || (other && counted)) continue;
                PixelRect both = a.rect.intersect(s->rect);
                if (both.w > tol && both.h > tol) {
                    out.push_back("button '" + a.object->path() + "' is partly under '" +
                                  s->object->path() + "' (" + rect_text(both) + ")");
                    // One report per button is enough: the first cover in draw order.
                    break;
                }
            }
        }
        // Texts are judged by their laid-out rect, not by the extent of their letters, and have no
        // backdrop exception.
        for (const Seen* t : texts)
            if (std::string o = outside(t->rect, rules.area, tol); !o.empty())
                out.push_back("text '" + t->object->path() + "' (" + rect_text(t->rect) +
                              ") lies " + o + " of the safe area below the banner");
        return out;
    }
    for (const Target& b : buttons) {
        const PixelRect& r = b.seen->whole;
        // The shorter side decides. With a minimum of 48 and a tolerance of 1, a 200x47 button
        // passes and a 200x46 one is reported.
        if (!b.backdrop && std::min(r.w, r.h) + tol < rules.min_target_px)
            out.push_back("button '" + b.seen->object->path() + "' is " + px(r.w) + "x" + px(r.h) +
                          " px, less than " + px(rules.min_target_px) + " a side");
    }
    for (const Seen* t : texts)
        if (t->font_px + 0.5f < rules.min_text_px)
            out.push_back("text '" + t->object->path() + "' is " + px(t->font_px) +
                          " px high, less than " + px(rules.min_text_px));
    return out;
}

}  // namespace sw
