#pragma once
// The UI model: screen and safe area, canvases, widgets and the event
// system. It holds state only; the window backend draws it.

#include "platform/data/registry.hpp"
#include "platform/ui/canvas.hpp"
#include "platform/ui/event_system.hpp"
#include "platform/ui/rect_transform.hpp"
#include "platform/ui/screen.hpp"
#include "platform/ui/widgets.hpp"

namespace sw {

// Canvas, RectTransform, Text, Image, Button, ListView, Tween.
void register_ui_types(TypeRegistry& registry);

}  // namespace sw
