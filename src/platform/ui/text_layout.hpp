#pragma once
// Laying text out in a box: where lines break and what size the text is set
// at. Pure functions over a width measure, so they are tested without fonts
// or GL; the text atlas feeds them its font's measures.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace sw {

// A Text widget whose text did not fit its box in the last drawn frame.
struct CutText {
    std::string path;  // of its object
    std::string text;
};

namespace text_layout {

// Pixel width of a run of text at the size being tried.
using Measure = std::function<int(std::string_view)>;

struct Broken {
    std::vector<std::string> lines;
    bool split_word = false;  // a word wider than the box was split between characters
};

// The lines of `text` for a box max_width pixels wide. Breaks at every '\n';
// with `wrap`, also at the last space before a line would be too wide (the
// spaces at a break go). A word wider than the box on its own is split
// between characters. Tabs count as spaces, other control characters go.
// Empty text is one empty line. Without `wrap` lines may be wider than the
// box.
Broken break_lines(std::string_view text, int max_width, const Measure& width, bool wrap = true);

// Font measures at a pixel size.
struct Metrics {
    std::function<int(int size, std::string_view)> width;
    std::function<int(int size)> height;  // of one rendered line
    std::function<int(int size)> skip;    // baseline to baseline
};

struct Box {
    int pixel_size = 0;  // the size the text asks for
    int min_size = 0;    // the floor it may shrink to
    int width = 0, height = 0;
    bool wrap = true;
};

struct Line {
    std::string text;
    int width = 0;
};

struct Layout {
    int pixel_size = 0;
    std::vector<Line> lines;
    bool cut = false;  // something of the text is not shown
};

// The text set in the box: at its own size when it fits, else at the
// largest size down to the floor where it fits whole words (then split
// words); only at the floor is it cut, lines that do not fit dropped and
// the last shown ending in an ellipsis. A single line always fits the
// box's height.
Layout lay_out(std::string_view text, const Box& box, const Metrics& metrics);

// Pixels below which text is not shrunk to fit (smaller text is left as set).
inline constexpr int kReadablePx = 14;
// How far text shrinks to fit unless it says otherwise, as a share of its size.
inline constexpr float kDefaultMinScale = 0.7f;

// The smallest size a text of pixel_size may shrink to: min_scale of it
// (0.1 to 1; anything else, kDefaultMinScale), and never below kReadablePx.
int shrink_floor(int pixel_size, float min_scale);

// The longest start of `line` (the whole of it included) that fits
// max_width with an ellipsis after it; empty when not even the ellipsis fits.
Line cut_line(std::string_view line, int max_width, const Measure& width);

}  // namespace text_layout
}  // namespace sw
