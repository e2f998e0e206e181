#pragma once
// Checks a laid-out UI as a player meets it: no two buttons a finger can
// reach overlap, nothing the player reads or taps lies outside the safe area
// or under the banner, and texts and tap targets are big enough to use. It
// reads the widgets' laid-out rects only, so it works headless as well.
//
// What counts:
// - A button counts while it is enabled, interactable and a tap reaches it
//   (its centre or a point halfway to a corner hits it: a button wholly
//   under a popup's backdrop does not count, one half covered does).
// - A button inside another (a badge on a card) is meant to sit there: pairs
//   of a button and one of its ancestors are not compared.
// - A button that covers the whole content area is a backdrop (tap outside
//   to close): neither compared nor held to the area.
// - Inside a scroll view only the part its viewport shows counts for where
//   it lies; an item scrolled out of it is not there. Its size is its own,
//   however much of it shows.
// - Texts count while enabled, visible (alpha above 0) and not blank.

#include <string>
#include <vector>

#include "platform/ui/screen.hpp"

namespace sw {

class World;

struct LayoutRules {
    PixelRect area;             // where buttons and texts must lie
    float min_text_px = 0;      // smallest font height
    float min_target_px = 0;    // smallest side of a tap target
    float tolerance_px = 1.0f;  // rounding: shared edges and a pixel over are fine
};

// The rules on the current screen: the safe area less the banner's strip
// when the banner shows or a shown canvas reserves its place; text at least
// 14 px and targets at least 48 px at 800x480, scaled with the screen.
LayoutRules layout_rules(const World& world);

enum class LayoutCheck { fits, sizes };

// One sentence per problem, naming the widgets by path, in draw order;
// empty when the layout passes. `fits`: overlaps and widgets outside the
// area; `sizes`: texts and targets below the minimums.
std::vector<std::string> layout_problems(const World& world, const LayoutRules& rules,
                                         LayoutCheck check);

}  // namespace sw
