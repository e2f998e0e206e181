// Two house levels of the shipped gameplay scene, the tower crane's (3) and
// the forklift's (4), each with 200 extra loads beside the machine: boxes of
// 50 to 400 kg in stacks and a loose pile. Every load is nudged before the
// physics could put it to sleep, so the numbers are for 200 awake bodies.
//   MachineLevelStep: one physics step (a frame of 1/50 s with the level's
//     behaviours); read ms_per_step, physics_ms (the physics hook alone),
//     physics_steps (1 a frame) and moving (loads whose pose changed in the
//     last step: an awake load at rest may hold still for a step).
//   MachineLevelFrame: whole window frames at 1280x720, under xvfb-run as
//     render_bench.cpp is; read median_ms and p99_ms, and physics_ms (the
//     physics hook's share of a frame) for where the time goes.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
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
#include "platform/render/scene_render.hpp"
#include "platform/services/app_services.hpp"
#include "platform/store/settings_store.hpp"
#include "platform/ui/widgets.hpp"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kStep = 1.0 / 50.0;
constexpr int kLoads = 200;

struct Level {
    const char* mode;
    int number;
    const char* machine;
    // Where the loads go, in view of the level's camera and clear of its
    // cargo: stacks on one side of `at` along `across`, the pile on the other.
    glm::vec3 at, across;
};
// Under the jib, which the cab looks along.
const Level kCrane{"house", 3, "/Levels/House/HouseLevel3/Crane", {-40, 0, 30}, {0, 0, 1}};
// Either side of the forklift, outside the cones of its lane.
const Level kForklift{"house", 4, "/Levels/House/HouseLevel4/Machine", {29, 0, -20}, {1, 0, 0}};

// The level as a player starts it, its objective closed, with the loads;
// the time spent in the physics hook adds up in `physics_seconds`.
class LevelRun {
  public:
    // Empty on success, else why not.
    std::string start(const Level& level, int loads = kLoads) {
        // Loading screen, then the objective closed.
        if (std::string error = bench_support::start_level(world, level.mode, level.number, 4);
            !error.empty())
            return error;
        sw::SceneObject* machine = world.find_path(level.machine);
        if (!machine || !machine->active_in_hierarchy())
            return std::string(level.machine) + " is not there";
        add_loads(level.at, level.across, loads);

        sw::physics_world(world);  // makes the hook
        world.physics_hook = [inner = world.physics_hook, this](double dt) {
            auto from = Clock::now();
            inner(dt);
            physics_seconds += std::chrono::duration<double>(Clock::now() - from).count();
            ++physics_steps;
        };
        for (int i = 0; i < 50 * 2; ++i) step(kStep);  // fallen and colliding
        return {};
    }

    // One frame of the world's own.
    void step(double dt) {
        loads.before_frame(dt);
        world.run_frame(dt);
    }

    sw::World world;
    double physics_seconds = 0;
    long physics_steps = 0;
    bench_support::KeptAwake loads;

  private:
    // Twenty stacks of five on one side, a hundred dropped in a heap on the other.
    void add_loads(glm::vec3 at, glm::vec3 across, int count) {
        const glm::vec3 along = glm::cross(glm::vec3(0, 1, 0), across);
        for (int i = 0; i < count; ++i) {
            auto& o = world.create_object("Load" + std::to_string(i));
            float size = 0.6f + 0.1f * static_cast<float>(i % 4);
            glm::vec3 p;
            if (i < 100) {
                int stack = i / 5, level = i % 5;
                p = at + across * (7.0f + 1.4f * static_cast<float>(stack % 5)) +
                    along * (-3.0f + 1.4f * static_cast<float>(stack / 5));
                p.y = 0.5f + 1.05f * static_cast<float>(level);
            } else {
                int k = i - 100;
                p = at + across * (-9.0f + 1.0f * static_cast<float>(k % 4)) +
                    along * (-2.0f + 1.0f * static_cast<float>(k / 4 % 4));
                p.y = 1.0f + 1.1f * static_cast<float>(k / 16);
                o.transform().set_local_euler_angles(
                    {static_cast<float>(k * 23 % 40), static_cast<float>(k * 37 % 360), 0});
            }
            o.transform().set_local_position(p);
            o.transform().set_local_scale(glm::vec3(size));
            auto* m = sw::add_registered<sw::MeshRenderer>(o);
            m->texture = sw::MeshTexture::checker;
            m->color = {0.8f, 0.5f + 0.1f * static_cast<float>(i % 4), 0.2f, 1};
            sw::add_registered<sw::BoxCollider>(o);
            sw::add_registered<sw::Rigidbody>(o)->mass =
                50.0f + 350.0f * static_cast<float>(i % 8) / 7;
            loads.bodies.push_back(&o);
        }
    }
};

void MachineLevelStep(benchmark::State& state, const Level& level) {
    LevelRun run;
    if (std::string error = run.start(level); !error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    run.physics_seconds = 0;
    run.physics_steps = 0;
    double seconds = 0;
    for (auto _ : state) {
        auto from = Clock::now();
        run.step(kStep);
        seconds += std::chrono::duration<double>(Clock::now() - from).count();
    }
    auto steps = static_cast<double>(state.iterations());
    state.counters["ms_per_step"] = seconds * 1000.0 / steps;
    state.counters["physics_ms"] = run.physics_seconds * 1000.0 / steps;
    state.counters["physics_steps"] = static_cast<double>(run.physics_steps) / steps;
    state.counters["moving"] = run.loads.moved();
    sw::log::set_quiet(false);
}
BENCHMARK_CAPTURE(MachineLevelStep, crane, kCrane)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(MachineLevelStep, forklift, kForklift)->Unit(benchmark::kMillisecond);

void LevelFrame(benchmark::State& state, const Level& level, int loads) {
    sw::log::set_quiet(true);
    auto window = bench_support::open_window(state, "Sitework machine level benchmark");
    if (!window) return;
    std::string error;
    {
        LevelRun run;
        if (error = run.start(level, loads); !error.empty()) {
            state.SkipWithError(error.c_str());
            return;
        }
        bench_support::attach_warm(*window, run.world);

        run.physics_seconds = 0;
        const std::size_t frames = bench_support::time_window_frames(
            state, *window, [&] { run.loads.before_frame(1.0 / 60.0); });
        state.counters["physics_ms"] = run.physics_seconds * 1000.0 / static_cast<double>(frames);
        state.counters["moving"] = run.loads.moved();
        state.counters["drawn"] = window->stats().meshes;
        state.counters["triangles"] = window->stats().triangles;
        state.counters["draw_calls"] = window->stats().draw_calls;
    }
    sw::log::set_quiet(false);
}
void MachineLevelFrame(benchmark::State& state, const Level& level) {
    LevelFrame(state, level, kLoads);
}
BENCHMARK_CAPTURE(MachineLevelFrame, crane, kCrane)
    ->Iterations(300)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(MachineLevelFrame, forklift, kForklift)
    ->Iterations(300)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
