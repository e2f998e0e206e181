/*
 * Computes where widgets land on screen by passing a LayoutNode from the canvas down to the
 * object. A node holds a rect in canvas units, before scaling, plus the mapping to pixels (offset
 * + k * point), so scales build up in the mapping and never alter the sizes that children anchor
 * to. widget_layout() does this for a single object, while the draw walk calls the same steps as
 * it descends.
 */
#include "platform/ui/rect_transform.hpp"

#include <algorithm>
#include <vector>

#include "platform/ui/canvas.hpp"

namespace sw {

// The pivot can stay as it is: with no offset and no extra size it cancels out, and the rect
// equals the parent's.
void RectTransform::stretch() {
    anchor_min = glm::vec2(0.0f);
    anchor_max = glm::vec2(1.0f);
    anchored_position = glm::vec2(0.0f);
    size_delta = glm::vec2(0.0f);
}

void RectTransform::describe(TypeBuilder<RectTransform>& t) {
    t.field("anchorMin", &RectTransform::anchor_min)
        .field("anchorMax", &RectTransform::anchor_max)
        .field("pivot", &RectTransform::pivot)
        .field("anchoredPosition", &RectTransform::anchored_position)
        .field("sizeDelta", &RectTransform::size_delta);
}

Canvas* canvas_of(const SceneObject& object) {
    Canvas* found = nullptr;
    // Climbs to the root without stopping, so the outermost canvas wins, as it does in the draw
    // walk.
    for (const SceneObject* o = &object; o; o = o->parent())
        if (auto* c = o->get_component<Canvas>()) found = c;
    return found;
}

namespace detail {

PixelRect LayoutNode::pixels() const {
    glm::vec2 p = offset + k * min;
    // A negative size is an empty rect; a negative scale mirrors.
    glm::vec2 w = k * glm::max(size, glm::vec2(0.0f));
    // Moves the corner so that the size is positive: min 50, size 100 and k -1 with no offset give
    // x -50 and width -100, which become x -150 and width 100.
    if (w.x < 0) {
        p.x += w.x;
        w.x = -w.x;
    }
    if (w.y < 0) {
        p.y += w.y;
        w.y = -w.y;
    }
    return {p.x, p.y, w.x, w.y};
}

LayoutNode canvas_layout(const Canvas& canvas) {
    LayoutNode n;
    float f = canvas.scale_factor();
    PixelRect area =
        canvas.fit_content_area ? screen().content_area(canvas.reserve_banner) : screen().rect();
    // Dividing by the factor that k multiplies back makes the canvas cover exactly the chosen
    // area. The canvas object's own RectTransform and scale are not consulted.
    n.min = glm::vec2(area.x, area.y) / f;
    n.size = glm::vec2(area.w, area.h) / f;
    n.k = glm::vec2(f);
    return n;
}

LayoutNode child_layout(const LayoutNode& parent, const SceneObject& child) {
    LayoutNode n;
    glm::vec2 pivot_point;
    if (const auto* rt = child.get_component<RectTransform>()) {
        glm::vec2 box_min = parent.min + parent.size * rt->anchor_min;
        glm::vec2 box = parent.size * (rt->anchor_max - rt->anchor_min);
        // Under a parent 200 wide at 0, anchors 0 and 1 with a size delta of -20 and a pivot of
        // 0.5 give size 180, pivot point 100 and min 10: an inset of 10 on both sides.
        n.size = box + rt->size_delta;
        pivot_point = box_min + box * rt->pivot + rt->anchored_position;
        n.min = pivot_point - n.size * rt->pivot;
    } else {
        // Without a RectTransform the child takes its parent's rect and scales about the centre.
        n.min = parent.min;
        n.size = parent.size;
        pivot_point = parent.min + parent.size * 0.5f;
    }
    glm::vec3 s3 = child.transform().local_scale();
    glm::vec2 s(s3.x, s3.y);
    // Scaling about the pivot point: p -> pivot + (p - pivot) * s, then the parent's mapping.
    n.k = parent.k * s;
    // Keeps the pivot point in place: with pivot 100, scale 2 and a plain parent the offset is
    // -100, and 100 maps to -100 + 2 * 100 = 100.
    n.offset = parent.offset + parent.k * pivot_point * (glm::vec2(1.0f) - s);
    return n;
}

}  // namespace detail

std::optional<WidgetLayout> widget_layout(const SceneObject& object) {
    Canvas* canvas = canvas_of(object);
    if (!canvas) return std::nullopt;
    std::vector<const SceneObject*> chain;
    // Collected from the object upwards and applied in reverse, because a layout needs its
    // parent's first. For the canvas object itself the chain is empty and the canvas's own layout
    // is returned.
    for (const SceneObject* o = &object; o != &canvas->object(); o = o->parent())
        chain.push_back(o);
    detail::LayoutNode n = detail::canvas_layout(*canvas);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) n = detail::child_layout(n, **it);
    return WidgetLayout{n.pixels(), n.k, canvas};
}

std::optional<PixelRect> pixel_rect(const SceneObject& object) {
    auto l = widget_layout(object);
    if (!l) return std::nullopt;
    return l->rect;
}

}  // namespace sw
