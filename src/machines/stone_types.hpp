#pragma once
// The stone lifter, the loader's arms, hydraulic hinges, the grab, the
// pick-up counter and the mixer's drum.

namespace sw {
class TypeRegistry;
}

namespace sw::game {

void register_stone_types(TypeRegistry& registry);

}  // namespace sw::game
