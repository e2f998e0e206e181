#pragma once
// What the level benchmarks share: the game's process state, the shipped
// gameplay scene in a world, a level started as a player starts it, and
// bodies kept awake.
#include <cstddef>
#include <string>
#include <vector>

#include "app/game_types.hpp"
#include "platform/backend/sdl_audio.hpp"
#include "platform/core/log.hpp"
#include "platform/core/world.hpp"
#include "platform/data/registry.hpp"
#include "platform/data/scene_loader.hpp"
#include "platform/services/app_services.hpp"
#include "platform/store/settings_store.hpp"
#include "platform/ui/widgets.hpp"
#include "window_frames.hpp"

namespace bench_support {

// Types, a quiet log, an in-memory store, a fixed seed and the clip catalogue.
inline void prepare_game() {
    static const bool types = (sw::app::register_all_types(sw::types()), true);
    (void)types;
    sw::log::set_quiet(true);
    sw::install_settings(sw::SettingsStore::open_in_memory());
    sw::seed_random(7);
    sw::sdl_audio::register_generated_clips();
}

// The shipped gameplay scene's objects in `world`. Empty on success, else why not.
inline std::string load_gameplay(sw::World& world) {
    std::filesystem::path assets = find_assets();
    if (assets.empty()) return "no assets folder above the program";
    auto r = sw::load_scene_file("scenes/gameplay.json", {assets, &world});
    if (r.error) return r.error->message();
    for (auto& root : r.roots) world.add_root(std::move(root));
    return {};
}

// Level `level` of `mode` ("parking", "road", "house", "destructable") as a
// player starts it: chosen as level selection would, the scene loaded,
// `intro_seconds` of frames (loading screen, any cutscene), its objective
// closed. Empty on success, else why not.
inline std::string start_level(sw::World& world, const char* mode, int level,
                               double intro_seconds) {
    prepare_game();
    if (!sw::app::apply_start_mode(mode) || !sw::app::apply_start_level(level))
        return std::string("no level ") + std::to_string(level) + " in " + mode;
    if (std::string error = load_gameplay(world); !error.empty()) return error;
    for (int i = 0; i < static_cast<int>(intro_seconds * 50); ++i) world.run_frame(1.0 / 50.0);
    if (sw::SceneObject* close = world.find_path("/UI/ObjectiveDialog/CloseButton"))
        if (auto* button = close->get_component<sw::Button>()) button->on_click.invoke();
    return {};
}

// Bodies kept awake: each is nudged a millimetre every second, under the
// physics' two seconds of stillness before a body sleeps.
class KeptAwake {
  public:
    std::vector<sw::SceneObject*> bodies;

    // Ahead of a frame of `dt`.
    void before_frame(double dt) {
        since_nudge_ += dt;
        if (since_nudge_ >= 1.0) {
            since_nudge_ = 0;
            for (sw::SceneObject* o : bodies)
                o->transform().set_position(o->transform().position() + glm::vec3(0, 0.001f, 0));
        }
        before_.clear();
        for (sw::SceneObject* o : bodies) before_.push_back(o->transform().position());
    }

    // Bodies that moved in the last frame (an awake one at rest may hold still).
    int moved() const {
        int n = 0;
        for (std::size_t i = 0; i < bodies.size() && i < before_.size(); ++i)
            n += bodies[i]->transform().position() != before_[i];
        return n;
    }

  private:
    std::vector<glm::vec3> before_;
    double since_nudge_ = 0;
};

}  // namespace bench_support
