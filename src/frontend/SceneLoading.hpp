#pragma once
// The loading routine the menu screens share: a loading panel with a
// percentage and a fill bar while the next scene loads in the background.

#include <string>

#include "platform/core/routine.hpp"
#include "platform/core/scene_object.hpp"
#include "platform/ui/widgets.hpp"

namespace sw::game {

// "90%" for 0.9, "0%" for 0.004: the fraction times 100 in single precision,
// truncated toward zero.
std::string loading_percentage_text(float progress);

// Shows `panel`, starts a background load of `scene` and, every frame until
// it is done, writes the percentage to `text` and the fraction to `bar` (which
// may be unset). Ends without a last update once the load is done. The
// references are copied into the routine, which never points into its caller.
sw::Routine load_scene_with_panel(int scene, Ref<SceneObject> panel, Ref<Image> bar,
                                  Ref<Text> text);

}  // namespace sw::game
