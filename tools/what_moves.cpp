// What moves, frame by frame, in a level the player has stopped playing:
// the level is started as a player starts it (loading screen, objective
// closed), left alone for a while, and then every drawn object's world pose,
// the cameras and the frame's fingerprints are compared frame to frame.
//
//   sw_what_moves [--mode parking] [--level 0] [--settle SECONDS] [--frames N]
//                 [--assets DIR] [--trace PATH]
//   sw_what_moves --where PATH [--mode ...] [--level ...] [--size WxH]
//
// Prints how many frames the window would draw, and each object that moved
// with how often and by how much (mm, degrees), largest first. --trace prints
// one object's world position and Euler angles every frame. --where prints
// the pixel centre of a widget of the objective dialog once it is open (for
// a tool that clicks it in a real window) and stops.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/game_types.hpp"
#include "platform/backend/sdl_audio.hpp"
#include "platform/core/log.hpp"
#include "platform/core/world.hpp"
#include "platform/data/registry.hpp"
#include "platform/data/scene_loader.hpp"
#include "platform/render/frame_fingerprint.hpp"
#include "platform/render/render.hpp"
#include "platform/services/app_services.hpp"
#include "platform/services/data_folders.hpp"
#include "platform/store/settings_store.hpp"
#include "platform/ui/canvas.hpp"
#include "platform/ui/screen.hpp"
#include "platform/ui/widgets.hpp"

