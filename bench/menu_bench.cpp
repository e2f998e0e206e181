// Whole window frames of the shipped main menu at 1280x720, under xvfb-run
// or SDL_VIDEODRIVER=offscreen as render_bench.cpp is:
//   MenuFrameDrawn: drawn every frame (its full-screen backdrop, panels,
//     icons and text; the 3D pass is skipped under the opaque backdrop).
//   MenuFrameIdle: the menu as it stands, nothing changing: frames that are
//     neither drawn nor presented, what an idle menu costs a frame.
// Read median_ms and drawn (frames drawn per frame run).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "app/game_types.hpp"
#include "platform/backend/sdl_audio.hpp"
#include "platform/backend/window.hpp"
#include "platform/core/log.hpp"
#include "platform/core/world.hpp"
#include "platform/data/registry.hpp"
#include "platform/data/scene_loader.hpp"
#include "platform/store/settings_store.hpp"
#include "window_frames.hpp"

namespace {

namespace fs = std::filesystem;

void menu_frames(benchmark::State& state, bool draw_every_frame) {
    static const bool types = (sw::app::register_all_types(sw::types()), true);
    (void)types;
    sw::log::set_quiet(true);
    sw::install_settings(sw::SettingsStore::open_in_memory());
    auto window = bench_support::open_window(state, "Sitework menu benchmark");
    if (!window) return;
    sw::sdl_audio::register_generated_clips();
    {
        sw::World world;
        fs::path assets = bench_support::find_assets();
        auto r = sw::load_scene_file("scenes/main_menu.json", {assets, &world});
        if (r.error) {
            state.SkipWithError(r.error->message().c_str());
            return;
        }
        for (auto& root : r.roots) world.add_root(std::move(root));
        window->attach(world);
        window->set_pacing(false);
        window->set_draw_every_frame(draw_every_frame);
        for (int i = 0; i < 30; ++i) window->frame(1.0 / 60.0);  // laid out, text cached
        window->wait_for_gpu();
        const long drawn_before = window->stats().drawn;

        const std::size_t frames = bench_support::time_window_frames(state, *window);
        state.counters["drawn"] = static_cast<double>(window->stats().drawn - drawn_before) /
                                  static_cast<double>(std::max<std::size_t>(frames, 1));
    }
    sw::log::set_quiet(false);
}

void BM_MenuFrameDrawn(benchmark::State& state) {
    menu_frames(state, true);
}
void BM_MenuFrameIdle(benchmark::State& state) {
    menu_frames(state, false);
}

BENCHMARK(BM_MenuFrameDrawn)->Iterations(300)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MenuFrameIdle)->Iterations(300)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
