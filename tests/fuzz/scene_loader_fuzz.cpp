// Scene text from anywhere must be rejected or built, never crash the loader.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/game_types.hpp"
#include "platform/core/log.hpp"
#include "platform/data/registry.hpp"
#include "platform/data/scene_loader.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool ready = [] {
        sw::log::set_quiet(true);
        sw::app::register_all_types(sw::types());
        return true;
    }();
    (void)ready;
    std::string text(reinterpret_cast<const char*>(data), size);
    auto result = sw::load_scene_text(std::move(text), "scenes/fuzz.json",
                                      {"fuzz-assets-that-do-not-exist", nullptr});
    if (result.error && !result.roots.empty()) __builtin_trap();  // never half a scene
    return 0;
}
