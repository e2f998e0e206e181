#pragma once
// "Now" for everything that counts calendar days or minutes between visits
// (reward cooldowns, daily prizes). Tests and scripted runs (--now) fix it.

#include <chrono>
#include <optional>

namespace sw {

// The system clock, or the time set for tests.
std::chrono::system_clock::time_point now_local();
// nullopt goes back to the system clock.
void set_clock_for_tests(std::optional<std::chrono::system_clock::time_point> t);

}  // namespace sw
