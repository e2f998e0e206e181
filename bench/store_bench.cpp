#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/core/log.hpp"
#include "platform/store/settings_store.hpp"

namespace {

namespace fs = std::filesystem;

// Declared before the store in each benchmark, so it is destroyed after it and the folder outlives
// the open store.
struct TempDir {
    fs::path path;
    TempDir() {
        std::random_device rd;
        path = fs::temp_directory_path() /
               ("sw-store-bench-" + std::to_string(getpid()) + "-" + std::to_string(rd()));
        fs::create_directories(path);
    }
    ~TempDir() {
        // With an error code remove_all reports failure instead of throwing, which in a destructor
        // would end the program.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

constexpr int kWritesPerIteration = 5000;
constexpr int kKeys = 200;  // progress keys written over and over, as the game does

std::vector<std::string> make_keys() {
    std::vector<std::string> keys;
    for (int i = 0; i < kKeys; ++i) keys.push_back("progress.level" + std::to_string(i) + ".best");
    return keys;
}

// Sorts the caller's samples in place and needs at least one of them. With 200 samples the median
// is us[100] and the 99th percentile us[198], the second largest.
void set_percentiles(benchmark::State& state, std::vector<double>& us) {
    std::sort(us.begin(), us.end());
    state.counters["median_us"] = us[us.size() / 2];
    state.counters["p99_us"] = us[us.size() * 99 / 100];
    state.counters["max_us"] = us.back();
}

// One write through to the file: what a caller of set_int waits for.
void BM_StoreSetInt(benchmark::State& state) {
    sw::log::set_quiet(true);
    TempDir dir;
    auto store = sw::SettingsStore::open(dir.path);
    const auto keys = make_keys();
    std::vector<double> us;
    int n = 0;
    for (auto _ : state) {
        // n runs on across iterations, so a key gets a new value each time it comes round; 5000
        // writes are 25 rounds of the 200 keys.
        for (int i = 0; i < kWritesPerIteration; ++i, ++n) {
            const std::string& key = keys[static_cast<std::size_t>(n % kKeys)];
            auto start = std::chrono::steady_clock::now();
            store->set_int(key, n);
            auto end = std::chrono::steady_clock::now();
            us.push_back(std::chrono::duration<double, std::micro>(end - start).count());
        }
    }
    set_percentiles(state, us);
    state.SetItemsProcessed(static_cast<int64_t>(us.size()));
}
BENCHMARK(BM_StoreSetInt)->Unit(benchmark::kMillisecond);

// What a launch pays for its progress: the checks of the folder's entries,
// the folder lock, the integrity check and loading every key; with arg 1
// another copy holds the folder and the store is read beside it.
void BM_StoreOpen(benchmark::State& state) {
    sw::log::set_quiet(true);
    TempDir dir;
    {
        auto seed = sw::SettingsStore::open(dir.path);
        sw::SettingsStore::Batch all(*seed);
        for (const auto& key : make_keys()) seed->set_int(key, 1);
    }
    std::unique_ptr<sw::SettingsStore> holder;
    if (state.range(0) == 1) holder = sw::SettingsStore::open(dir.path);
    for (auto _ : state) {
        auto store = sw::SettingsStore::open(dir.path);
        benchmark::DoNotOptimize(store->get_int("progress.level0.best"));
    }
}
BENCHMARK(BM_StoreOpen)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// flush() after a handful of writes: the price of power-loss safety.
void BM_StoreFlush(benchmark::State& state) {
    sw::log::set_quiet(true);
    TempDir dir;
    auto store = sw::SettingsStore::open(dir.path);
    const auto keys = make_keys();
    std::vector<double> us;
    int n = 0;
    for (auto _ : state) {
        for (int i = 0; i < 10; ++i, ++n)
            store->set_int(keys[static_cast<std::size_t>(n % kKeys)], n);
        auto start = std::chrono::steady_clock::now();
        store->flush();
        auto end = std::chrono::steady_clock::now();
        us.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    }
    set_percentiles(state, us);
}
BENCHMARK(BM_StoreFlush)->Unit(benchmark::kMicrosecond)->Iterations(200);

// Reads come from memory; for contrast with the write.
void BM_StoreGetInt(benchmark::State& state) {
    sw::log::set_quiet(true);
    TempDir dir;
    auto store = sw::SettingsStore::open(dir.path);
    const auto keys = make_keys();
    // Filled first so that the timed reads find a stored value for each key.
    for (int i = 0; i < kKeys; ++i) store->set_int(keys[static_cast<std::size_t>(i)], i);
    int n = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(store->get_int(keys[static_cast<std::size_t>(n % kKeys)]));
        ++n;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StoreGetInt);

}  // namespace
