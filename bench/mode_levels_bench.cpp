// The heaviest level of each mode (the one with the most objects in the
// gameplay scene's list for that mode), as a player starts it: loading
// screen and intro over, objective closed, the machine at the start.
//   ModeLevelFrame: whole window frames at 1280x720, under xvfb-run as
//     render_bench.cpp is; read median_ms and p99_ms, level (its number,
//     from 0), objects (in the level), drawn (meshes a frame), triangles
//     and draw_calls.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "app/game_types.hpp"
#include "gameplay_level.hpp"
#include "levelplay/GameplayScript_Handler.hpp"
#include "platform/backend/sdl_audio.hpp"
#include "platform/backend/window.hpp"
#include "platform/core/log.hpp"
#include "platform/core/world.hpp"
#include "platform/data/scene_loader.hpp"
#include "platform/services/app_services.hpp"
#include "platform/store/settings_store.hpp"
#include "platform/ui/widgets.hpp"

namespace {

constexpr double kStep = 1.0 / 50.0;

std::size_t count_objects(const sw::SceneObject& o) {
    std::size_t n = 1;
    for (auto& child : o.children()) n += count_objects(*child);
    return n;
}

const std::vector<sw::Ref<sw::SceneObject>>& mode_levels(const sw::game::GameplayScript_Handler& gs,
                                                         std::string_view mode) {
    if (mode == "parking") return gs.Levels;
    if (mode == "road") return gs.RoadLevels;
    if (mode == "house") return gs.HouseLevels;
    return gs.Destructable;
}

struct Heaviest {
    int level = -1;
    std::size_t objects = 0;
};

Heaviest find_heaviest(std::string_view mode, std::string& error) {
    sw::World world;
    Heaviest h;
    if (error = bench_support::load_gameplay(world); !error.empty()) return h;
    const auto& levels = mode_levels(*world.find<sw::game::GameplayScript_Handler>(), mode);
    for (std::size_t i = 0; i < levels.size(); ++i) {
        if (!levels[i]) continue;
        std::size_t n = count_objects(*levels[i]);
        if (n > h.objects) h = {static_cast<int>(i), n};
    }
    if (h.level < 0) error = std::string("no levels for ") + std::string(mode);
    return h;
}

void ModeLevelFrame(benchmark::State& state, const char* mode) {
    bench_support::prepare_game();
    std::string error;
    const Heaviest heaviest = find_heaviest(mode, error);
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }

    auto window = bench_support::open_window(state, "Sitework mode level benchmark");
    if (!window) return;
    {
        sw::World world;
        // Loading screen and any cutscene, then a second with the objective closed.
        if (error = bench_support::start_level(world, mode, heaviest.level, 12); !error.empty()) {
            state.SkipWithError(error.c_str());
            return;
        }
        for (int i = 0; i < 50; ++i) world.run_frame(kStep);

        bench_support::attach_warm(*window, world);
        bench_support::time_window_frames(state, *window);
        state.counters["level"] = heaviest.level;
        state.counters["objects"] = static_cast<double>(heaviest.objects);
        state.counters["drawn"] = window->stats().meshes;
        state.counters["triangles"] = window->stats().triangles;
        state.counters["draw_calls"] = window->stats().draw_calls;
    }
    sw::log::set_quiet(false);
}
BENCHMARK_CAPTURE(ModeLevelFrame, parking, "parking")
    ->Iterations(300)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ModeLevelFrame, road, "road")
    ->Iterations(300)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ModeLevelFrame, house, "house")
    ->Iterations(300)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ModeLevelFrame, destructable, "destructable")
    ->Iterations(300)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
