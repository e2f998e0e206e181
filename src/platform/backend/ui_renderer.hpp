#pragma once
// Draws the UI model (src/platform/ui) over the 3D view with OpenGL ES 3
// (or desktop GL 3.3): flat and rounded panels, built-in icons, text, fill
// amounts, button looks and list view clipping, in the model's draw order.
//
// Sprite names an Image may use (anything else draws as a plain rect of the
// Image colour, logged once per name):
//   panel, button, rounded, pill   rounded rectangles drawn at any size
//   coin, gem, lock, check, sound_on, sound_off, arrow_left, arrow_right,
//   arrow_up, arrow_down, pedal_gas, pedal_brake   icons (see icons.hpp)
// Text of 24 canvas units and more is set in the bold face. Text wraps at
// spaces inside its rect (unless its `wrap` is off) and shrinks, down to its
// minFontScale and never below 14 px, before lines are cut.

#include <memory>
#include <vector>

#include "platform/backend/text_atlas.hpp"
#include "platform/ui/text_layout.hpp"

namespace sw {

class World;

class UiRenderer {
  public:
    UiRenderer();
    // Text pages of another size or count (tests squeeze them).
    explicit UiRenderer(TextAtlas::Options text);
    // Frees its GL objects when a GL context is still current: destroy it
    // before the context.
    ~UiRenderer();
    UiRenderer(const UiRenderer&) = delete;
    UiRenderer& operator=(const UiRenderer&) = delete;

    // The GL context must be current. False (and a log line) when it cannot
    // work; the game then runs without UI drawing. Missing fonts only stop
    // text (logged).
    bool init();
    // Draws every visible canvas of the world over the current framebuffer
    // of width x height pixels. The model's pixels (screen()) are scaled to
    // the framebuffer when the two sizes differ. Turns depth test, culling
    // and stencil off and blending on while it draws and restores those
    // switches afterwards; the bound program, vertex array and textures are
    // left changed.
    void draw(const World& world, int width, int height);
    int draw_calls() const;  // of the last draw
    int triangles() const;
    // The texts that did not fit their rect in the last draw, in draw order.
    const std::vector<CutText>& cut_texts() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace sw
