#pragma once
// A local date-time text ("YYYY-MM-DD HH:MM:SS") as a clock time, for tests
// that stand the game's clock at a moment.
#include <gtest/gtest.h>

#include <chrono>

#include "platform/services/app_services.hpp"

namespace test_support {

inline std::chrono::system_clock::time_point local_time(const char* text) {
    auto t = sw::parse_datetime_text(text);
    EXPECT_TRUE(t) << text;
    return std::chrono::system_clock::from_time_t(t.value_or(0));
}

}  // namespace test_support
