#pragma once
// A canvas: the root of a tree of widgets covering the whole screen, with the
// scaler that turns canvas units into pixels, and the draw order walk the
// renderer and the event system share.

#include <functional>
#include <optional>

#include <glm/vec2.hpp>

#include "platform/core/behaviour.hpp"
#include "platform/data/registry.hpp"
#include "platform/ui/screen.hpp"

namespace sw {

class World;

enum class RenderMode { overlay, camera };

class Canvas : public Behaviour {
    SW_COMPONENT(Canvas)
  public:
    // Camera canvases are drawn by their camera, below every overlay canvas,
    // and not at all while that camera's object is inactive; without a
    // camera one is drawn as an overlay.
    RenderMode render_mode = RenderMode::overlay;
    Ref<SceneObject> camera;
    // Higher draws later (on top) among canvases of the same mode.
    int sort_order = 0;
    // Lay the whole canvas out in the screen's content area (the safe area
    // less the banner strip) instead of the full screen: for canvases that
    // hold only controls, no backdrops.
    bool fit_content_area = false;
    // This screen shows the banner: its content area leaves out the
    // banner's strip from the first frame, before the banner arrives
    // (SafeAera and fitContentArea under it follow).
    bool reserve_banner = false;

    glm::vec2 reference_resolution() const { return reference_resolution_; }
    // Both sides must be positive; anything else is logged and ignored.
    void set_reference_resolution(glm::vec2 resolution);
    // 0 follows the width ratio, 1 the height ratio, between them a blend in
    // log space. Clamped to 0..1.
    float match() const { return match_; }
    void set_match(float match);

    // exp(lerp(log(w / ref w), log(h / ref h), match)) for the current screen.
    float scale_factor() const;
    bool drawn_as_overlay() const { return render_mode == RenderMode::overlay || !camera; }

    static void describe(TypeBuilder<Canvas>& t);

  private:
    glm::vec2 reference_resolution_{1280.0f, 720.0f};
    float match_ = 0.0f;
};

// One object as the renderer sees it.
struct UiItem {
    Canvas* canvas = nullptr;
    SceneObject* object = nullptr;
    PixelRect rect;         // pixels on screen
    glm::vec2 scale{1.0f};  // pixels per canvas unit (font sizes, borders)
    // Set inside a list view: the part of the screen the item may cover.
    std::optional<PixelRect> clip;
};

// Shown canvases, the bottom-most first: camera canvases, then overlays, each
// by sort order, ties in hierarchy order (persistent objects first).
std::vector<Canvas*> canvases_in_draw_order(const World& world);

// Every shown canvas and each of its active objects in draw order: the canvas
// object first, parents before their children, children in order. A disabled
// Canvas anywhere hides what it holds; objects waiting to be destroyed are
// skipped.
void visit_ui(const World& world, const std::function<void(const UiItem&)>& visit);
// The same for the current world (nothing when there is none).
void visit_ui(const std::function<void(const UiItem&)>& visit);

}  // namespace sw
