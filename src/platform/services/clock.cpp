/*
 * Hands out the current time: a fixed time point while one is set, otherwise the system clock's.
 */
#include "platform/services/clock.hpp"

namespace sw {

namespace {
std::optional<std::chrono::system_clock::time_point> g_fixed;
}

std::chrono::system_clock::time_point now_local() {
    return g_fixed ? *g_fixed : std::chrono::system_clock::now();
}

void set_clock_for_tests(std::optional<std::chrono::system_clock::time_point> t) {
    g_fixed = t;
}

}  // namespace sw
