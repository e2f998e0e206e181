#pragma once
// The stone lifter, the loader's arms, hydraulic hinges, the grab and the
// pick-up counter.

namespace sw {
class TypeRegistry;
}

namespace sw::game {

void register_stone_types(TypeRegistry& registry);

}  // namespace sw::game
