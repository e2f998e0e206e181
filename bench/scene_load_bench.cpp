// Time to load a generated 5,000-object scene file.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/game_types.hpp"
#include "platform/core/log.hpp"
#include "platform/data/registry.hpp"
#include "platform/data/scene_loader.hpp"

namespace {

// Returns the folder above "scenes", since the loader is given that folder and a relative path.
// Groups hold ten objects, so 5000 makes 500 groups plus UI and Label, 5002 in all; a remainder
// below ten is dropped.
std::filesystem::path write_scene(int objects) {
    auto dir = std::filesystem::temp_directory_path() / "sw-bench-scene";
    std::filesystem::create_directories(dir / "scenes");
    std::ofstream out(dir / "scenes" / "big.json");
    // UI is written first, so every group after it can start with a comma.
    out << R"({"objects": [{"name": "UI", "components": [{"type": "Canvas"}], "children": [)"
        << R"({"name": "Label", "components": [{"type": "Text", "text": "0"}]}]})";
    // Groups of ten: a parent with a spinner and nine children, some wired.
    for (int i = 0; i < objects / 10; ++i) {
        // Group 123 gets position (23, 0, 2), a turn of 123 and speed 33.
        out << R"(,{"name": "G)" << i << R"(", "transform": {"position": [)" << i % 50 << ", 0, "
            << i / 50 << R"(], "euler": [0, )" << i % 360 << R"(, 0]},)"
            << R"("components": [{"type": "DemoSpinner", "speed": )" << i % 90 << "}],"
            << R"("children": [)";
        for (int c = 0; c < 9; ++c) {
            out << (c ? "," : "") << R"({"name": "C)" << c << R"(", "tag": "Part")";
            if (c == 0)
                out << R"(, "components": [{"type": "DemoCounter", "label": "/UI/Label#Text", "panel": ".."}])";
            out << "}";
        }
        out << "]}";
    }
    out << "]}";
    return dir;
}

void BM_LoadScene5000(benchmark::State& state) {
    sw::log::set_quiet(true);
    // The library may call this function several times while it settles the iteration count; the
    // static registers the types once.
    static bool once = [] {
        sw::app::register_all_types(sw::types());
        return true;
    }();
    (void)once;
    auto dir = write_scene(5000);
    std::size_t objects = 0;
    // The result is destroyed inside the loop, so teardown is timed along with loading.
    for (auto _ : state) {
        auto r = sw::load_scene_file("scenes/big.json", {dir, nullptr});
        if (r.error) state.SkipWithError(r.error->message().c_str());
        // Top-level objects only: 500 groups and UI give 501.
        objects = r.roots.size();
        benchmark::DoNotOptimize(r);
    }
    state.counters["roots"] = static_cast<double>(objects);
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_LoadScene5000)->Unit(benchmark::kMillisecond);

}  // namespace
