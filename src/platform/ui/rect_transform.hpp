#pragma once
// Widget layout: each widget's rect follows from its parent's through
// anchors, pivot, position and size. Units are canvas units (pixels at the
// canvas's reference resolution); the canvas scale factor turns them into
// pixels. Everything is top-left origin, y down, like pointer coordinates.

#include <optional>

#include <glm/vec2.hpp>

#include "platform/core/scene_object.hpp"
#include "platform/data/registry.hpp"
#include "platform/ui/screen.hpp"

namespace sw {

class Canvas;

// Anchor box: the part of the parent's rect between anchor_min and anchor_max
// ((0,0) its top-left, (1,1) its bottom-right). Then
//   size        = anchor box size + size_delta
//   pivot point = anchor box min + anchor box size * pivot + anchored_position
//   rect min    = pivot point - size * pivot
// The object's transform scale (x, y) scales the rect and everything in it
// about the pivot point, so a dialog can grow from nothing; rotation is not
// part of the UI model. An object under a canvas without a RectTransform
// fills its parent.
class RectTransform : public Component {
    SW_COMPONENT(RectTransform)
  public:
    glm::vec2 anchor_min{0.5f};
    glm::vec2 anchor_max{0.5f};
    glm::vec2 pivot{0.5f};
    glm::vec2 anchored_position{0.0f};
    glm::vec2 size_delta{100.0f};

    // Fills the parent: anchors at its corners, no offset.
    void stretch();

    static void describe(TypeBuilder<RectTransform>& t);
};

struct WidgetLayout {
    PixelRect rect;         // on screen, in pixels
    glm::vec2 scale{1.0f};  // pixels per canvas unit inside this object
    Canvas* canvas = nullptr;
};

// The outermost canvas on this object or its ancestors, or null. A canvas
// inside another is laid out as an ordinary widget of the outer one.
Canvas* canvas_of(const SceneObject& object);
// The layout of any object under a canvas, active or not; nullopt when no
// canvas holds it.
std::optional<WidgetLayout> widget_layout(const SceneObject& object);
std::optional<PixelRect> pixel_rect(const SceneObject& object);

namespace detail {

// One step of the layout walk, for walks that visit many objects.
struct LayoutNode {
    glm::vec2 min{0.0f}, size{0.0f};  // the rect, in canvas units before any scale
    glm::vec2 offset{0.0f}, k{1.0f};  // those units -> pixels: offset + k * p
    PixelRect pixels() const;
};
LayoutNode canvas_layout(const Canvas& canvas);
LayoutNode child_layout(const LayoutNode& parent, const SceneObject& child);

}  // namespace detail

}  // namespace sw
