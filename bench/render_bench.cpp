// Whole window frames (events, the world's frame, 3D drawing, swap, and a
// wait for the GPU to finish) of a scene of 2,000 primitive objects at
// 1280x720: mixed shapes and textures on a ground plane, a camera, a light,
// sky and fog. Needs a display: run it under xvfb-run, or with
// SDL_VIDEODRIVER=offscreen for no X server at all, e.g.
//   SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy sw_bench --benchmark_filter=Render
// Read the counters: median_ms and p99_ms per frame (the benchmark's own
// time is the mean), draw_calls and triangles per frame.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "platform/backend/window.hpp"
#include "platform/core/log.hpp"
#include "platform/core/world.hpp"
#include "platform/render/scene_render.hpp"
#include "window_frames.hpp"

namespace {

constexpr int kObjects = 2000;

void build_scene(sw::World& world, int objects) {
    auto& sky = world.create_object("Sky");
    auto* env = world.create_object("Environment").add_component<sw::Environment>();
    env->sky = sky.add_component<sw::SkyMaterial>();
    env->fog_start = 40;
    env->fog_end = 180;
    world.create_object("Sun").transform().set_local_euler_angles({50, 30, 0});
    world.find_path("/Sun")->add_component<sw::DirectionalLight>();

    auto& cam = world.create_object("Camera");
    cam.set_tag("MainCamera");
    cam.transform().set_local_position({0, 12, -10});
    cam.transform().set_local_euler_angles({18, 0, 0});
    cam.add_component<sw::Camera>()->far_plane = 400;

    auto& ground = world.create_object("Ground");
    ground.transform().set_local_scale({400, 1, 400});
    auto* g = ground.add_component<sw::MeshRenderer>();
    g->shape = sw::MeshShape::plane;
    g->texture = sw::MeshTexture::grass;
    g->texture_scale = 0.2f;

    // A field of objects filling the view: rows widen with distance.
    int columns = 50;
    for (int i = 0; i < objects; ++i) {
        auto& o = world.create_object("Object" + std::to_string(i));
        float row = static_cast<float>(i / columns);
        float z = 6.0f + row * 2.0f;
        float x = (static_cast<float>(i % columns) / (columns - 1) - 0.5f) * (12.0f + z * 1.6f);
        o.transform().set_local_position({x, 0.6f + 0.3f * static_cast<float>(i % 3), z});
        o.transform().set_local_euler_angles({0, static_cast<float>(i * 37 % 360), 0});
        o.transform().set_local_scale({0.8f, 0.6f + 0.2f * static_cast<float>(i % 4), 0.8f});
        auto* m = o.add_component<sw::MeshRenderer>();
        m->shape = static_cast<sw::MeshShape>(i % sw::kMeshShapes);
        m->texture = static_cast<sw::MeshTexture>(i % 3 == 0 ? i / 3 % sw::kMeshTextures : 0);
        m->color = {0.4f + 0.6f * static_cast<float>(i % 5) / 4, 0.7f,
                    0.3f + 0.7f * static_cast<float>(i % 7) / 6, 1};
    }
}

void BM_RenderFrame2000(benchmark::State& state) {
    sw::log::set_quiet(true);
    auto window = bench_support::open_window(state, "Sitework render benchmark");
    if (!window) return;
    {
        sw::World world;
        build_scene(world, kObjects);
        bench_support::attach_warm(*window, world);

        bench_support::time_window_frames(state, *window);
        sw::FrameStats stats = window->stats();
        state.counters["draw_calls"] = stats.draw_calls;
        state.counters["triangles"] = stats.triangles;
        state.counters["objects"] = kObjects;
        state.counters["drawn"] = stats.meshes;
    }
    sw::log::set_quiet(false);
}

BENCHMARK(BM_RenderFrame2000)->Iterations(300)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
