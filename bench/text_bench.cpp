// Laying text out with the real font: what a frame of the typed policy costs
// (its text grows by a character a frame, so no frame finds it remembered),
// and a text too long for its box, which searches sizes down to its floor.

#include <benchmark/benchmark.h>

#include <string>

#include "platform/backend/text_atlas.hpp"
#include "platform/core/log.hpp"

namespace {

const std::string kPolicy =
    "Sitework is a game made to be played offline. The game itself sends nothing over the "
    "network: your progress, coins, unlocked machines and settings stay on this device and are "
    "removed when you uninstall the game.\nWe do not ask for your name, e-mail, contacts or "
    "location.\nBetween screens the game shows adverts for our own games and for machines in "
    "the in-game store; watching an advert is always your choice.\nLinks in the game open our "
    "web pages in your browser, where their own policy applies. Questions? Write to us through "
    "the policy page.";

void TypedPolicyFrame(benchmark::State& state) {
    sw::log::set_quiet(true);
    sw::TextAtlas atlas;
    if (!atlas.load_fonts()) {
        state.SkipWithError("DejaVu fonts are not installed");
        return;
    }
    std::size_t typed = 0;
    int pass = 0;
    for (auto _ : state) {
        typed = typed % kPolicy.size() + 1;
        if (typed == 1) ++pass;
        // Each pass in a box of its own: nothing remembered from the last.
        auto laid = atlas.lay_out(sw::FontFace::regular, 22, 15, kPolicy.substr(0, typed),
                                  860 + pass % 1000, 216);
        benchmark::DoNotOptimize(laid);
    }
}
BENCHMARK(TypedPolicyFrame);

void ShrinkToTheFloor(benchmark::State& state) {
    sw::log::set_quiet(true);
    sw::TextAtlas atlas;
    if (!atlas.load_fonts()) {
        state.SkipWithError("DejaVu fonts are not installed");
        return;
    }
    int box = 0;
    for (auto _ : state) {
        // More boxes than are remembered: none is found.
        box = box % 5000 + 1;
        auto laid = atlas.lay_out(sw::FontFace::regular, 22, 15, kPolicy, 600 + box, 120);
        benchmark::DoNotOptimize(laid);
    }
}
BENCHMARK(ShrinkToTheFloor);

}  // namespace