namespace {

namespace fs = std::filesystem;

// World-space pose of one object in one frame. The default rotation is the identity quaternion,
// which glm's constructor takes with w first.
struct Pose {
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

// Running totals for one path. An entry is created only when a frame registers a move, so frames
// is at least 1 in every stored row. sum_mm adds up the steps, so it is distance travelled and not
// net displacement: 1 mm out and 1 mm back gives 2.
struct Moves {
    int frames = 0;
    float max_mm = 0.0f;
    float max_deg = 0.0f;
    float sum_mm = 0.0f;
};

// An empty path stands for "not found". main tests for it only after reading the arguments, so
// --assets can still supply the folder.
fs::path find_assets() {
    return sw::find_data_folder("assets", "scenes/scenes.json").value_or(fs::path());
}

// Objects drawn now, or cameras, by path.
void poses(const sw::SceneObject& o, std::map<std::string, Pose>& out) {
    // Returning here drops the whole subtree, so an active child under an inactive parent is not
    // recorded.
    if (!o.active_self()) return;
    const auto* mesh = o.get_component<sw::MeshRenderer>();
    const auto* camera = o.get_component<sw::Camera>();
    // An enabled mesh or camera is enough to be recorded, but the walk goes on into the children
    // either way. The path is the key: if two objects share one, the later visited replaces the
    // earlier.
    if ((mesh && mesh->enabled()) || (camera && camera->enabled()))
        out[o.path()] = {o.transform().position(), o.transform().rotation()};
    for (const auto& c : o.children()) poses(*c, out);
}

std::map<std::string, Pose> all_poses(const sw::World& world) {
    std::map<std::string, Pose> out;
    for (const auto& r : world.persistent_roots()) poses(*r, out);
    for (const auto& r : world.scene_roots()) poses(*r, out);
    return out;
}

int usage() {
    std::fprintf(stderr,
                 "usage: sw_what_moves [--mode MODE] [--level N] [--settle SECONDS] "
                 "[--frames N] [--assets DIR] [--trace PATH]\n"
                 "       sw_what_moves --where PATH [--mode MODE] [--level N] [--size WxH]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string mode = "parking";
    int level = 0;
    double settle = 10.0;
    int frames = 300;
    fs::path assets = find_assets();
    std::string trace, where;
    int width = 1280, height = 720;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Every option takes a value, so a lone last argument is a usage error whatever it says.
        if (i + 1 >= argc) return usage();
        std::string v = argv[++i];
        if (a == "--mode")
            mode = v;
        else if (a == "--level")
            level = std::atoi(v.c_str());
        else if (a == "--settle")
            settle = std::atof(v.c_str());
        else if (a == "--frames")
            frames = std::atoi(v.c_str());
        else if (a == "--assets")
            assets = v;
        else if (a == "--trace")
            trace = v;
        else if (a == "--where")
            where = v;
        else if (a == "--size") {
            if (std::sscanf(v.c_str(), "%dx%d", &width, &height) != 2 || width < 1 || height < 1)
                return usage();
        } else
            return usage();
    }
    // Checked after the loop because --assets may have replaced the result of the search.
    if (assets.empty()) {
        std::fprintf(stderr, "no assets folder found: name it with --assets\n");
        return 2;
    }

    sw::app::register_all_types(sw::types());
    sw::log::set_quiet(true);
    sw::install_settings(sw::SettingsStore::open_in_memory());
    // A fixed seed makes the random sequence start from the same point in every run, so that runs
    // can be compared.
    sw::seed_random(7);
    sw::sdl_audio::register_generated_clips();
    sw::screen().set_size(width, height);
    // The mode is applied before the level, and a refused mode skips the level altogether. Either
    // refusal ends the run with status 2.
    if (!sw::app::apply_start_mode(mode) || !sw::app::apply_start_level(level)) {
        std::fprintf(stderr, "no level %d in %s\n", level, mode.c_str());
        return 2;
    }
    sw::World world;
    auto r = sw::load_scene_file("scenes/gameplay.json", {assets, &world});
    if (r.error) {
        std::fprintf(stderr, "%s\n", r.error->message().c_str());
        return 1;
    }
    for (auto& root : r.roots) world.add_root(std::move(root));

    const double dt = 1.0 / 60.0;
    // The loading screen, then the objective closed as a player closes it.
    bool closed = false;
    // Simulated time, not wall time: at most 1200 steps of 1/60 s, or 20 seconds, ending early
    // once the button has been pressed.
    for (int i = 0; i < 60 * 20 && !closed; ++i) {
        world.run_frame(dt);
        // Finding the button is not enough. It must also be active together with all its parents,
        // which is what tells that the dialog is open.
        if (sw::SceneObject* close = world.find_path("/UI/ObjectiveDialog/CloseButton");
            close && close->active_in_hierarchy())
            if (auto* button = close->get_component<sw::Button>()) {
                // Handled before the click below, so the dialog is still open when its widgets are
                // visited.
                if (!where.empty()) {
                    bool found = false;
                    sw::visit_ui(world, [&](const sw::UiItem& item) {
                        // The visit goes on after a match, so the flag keeps the first item with
                        // this path and ignores later ones.
                        if (found || !item.object || item.object->path() != where) return;
                        found = true;
                        // Centres are cut to whole pixels: x 100 with width 45 gives 122.5 and
                        // prints 122. They refer to the screen size set from --size.
                        std::printf("%d %d\n", static_cast<int>(item.rect.x + item.rect.w / 2),
                                    static_cast<int>(item.rect.y + item.rect.h / 2));
                    });
                    if (!found) std::fprintf(stderr, "%s is not shown\n", where.c_str());
                    return found ? 0 : 1;
                }
                button->on_click.invoke();
                closed = true;
            }
    }
    if (!closed) std::printf("the objective never opened: measuring as it is\n");
    // Settling uses the same fixed step as the measurement; the default 10 s comes to about 600
    // frames.
    for (int i = 0; i < static_cast<int>(settle / dt); ++i) world.run_frame(dt);

    std::map<std::string, Moves> moved;
    // The baselines are taken after settling, so the first measured frame is compared with the
    // last settled one.
    std::map<std::string, Pose> before = all_poses(world);
    sw::RenderList list;
    collect_render_list(world, list);
    std::uint64_t scene_before = sw::scene_fingerprint(world, list);
    std::uint64_t ui_before = sw::ui_fingerprint(world).value;
    int scene_changes = 0, ui_changes = 0, drawn = 0;
    for (int f = 0; f < frames; ++f) {
        world.run_frame(dt);
        std::map<std::string, Pose> now = all_poses(world);
        for (const auto& [path, pose] : now) {
            auto it = before.find(path);
            // An object that was not recorded in the previous frame has nothing to be compared
            // with, so appearing, or coming back after being hidden, does not count as a move.
            if (it == before.end()) continue;
            // One world unit is taken as a metre, so a step of 0.002 units is 2 mm.
            const float mm = 1000.0f * glm::length(pose.position - it->second.position);
            const float deg = sw::angle_between(pose.rotation, it->second.rotation);
            // The comparison is exact, with no tolerance. The quaternion test keeps rotation
            // changes too small to give a nonzero angle; such a frame is counted even though it
            // adds 0 to the sizes.
            if (mm == 0.0f && deg == 0.0f && pose.rotation == it->second.rotation) continue;
            Moves& m = moved[path];
            ++m.frames;
            m.max_mm = std::max(m.max_mm, mm);
            m.max_deg = std::max(m.max_deg, deg);
            m.sum_mm += mm;
        }
        // Each frame is compared with the one just before it, so a slow drift shows as many small
        // steps. This must follow the loop above, which reads both maps.
        before = std::move(now);
        // Printed every frame, moved or not, as long as the path resolves.
        if (!trace.empty())
            if (const sw::SceneObject* t = world.find_path(trace)) {
                const glm::vec3 p = t->transform().position();
                const glm::vec3 e = t->transform().euler_angles();
                std::printf("  %4d  %.5f %.5f %.5f   %.4f %.4f %.4f\n", f, p.x, p.y, p.z, e.x, e.y,
                            e.z);
            }
        collect_render_list(world, list);
        const std::uint64_t scene = sw::scene_fingerprint(world, list);
        const std::uint64_t ui = sw::ui_fingerprint(world).value;
        scene_changes += scene != scene_before;
        ui_changes += ui != ui_before;
        // Counts a frame once even if both fingerprints changed, so drawn can be less than the two
        // other counts added together: 10 and 5 give between 10 and 15.
        drawn += scene != scene_before || ui != ui_before;
        scene_before = scene;
        ui_before = ui;
    }

    std::printf("%s level %d, %.0f s after the objective closed, %d frames of 1/60 s:\n",
                mode.c_str(), level, settle, frames);
    std::printf("  %d would be drawn (3D changed in %d, UI in %d)\n", drawn, scene_changes,
                ui_changes);
    std::vector<std::pair<std::string, Moves>> rows(moved.begin(), moved.end());
    // Rows are ordered by how many frames the object moved in, not by distance; ties come in no
    // fixed order.
    std::sort(rows.begin(), rows.end(),
              [](auto& a, auto& b) { return a.second.frames > b.second.frames; });
    std::printf("  %zu objects moved%s\n", rows.size(), rows.empty() ? "" : ":");
    std::printf("  %6s %9s %9s %9s  %s\n", "frames", "max mm", "mean mm", "max deg", "object");
    // The mean is over the frames in which the object moved, not all measured frames: 6 mm over 3
    // moving frames out of 300 prints 2 mm.
    for (const auto& [path, m] : rows)
        std::printf("  %6d %9.4f %9.4f %9.5f  %s\n", m.frames, m.max_mm,
                    m.sum_mm / static_cast<float>(m.frames), m.max_deg, path.c_str());
    return 0;
}
