/*
 * Gathers the shown canvases, sorts them bottom to top and walks their trees, handing objects to a
 * callback with their pixel rect, scale and clip. The two-argument visit_ui() starts one Walk per
 * canvas from canvas_layout(), and child_layout() derives a child's layout from its parent's on
 * the way down. The setters keep the values that scale_factor() divides by and blends with usable.
 */
#include "platform/ui/canvas.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/log.hpp"
#include "platform/core/world.hpp"
#include "platform/ui/rect_transform.hpp"
#include "platform/ui/widgets.hpp"

namespace sw {

void Canvas::set_reference_resolution(glm::vec2 resolution) {
    // Written as a negated test so that NaN, which fails every comparison, is refused too;
    // scale_factor() divides by both sides and takes a logarithm.
    if (!(resolution.x > 0 && resolution.y > 0 && std::isfinite(resolution.x) &&
          std::isfinite(resolution.y))) {
        log::warning(object().path() +
                     " Canvas.referenceResolution: " + std::to_string(resolution.x) + "x" +
                     std::to_string(resolution.y) + " refused, both sides must be positive");
        return;
    }
    reference_resolution_ = resolution;
}

void Canvas::set_match(float match) {
    // A NaN would pass through clamp() unchanged and turn every size computed from the scale into
    // NaN.
    if (std::isnan(match)) return;
    match_ = std::clamp(match, 0.0f, 1.0f);
}

// With a 1280x720 reference, a 2560x720 screen has ratios 2 and 1: match 0 gives 2, match 1 gives
// 1, and 0.5 gives the square root of 2, about 1.41.
float Canvas::scale_factor() const {
    float w = std::log(static_cast<float>(screen().width()) / reference_resolution_.x);
    float h = std::log(static_cast<float>(screen().height()) / reference_resolution_.y);
    return std::exp(w + (h - w) * match_);
}

void Canvas::describe(TypeBuilder<Canvas>& t) {
    t.field("camera", &Canvas::camera)
        .field("sortOrder", &Canvas::sort_order)
        .field("fitContentArea", &Canvas::fit_content_area)
        .field("reserveBanner", &Canvas::reserve_banner);
    static constexpr std::array<const char*, 2> kModes{"overlay", "camera"};
    t.choice("renderMode", &Canvas::render_mode, kModes)
        .property("referenceResolution", &Canvas::reference_resolution,
                  &Canvas::set_reference_resolution)
        .property("match", &Canvas::match, &Canvas::set_match);
}

namespace {

bool skipped(const SceneObject& o) {
    return !o.active_self() || o.destroy_pending();
}

void collect_canvases(SceneObject& o, std::vector<Canvas*>& out) {
    if (skipped(o)) return;
    if (auto* c = o.get_component<Canvas>()) {
        // The outermost canvas owns everything below it. A camera canvas is
        // drawn with its camera, so it goes when that camera is switched off.
        bool camera_off =
            c->render_mode == RenderMode::camera && c->camera && !c->camera->active_in_hierarchy();
        if (c->enabled() && !camera_off) out.push_back(c);
        // Returns even when the canvas was not added, so a switched-off outermost canvas also
        // hides the canvases nested in it.
        return;
    }
    for (auto& child : o.children()) collect_canvases(*child, out);
}

struct Walk {
    Canvas* canvas;
    const std::function<void(const UiItem&)>& visit;
    std::vector<std::pair<const SceneObject*, PixelRect>> list_clips;

    void object(SceneObject& o, const detail::LayoutNode& node, std::optional<PixelRect> clip) {
        // The entry replaces the inherited clip, having been cut to the list's own clip when it
        // was added. It takes effect only if the walk reaches the content after its list. As
        // `clip` is a by-value parameter, siblings of the content keep theirs.
        for (auto& [content, rect] : list_clips)
            if (content == &o) clip = rect;
        UiItem item{canvas, &o, node.pixels(), node.k, clip};
        visit(item);
        if (auto* list = o.get_component<ListView>(); list && list->enabled()) {
            if (SceneObject* content = list->content.get()) {
                SceneObject& view = list->viewport_object();
                std::optional<PixelRect> r =
                    &view == &o ? std::optional<PixelRect>(item.rect) : pixel_rect(view);
                if (r) list_clips.emplace_back(content, clip ? r->intersect(*clip) : *r);
            }
        }
        for (auto& child : o.children()) {
            if (skipped(*child)) continue;
            // An enabled nested canvas is laid out as an ordinary child: its own scale factor and
            // sort order play no part.
            if (auto* c = child->get_component<Canvas>(); c && !c->enabled()) continue;
            object(*child, detail::child_layout(node, *child), clip);
        }
    }
};

template <class F>
void for_each_root(const World& world, F&& f) {
    for (auto* list : {&world.persistent_roots(), &world.scene_roots()})
        for (auto& r : *list) f(*r);
}

}  // namespace

std::vector<Canvas*> canvases_in_draw_order(const World& world) {
    std::vector<Canvas*> out;
    for_each_root(world, [&](SceneObject& r) { collect_canvases(r, out); });
    // The sort must be stable to keep hierarchy order on ties. The mode outranks sort_order: a
    // camera canvas with order 10 still comes before an overlay with order 0.
    std::stable_sort(out.begin(), out.end(), [](const Canvas* a, const Canvas* b) {
        bool ao = a->drawn_as_overlay(), bo = b->drawn_as_overlay();
        if (ao != bo) return !ao;
        return a->sort_order < b->sort_order;
    });
    return out;
}

void visit_ui(const World& world, const std::function<void(const UiItem&)>& visit) {
    for (Canvas* c : canvases_in_draw_order(world)) {
        Walk walk{c, visit, {}};
        walk.object(c->object(), detail::canvas_layout(*c), std::nullopt);
    }
}

void visit_ui(const std::function<void(const UiItem&)>& visit) {
    if (const World* w = World::current()) visit_ui(*w, visit);
}

}  // namespace sw
