// The largest demolition level of the shipped gameplay scene (destructable
// level 9: an office block of walls, a chimney and a pile, over 300 dynamic
// blocks) with the loader driven into it at full throttle. Every block is
// nudged before the physics could put it to sleep, so the numbers are for all
// of them awake, those the loader hits tumbling.
//   DemolitionStep: one physics step (a frame of 1/50 s with the level's
//     behaviours); read ms_per_step, physics_ms (the physics hook alone),
//     blocks and moving (blocks whose pose changed in the last step).
//   DemolitionFrame: whole window frames at 1280x720, under xvfb-run as
//     render_bench.cpp is; read median_ms and p99_ms, physics_ms (the physics
//     hook's share of a frame), drawn (meshes), draw_calls and moving.

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "app/game_types.hpp"
#include "frontend/ModeSelection.hpp"
#include "gameplay_level.hpp"
#include "levelplay/GameplayScript_Handler.hpp"
#include "platform/backend/sdl_audio.hpp"
#include "platform/backend/window.hpp"
#include "platform/core/log.hpp"
#include "platform/core/world.hpp"
#include "platform/data/scene_loader.hpp"
#include "platform/physics/physics.hpp"
#include "platform/physics/vehicle_controller.hpp"
#include "platform/services/app_services.hpp"
#include "platform/store/settings_store.hpp"
#include "platform/ui/widgets.hpp"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kStep = 1.0 / 50.0;
constexpr int kLevel = 9;
constexpr const char* kSite = "/Levels/Destructable/DestructableLevel9/Site";

class DemolitionRun {
  public:
    // Empty on success, else why not.
    std::string start() {
        if (std::string error = bench_support::start_level(world, "destructable", kLevel, 9);
            !error.empty())
            return error;
        sw::SceneObject* site = world.find_path(kSite);
        if (!site || !site->active_in_hierarchy()) return std::string(kSite) + " is not there";
        collect(*site);
        if (blocks.bodies.size() < 300)
            return "fewer than 300 blocks: " + std::to_string(blocks.bodies.size());
        sw::VehicleController* loader = sw::VehicleController::current();
        if (!loader) return "no loader is driven";
        loader->set_throttle(1);

        sw::physics_world(world);  // makes the hook
        world.physics_hook = [inner = world.physics_hook, this](double dt) {
            auto from = Clock::now();
            inner(dt);
            physics_seconds += std::chrono::duration<double>(Clock::now() - from).count();
        };
        for (int i = 0; i < 50 * 2; ++i) step(kStep);  // at the front wall
        return {};
    }

    void step(double dt) {
        blocks.before_frame(dt);
        world.run_frame(dt);
    }

    sw::World world;
    bench_support::KeptAwake blocks;
    double physics_seconds = 0;

  private:
    // Every object tagged "Red" under the site (the level's blocks).
    void collect(sw::SceneObject& o) {
        if (o.compare_tag("Red") && o.get_component<sw::Rigidbody>()) blocks.bodies.push_back(&o);
        for (auto& child : o.children()) collect(*child);
    }
};

void DemolitionStep(benchmark::State& state) {
    DemolitionRun run;
    if (std::string error = run.start(); !error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    run.physics_seconds = 0;
    double seconds = 0;
    for (auto _ : state) {
        auto from = Clock::now();
        run.step(kStep);
        seconds += std::chrono::duration<double>(Clock::now() - from).count();
    }
    auto steps = static_cast<double>(state.iterations());
    state.counters["ms_per_step"] = seconds * 1000.0 / steps;
    state.counters["physics_ms"] = run.physics_seconds * 1000.0 / steps;
    state.counters["blocks"] = static_cast<double>(run.blocks.bodies.size());
    state.counters["moving"] = run.blocks.moved();
    sw::log::set_quiet(false);
}
BENCHMARK(DemolitionStep)->Iterations(300)->Unit(benchmark::kMillisecond);

void DemolitionFrame(benchmark::State& state) {
    sw::log::set_quiet(true);
    auto window = bench_support::open_window(state, "Sitework demolition level benchmark");
    if (!window) return;
    std::string error;
    {
        DemolitionRun run;
        if (error = run.start(); !error.empty()) {
            state.SkipWithError(error.c_str());
            return;
        }
        bench_support::attach_warm(*window, run.world);

        run.physics_seconds = 0;
        const std::size_t frames = bench_support::time_window_frames(
            state, *window, [&] { run.blocks.before_frame(1.0 / 60.0); });
        state.counters["physics_ms"] = run.physics_seconds * 1000.0 / static_cast<double>(frames);
        state.counters["blocks"] = static_cast<double>(run.blocks.bodies.size());
        state.counters["moving"] = run.blocks.moved();
        state.counters["drawn"] = window->stats().meshes;
        state.counters["draw_calls"] = window->stats().draw_calls;
    }
    sw::log::set_quiet(false);
}
BENCHMARK(DemolitionFrame)->Iterations(300)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
