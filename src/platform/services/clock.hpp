#pragma once
// The game's wall clock: local "now" for rewards that wait real time. Tests
// and scripted runs (--now) set it to a fixed moment.

#include <chrono>
#include <optional>

namespace sw {

// The set moment while one is set, else the system clock.
std::chrono::system_clock::time_point now_local();
// nullopt goes back to the system clock.
void set_clock_for_tests(std::optional<std::chrono::system_clock::time_point> t);

}  // namespace sw
