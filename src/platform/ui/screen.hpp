#pragma once
// The screen the UI lays itself out on: its size in pixels and the safe area
// (the part no notch, rounded corner or system bar covers). Pixels run from
// the top-left corner, y down, the same as pointer coordinates.

#include <utility>

#include <glm/vec2.hpp>

namespace sw {

struct PixelRect {
    float x = 0, y = 0, w = 0, h = 0;

    float right() const { return x + w; }
    float bottom() const { return y + h; }
    glm::vec2 center() const { return {x + w * 0.5f, y + h * 0.5f}; }
    bool empty() const { return !(w > 0 && h > 0); }
    // Left and top edges inside, right and bottom outside, so neighbouring
    // rects never both contain a point.
    bool contains(glm::vec2 p) const { return p.x >= x && p.x < x + w && p.y >= y && p.y < y + h; }
    // The common part; empty (w or h 0) when they do not overlap.
    PixelRect intersect(const PixelRect& o) const;
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

class Screen {
  public:
    int width() const { return width_; }
    int height() const { return height_; }
    PixelRect rect() const;
    // Sizes below one pixel are refused with a warning.
    void set_size(int width, int height);

    // The full screen until set; always clipped to the screen, so a later
    // resize cannot leave it hanging outside.
    PixelRect safe_area() const;
    // An area that does not overlap the screen is refused with a warning.
    void set_safe_area(PixelRect area);
    void clear_safe_area() { safe_area_set_ = false; }
    // Scales a set safe area by k (a window fitted to a smaller desktop).
    void scale_safe_area(float k);

    // The safe area as normalized anchors of a canvas-wide rect ((0,0) top
    // left): a stretched RectTransform with these anchors and no size delta
    // covers exactly the safe area.
    std::pair<glm::vec2, glm::vec2> safe_area_anchors() const;

    // While the banner advert shows it takes a strip at the top of the safe
    // area; the ad service says when.
    void set_banner_shown(bool shown) { banner_shown_ = shown; }
    bool banner_shown() const { return banner_shown_; }
    // The banner's strip (empty while none shows).
    PixelRect banner_strip() const;
    // Where the banner's strip goes once it shows, shown or not: a screen
    // that shows a banner keeps clear of it from its first frame, so its
    // layout does not jump when the banner arrives.
    PixelRect banner_place() const;
    // The safe area less the banner strip: where screens lay out. With
    // `reserve_banner` the strip is left out whether or not it shows yet.
    PixelRect content_area(bool reserve_banner = false) const;
    // The content area as anchors, like safe_area_anchors().
    std::pair<glm::vec2, glm::vec2> content_area_anchors() const;

    // Defaults (1280x720, no safe area); tests start from here.
    void reset();

  private:
    int width_ = 1280;
    int height_ = 720;
    bool safe_area_set_ = false;
    bool banner_shown_ = false;
    PixelRect safe_area_;
};

// The banner's strip on a screen of that size with that safe area: the top
// of the safe area, 64 pixels high at 1280x720, scaled with the screen.
PixelRect banner_strip(float width, float height, const PixelRect& safe_area);

// The process-wide screen; the app sets it from --size and --safe-area, the
// window backend on resize.
Screen& screen();

// A phone's display cut-out and system bars as insets from each edge, in
// pixels, reported from any thread (the activity's UI thread); the window
// applies them to screen() at its next frame. All zero clears the safe area.
void report_display_insets(int left, int top, int right, int bottom);
// On the game's thread: applies insets reported since the last call to
// `s`; false when none were.
bool apply_reported_insets(Screen& s);

}  // namespace sw
