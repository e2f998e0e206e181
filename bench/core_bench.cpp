// Per-frame cost of the engine core: update dispatch per behaviour and resume
// per routine. Each world holds only what is measured, so a frame is that
// work plus the fixed cost of the other (empty) stages, shown by EmptyFrame.
// Read the "per_behaviour" / "per_routine" counters (time per item).

#include <benchmark/benchmark.h>

#include <vector>

#include "platform/core/world.hpp"

namespace {

constexpr double kFrame = 1.0 / 60.0;

struct Ticker : sw::Behaviour {
    SW_COMPONENT(Ticker)
  public:
    int ticks = 0;
    void update() override { ++ticks; }
};

sw::Routine every_frame() {
    for (;;) co_await sw::next_frame();
}

sw::Routine long_wait() {
    for (;;) co_await sw::wait_seconds(1e9);
}

// Starts its routine when first told; overrides no repeating step, so it is
// on no update list.
struct Spinner : sw::Behaviour {
    SW_COMPONENT(Spinner)
  public:
    bool waits = false;
    void start() override { start_routine(waits ? long_wait() : every_frame(), "spin"); }
};

// Time per item, printed with its unit (e.g. "4.1ns").
benchmark::Counter time_per(double items) {
    return benchmark::Counter(
        items, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void warm_up(sw::World& world) {
    // Creation, start, and the first call of every step the behaviours do not
    // override (which takes them off that list).
    for (int i = 0; i < 3; ++i) world.run_frame(kFrame);
}

void EmptyFrame(benchmark::State& state) {
    sw::World world;
    warm_up(world);
    for (auto _ : state) world.run_frame(kFrame);
}
BENCHMARK(EmptyFrame);

void UpdateDispatch(benchmark::State& state) {
    const auto n = static_cast<int>(state.range(0));
    sw::World world;
    for (int i = 0; i < n; ++i) world.create_object("T").add_component<Ticker>();
    warm_up(world);
    if (world.update_count() != static_cast<std::size_t>(n)) state.SkipWithError("update list");
    for (auto _ : state) world.run_frame(kFrame);
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["per_behaviour"] = time_per(n);
}
BENCHMARK(UpdateDispatch)->Arg(1000)->Arg(10000)->Arg(100000);

// The floor: the same virtual calls from a plain loop, no dispatcher.
void UpdateVirtualCallFloor(benchmark::State& state) {
    const auto n = static_cast<int>(state.range(0));
    sw::World world;
    std::vector<sw::Behaviour*> list;
    for (int i = 0; i < n; ++i) list.push_back(world.create_object("T").add_component<Ticker>());
    warm_up(world);
    for (auto _ : state) {
        for (sw::Behaviour* b : list) b->update();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["per_behaviour"] = time_per(n);
}
BENCHMARK(UpdateVirtualCallFloor)->Arg(10000);

void RoutineResume(benchmark::State& state) {
    const auto n = static_cast<int>(state.range(0));
    sw::World world;
    for (int i = 0; i < n; ++i) world.create_object("S").add_component<Spinner>();
    warm_up(world);
    if (world.update_count() != 0) state.SkipWithError("update list");
    for (auto _ : state) world.run_frame(kFrame);
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["per_routine"] = time_per(n);
}
BENCHMARK(RoutineResume)->Arg(1000)->Arg(10000)->Arg(100000);

// Routines whose wait is not over: the cost of looking at them each frame.
void RoutineWaitCheck(benchmark::State& state) {
    const auto n = static_cast<int>(state.range(0));
    sw::World world;
    for (int i = 0; i < n; ++i) world.create_object("S").add_component<Spinner>()->waits = true;
    warm_up(world);
    for (auto _ : state) world.run_frame(kFrame);
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["per_routine"] = time_per(n);
}
BENCHMARK(RoutineWaitCheck)->Arg(10000);

}  // namespace
