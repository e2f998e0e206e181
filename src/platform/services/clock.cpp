#include "platform/services/clock.hpp"

#include <mutex>

namespace sw {
namespace {

std::mutex g_mutex;
std::optional<std::chrono::system_clock::time_point> g_set;

}  // namespace

std::chrono::system_clock::time_point now_local() {
    {
        std::lock_guard lock(g_mutex);
        if (g_set) return *g_set;
    }
    return std::chrono::system_clock::now();
}

void set_clock_for_tests(std::optional<std::chrono::system_clock::time_point> t) {
    std::lock_guard lock(g_mutex);
    g_set = t;
}

}  // namespace sw
