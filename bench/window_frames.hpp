#pragma once
// What the benchmarks of whole window frames share: finding the shipped
// assets and timing frames into median and p99 counters.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/backend/window.hpp"
#include "platform/core/frame_times.hpp"
#include "platform/core/world.hpp"
#include "platform/services/data_folders.hpp"

namespace bench_support {

// The assets folder above the program, as the game finds it.
inline std::filesystem::path find_assets() {
    return sw::find_data_folder("assets", "scenes/scenes.json").value_or(std::filesystem::path());
}

// A window for a benchmark at its default size, or null with `state`
// skipped saying why.
inline std::unique_ptr<sw::Window> open_window(benchmark::State& state, const char* title) {
    std::string error;
    sw::WindowSettings settings;
    settings.title = title;
    auto window = sw::Window::open(settings, error);
    if (!window) state.SkipWithError(("no window: " + error).c_str());
    return window;
}

// `world` in `window`, unpaced and drawn every frame (or only when it
// changed), its shaders and buffers warm.
inline void attach_warm(sw::Window& window, sw::World& world, bool draw_every_frame = true) {
    window.attach(world);
    window.set_pacing(false);
    window.set_draw_every_frame(draw_every_frame);
    for (int i = 0; i < 10; ++i) window.frame(1.0 / 60.0);
    window.wait_for_gpu();
}

// One window frame of 1/60 s per iteration, `before` run inside the timing
// first; sets each iteration's time and the median_ms and p99_ms counters.
// Returns how many frames were timed.
template <class Before>
std::size_t time_window_frames(benchmark::State& state, sw::Window& window, Before&& before) {
    std::vector<float> ms;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        before();
        window.frame(1.0 / 60.0);
        window.wait_for_gpu();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        ms.push_back(static_cast<float>(seconds * 1000.0));
    }
    state.counters["median_ms"] = sw::percentile(ms, 0.5);
    state.counters["p99_ms"] = sw::percentile(ms, 0.99);
    return ms.size();
}

inline std::size_t time_window_frames(benchmark::State& state, sw::Window& window) {
    return time_window_frames(state, window, [] {});
}

}  // namespace bench_support
