#pragma once
// Every engine and game type in the registry, once per test process: a
// second registration would replace the type descriptions live objects use.

#include "app/game_types.hpp"
#include "platform/data/registry.hpp"

namespace test_support {

inline void register_types_once() {
    static const bool done = (sw::app::register_all_types(sw::types()), true);
    (void)done;
}

}  // namespace test_support
