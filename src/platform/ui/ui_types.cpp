/*
 * Registers the seven UI component types with the given registry; a new type needs its own line
 * here.
 */
#include "platform/ui/tween.hpp"
#include "platform/ui/ui.hpp"

namespace sw {

void register_ui_types(TypeRegistry& registry) {
    registry.add<Canvas>();
    registry.add<RectTransform>();
    registry.add<Text>();
    registry.add<Image>();
    registry.add<Button>();
    registry.add<ListView>();
    registry.add<Tween>();
}

}  // namespace sw
