#pragma once
// The UI's built-in sprites. Icons are painted in code at start-up from
// analytic shapes (anti-aliased by signed distance), so the game ships no
// image files for them; panels are rounded rectangles the UI shader draws
// at any size, described here by their look.
//
// Icons: coin, gem, lock, check, sound_on, sound_off, arrow_left,
// arrow_right, arrow_up, arrow_down, pedal_gas, pedal_brake.
// Panels: panel, button, rounded, pill.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace sw::icons {

// RGBA, 8 bits a channel, rows top first, colour premultiplied by alpha.
struct Bitmap {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;

    // Alpha at pixel (x, y) as 0..1; 0 outside the bitmap.
    float alpha(int x, int y) const;
};

// Every icon name, in atlas order.
const std::vector<std::string>& names();

// One icon painted into a size x size bitmap; nullopt for a name that is not
// an icon (or a size below 4). Most icons are white with grey detail, so the
// Image colour tints them; coin and gem have their own colours.
std::optional<Bitmap> make(std::string_view name, int size);

// Part of an atlas, as texture coordinates (0..1, v down).
struct UvRect {
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
};

struct Atlas {
    Bitmap image;
    std::unordered_map<std::string, UvRect> uv;  // by icon name
};

// Every icon at cell x cell pixels on a grid, 4 columns. The cell size
// should be a multiple of 8 so mip levels keep the cells apart.
Atlas make_atlas(int cell);

// How a rounded panel sprite looks. Lengths are canvas units (the canvas
// scale turns them into pixels); gains multiply the Image colour.
struct PanelStyle {
    float radius = 0;                     // corner radius, clamped to half the shorter side
    bool pill = false;                    // radius is always half the shorter side
    float border = 0;                     // darker rim inside the edge
    float lip = 0;                        // darker band along the bottom, like a key's side
    float top_gain = 1, bottom_gain = 1;  // vertical shade of the face
    float edge_gain = 1;                  // rim and lip
};

// The look of a panel sprite, or null when the name is not one.
const PanelStyle* panel_style(std::string_view sprite);

}  // namespace sw::icons
