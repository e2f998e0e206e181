#pragma once
// Registration of the forklift's and the telehandler's behaviours.

namespace sw {
class TypeRegistry;
}

namespace sw::game {
void register_fork_types(TypeRegistry& registry);
}
