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

namespace {

namespace fs = std::filesystem;

fs::path find_assets() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    for (fs::path dir = exe.parent_path(); !dir.empty() && dir != dir.root_path();
         dir = dir.parent_path())
        if (fs::exists(dir / "assets" / "scenes" / "scenes.json")) return dir / "assets";
    return {};
}

double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    auto k = static_cast<std::size_t>(std::ceil(p * static_cast<double>(v.size())));
    return v[std::clamp<std::size_t>(k, 1, v.size()) - 1];
}

void menu_frames(benchmark::State& state, bool draw_every_frame) {
    static const bool types = (sw::app::register_all_types(sw::types()), true);
    (void)types;
    sw::log::set_quiet(true);
    sw::install_settings(sw::SettingsStore::open_in_memory());
    std::string error;
    sw::WindowSettings settings;
    settings.title = "Sitework menu benchmark";
    auto window = sw::Window::open(settings, error);
    if (!window) {
        state.SkipWithError(("no window: " + error).c_str());
        return;
    }
    sw::sdl_audio::register_generated_clips();
    {
        sw::World world;
        fs::path assets = find_assets();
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

        std::vector<double> ms;
        for (auto _ : state) {
            auto start = std::chrono::steady_clock::now();
            window->frame(1.0 / 60.0);
            window->wait_for_gpu();
            double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            state.SetIterationTime(seconds);
            ms.push_back(seconds * 1000.0);
        }
        state.counters["median_ms"] = percentile(ms, 0.5);
        state.counters["p99_ms"] = percentile(ms, 0.99);
        state.counters["drawn"] = static_cast<double>(window->stats().drawn - drawn_before) /
                                  static_cast<double>(std::max<std::size_t>(ms.size(), 1));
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
