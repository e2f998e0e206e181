/*
 * Registers the widgets' fields and operations for scene data, clamps image fill values and
 * scrolls ListView content. Scrolling keeps a normalized position as its state: the position
 * setter, which steps, drags and child scrolling go through, stores it and calls apply, which
 * moves the content's anchored position to match. late_update repeats apply, so the content
 * follows when layout or sizes change. Measurements come from geometry, which also decides whether
 * a problem is logged.
 */
#include "platform/ui/widgets.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/log.hpp"
#include "platform/ui/rect_transform.hpp"

namespace sw {

// ---- Text -------------------------------------------------------------------

void Text::describe(TypeBuilder<Text>& t) {
    t.field("text", &Text::text_)
        .field("color", &Text::color)
        .field("fontSize", &Text::font_size)
        .field("wrap", &Text::wrap)
        .field("minFontScale", &Text::min_font_scale)
        .field("raycastTarget", &Text::raycast_target)
        .op("SetText", &Text::set_text);
    // The names carry no values, so their order must stay that of TextAlign.
    static constexpr std::array<const char*, 3> kAlign{"left", "center", "right"};
    t.choice("alignment", &Text::alignment, kAlign);
}

// ---- Image ------------------------------------------------------------------

void Image::set_fill_amount(float amount) {
    // NaN compares false both ways: treat it as nothing filled.
    fill_amount_ = amount >= 0.0f ? std::min(amount, 1.0f) : 0.0f;
}

void Image::set_fill_origin(int origin) {
    fill_origin_ = std::clamp(origin, 0, 3);
}

void Image::describe(TypeBuilder<Image>& t) {
    t.field("sprite", &Image::sprite)
        .field("color", &Image::color)
        .field("fillClockwise", &Image::fill_clockwise)
        .field("preserveAspect", &Image::preserve_aspect)
        .field("raycastTarget", &Image::raycast_target)
        .op("SetFillAmount", &Image::set_fill_amount)
        .op("SetSprite", &Image::set_sprite);
    // Same order as FillMethod; a method added there needs its name at the same place here.
    static constexpr std::array<const char*, 3> kMethods{"none", "horizontal", "radial360"};
    t.property("fillAmount", &Image::fill_amount, &Image::set_fill_amount)
        .choice("fillMethod", &Image::fill_method, kMethods)
        .property("fillOrigin", &Image::fill_origin, &Image::set_fill_origin);
}

// ---- Button -----------------------------------------------------------------

void Button::describe(TypeBuilder<Button>& t) {
    t.field("interactable", &Button::interactable)
        .field("onClick", &Button::on_click)
        .field("onPointerDown", &Button::on_pointer_down)
        .field("onPointerUp", &Button::on_pointer_up)
        .op("SetInteractable", &Button::set_interactable);
}

// ---- ListView ---------------------------------------------------------------

SceneObject& ListView::viewport_object() const {
    SceneObject* v = viewport.get();
    return v ? *v : object();
}

namespace {

// Both rects are in screen pixels, while the content is moved in canvas units of its parent;
// units_per_pixel converts between them.
struct ListGeometry {
    PixelRect view, content;
    float units_per_pixel = 0;  // of the content's anchored position
};

// `warned` is null for quiet use; otherwise each problem is logged once
// until it goes away.
std::optional<ListGeometry> geometry(const ListView& list, bool* warned) {
    // One flag covers all the problems: after the first is logged, a different one stays silent
    // until a call with the flag succeeds and clears it.
    auto complain = [&](const std::string& why) -> std::optional<ListGeometry> {
        if (warned && !*warned) log::warning(list.object().path() + " ListView: " + why);
        if (warned) *warned = true;
        return std::nullopt;
    };
    SceneObject* content = list.content.get();
    if (!content) return complain("content is not set");
    // The RectTransform is what gets moved, and the parent's scale is needed to convert pixels to
    // its units.
    if (!content->get_component<RectTransform>() || !content->parent())
        return complain("content '" + content->path() + "' has no RectTransform");
    auto view = widget_layout(list.viewport_object());
    auto box = widget_layout(*content);
    auto parent = widget_layout(*content->parent());
    // A parent scaled to zero, such as a dialog about to grow, would make the division below fail.
    if (!view || !box || !parent || parent->scale.x == 0.0f)
        return complain("content or viewport is not under a canvas");
    if (warned) *warned = false;
    return ListGeometry{view->rect, box->rect, 1.0f / parent->scale.x};
}

}  // namespace

void ListView::set_horizontal_normalized_position(float position) {
    // clamp would pass NaN through and it would spoil the content's position, so the old position
    // stays.
    if (std::isnan(position)) return;
    position_ = std::clamp(position, 0.0f, 1.0f);
    // Quiet, because the position may be set before the content is; late_update reports what is
    // still wrong.
    apply(false);
}

void ListView::scroll_by(float delta) {
    set_horizontal_normalized_position(position_ + delta);
}

// Also 0 when the geometry cannot be had, so drag_by then does nothing.
float ListView::overflow() const {
    auto g = geometry(*this, nullptr);
    return g ? std::max(0.0f, g->content.w - g->view.w) : 0.0f;
}

void ListView::scroll_to_child(int index) {
    SceneObject& child = *at(content->children(), index, "ScrollToChild: child");
    auto g = geometry(*this, &warned_);
    auto box = widget_layout(child);
    if (!g || !box) return;
    float over = std::max(0.0f, g->content.w - g->view.w);
    if (over <= 0.0f) return;
    // Measured from the content's own left edge, so the current scroll drops out.
    float centre = box->rect.center().x - g->content.x;
    // Centre 900 in a view 400 wide with 1600 over gives (900 - 200) / 1600 = 0.4375. Children
    // near the ends fall outside 0..1 and the setter clamps them.
    set_horizontal_normalized_position((centre - g->view.w * 0.5f) / over);
}

void ListView::drag_by(float dx) {
    float over = overflow();
    // Dragging right lowers the position: with 500 pixels over, dx = 50 takes off 0.1.
    if (over > 0.0f) set_horizontal_normalized_position(position_ - dx / over);
}

bool ListView::apply(bool report) {
    auto g = geometry(*this, report ? &warned_ : nullptr);
    if (!g) return false;
    float over = std::max(0.0f, g->content.w - g->view.w);
    float left = g->view.x - over * position_;
    auto* rt = content.get()->get_component<RectTransform>();
    // Adds the gap between the wanted and the present left edge, so anchors and pivot need no
    // handling and a repeated call adds about nothing. With the view at 100, 600 over and position
    // 0.5, left is -200; content now at 100 under scale 2 moves by -300 * 0.5 = -150 units.
    rt->anchored_position.x += (left - g->content.x) * g->units_per_pixel;
    return true;
}

void ListView::describe(TypeBuilder<ListView>& t) {
    t.field("content", &ListView::content)
        .field("viewport", &ListView::viewport)
        .op("SetHorizontalNormalizedPosition", &ListView::set_horizontal_normalized_position)
        .op("ScrollBy", &ListView::scroll_by)
        .op("ScrollToChild", &ListView::scroll_to_child);
    // Registered through the setter, so loaded values are clamped and move the content as well.
    t.property("horizontalNormalizedPosition", &ListView::horizontal_normalized_position,
               &ListView::set_horizontal_normalized_position);
}

}  // namespace sw
