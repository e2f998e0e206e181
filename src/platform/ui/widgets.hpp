#pragma once
// Widgets: what a canvas shows and what pointers press. They hold state
// only; the window backend draws them and the event system feeds them.

#include <cstdint>
#include <string>

#include "platform/core/behaviour.hpp"
#include "platform/data/registry.hpp"
#include "platform/ui/text_layout.hpp"

namespace sw {

// Something drawn. Pointers hit only enabled graphics whose raycast target
// is on.
class Graphic : public Behaviour {
  public:
    Color color;
    bool raycast_target = true;

  protected:
    Graphic() = default;
};

enum class TextAlign { left, center, right };

class Text : public Graphic {
    SW_COMPONENT(Text)
  public:
    Text() { raycast_target = false; }

    const std::string& text() const { return text_; }
    void set_text(std::string text) { text_ = std::move(text); }
    int font_size = 14;  // canvas units
    TextAlign alignment = TextAlign::left;
    // Lines break at spaces to stay inside the rect; off: only at '\n'.
    bool wrap = true;
    // How far the text may shrink to fit its rect before it is cut, as a
    // share of font_size.
    float min_font_scale = text_layout::kDefaultMinScale;

    static void describe(TypeBuilder<Text>& t);

  private:
    std::string text_;
};

enum class FillMethod { none, horizontal, radial360 };

class Image : public Graphic {
    SW_COMPONENT(Image)
  public:
    std::string sprite;  // name; empty draws a plain rect of the colour
    FillMethod fill_method = FillMethod::none;
    bool fill_clockwise = true;  // radial360
    bool preserve_aspect = false;

    // How much of the image shows with a fill method, 0..1. Every way in
    // (code, scene data, operations) goes through the setter's clamp.
    float fill_amount() const { return fill_amount_; }
    void set_fill_amount(float amount);
    // Where the fill starts. horizontal: 0 left, 1 right; radial360:
    // 0 bottom, 1 right, 2 top, 3 left. Clamped to 0..3.
    int fill_origin() const { return fill_origin_; }
    void set_fill_origin(int origin);

    void set_sprite(std::string name) { sprite = std::move(name); }

    static void describe(TypeBuilder<Image>& t);

  private:
    float fill_amount_ = 1.0f;
    int fill_origin_ = 0;
};

// Takes pointers that hit it or anything inside it (the nearest enabled
// Button above the hit wins). Down and up lists fire for every press, also a
// held one; a click is a down and an up on this same button, not dragged.
class Button : public Behaviour {
    SW_COMPONENT(Button)
  public:
    // A button that is not interactable ignores new presses; one already
    // held still gets its up, so nothing stays held.
    bool interactable = true;
    ActionList on_click;
    ActionList on_pointer_down;
    ActionList on_pointer_up;

    void set_interactable(bool on) { interactable = on; }
    // A pointer is down on it (drawn pressed).
    bool pressed() const { return presses_ > 0; }
    std::uint64_t clicks() const { return clicks_; }

    static void describe(TypeBuilder<Button>& t);

  private:
    friend class EventSystem;
    int presses_ = 0;
    std::uint64_t clicks_ = 0;
};

// A horizontal scroll view: moves `content` sideways inside the viewport
// (this object unless `viewport` is set) and clips what the content holds
// to it. Position 0 shows the content's left end, 1 its right end; content
// narrower than the viewport sits at its left edge.
class ListView : public Behaviour {
    SW_COMPONENT(ListView)
  public:
    Ref<SceneObject> content;
    Ref<SceneObject> viewport;

    float horizontal_normalized_position() const { return position_; }
    // Clamped to 0..1; the content moves at once.
    void set_horizontal_normalized_position(float position);
    void scroll_by(float delta);
    // Scrolls so child `index` of the content is as near the middle as the
    // ends allow. An index outside the content stops the step.
    void scroll_to_child(int index);
    // A pointer drag of dx pixels (the content follows the finger).
    void drag_by(float dx);

    // The object whose rect the content scrolls in.
    SceneObject& viewport_object() const;
    // Puts the content where the position says; false when it cannot
    // (content missing or not under a canvas). Reported problems are logged
    // once until they go away; scene loading sets fields quietly.
    bool apply(bool report = true);
    void late_update() override { apply(); }

    static void describe(TypeBuilder<ListView>& t);

  private:
    // Content width minus viewport width, in pixels (0 when it fits).
    float overflow() const;
    float position_ = 0.0f;
    bool warned_ = false;
};

}  // namespace sw
