#pragma once
// Registration of the tower crane's types: crane, hook, controls, cargo and
// the touch path to in-cab controls.

namespace sw {
class TypeRegistry;
}

namespace sw::game {

void register_crane_types(TypeRegistry& registry);

}  // namespace sw::game
