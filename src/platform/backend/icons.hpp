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
#include <functional>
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

// Icons painted at the size they are drawn, on one RGBA page that is
// sampled without mipmaps (no mip chain to build or keep). Sizes round up to
// a step of 8 pixels, so an icon is never shrunk by more than that step and
// a size that animates reuses a few cells. Painted on first use; when the
// page is full it is emptied and filled again.
class IconAtlas {
  public:
    // Pixels to copy into the page texture: a size x size square of RGBA,
    // rows top first, the icon with its clear border.
    struct Upload {
        int x = 0, y = 0, size = 0;
        std::vector<std::uint8_t> rgba;
    };

    explicit IconAtlas(int page_size = 512);

    // The cell an icon drawn `pixels` wide is painted at: a multiple of 8,
    // at least 8, at most what fits twice across the page with borders
    // (larger ones are stretched). 0 for a size that draws nothing.
    int cell_size(float pixels) const;
    // Where the icon sits for drawing at `pixels`, painting it when it is not
    // there; nullopt for a name that is not an icon or a size of nothing.
    std::optional<UvRect> find_or_add(std::string_view name, float pixels);
    // Pixels placed since the last call, in order.
    std::vector<Upload> take_uploads();
    // Runs before the page is emptied: draw whatever still samples it now.
    std::function<void()> before_clear;

    int page_size() const { return page_size_; }
    std::size_t entry_count() const { return entries_.size(); }
    int clears() const { return clears_; }

  private:
    struct Shelf {
        int y = 0, height = 0, x = 0;
    };
    bool place(int size, int& x, int& y);

    int page_size_;
    std::vector<Shelf> shelves_;
    int next_y_ = 0;
    std::unordered_map<std::string, UvRect> entries_;  // by "name@cell"
    std::vector<Upload> uploads_;
    int clears_ = 0;
};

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
