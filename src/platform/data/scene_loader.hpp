#pragma once
// Scene files: JSON describing objects, components and their wiring. A file
// that is wrong anywhere is rejected whole with one message naming the file,
// the JSON pointer and the reason; no half-built scene ever runs.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/world.hpp"

namespace sw {

struct LoadError {
    std::string file;
    std::string pointer;
    std::string reason;
    // "scenes/demo.json: /objects/2/components/0/speed: expected a number, got text"
    std::string message() const;
};

struct SceneLoadResult {
    std::vector<std::unique_ptr<SceneObject>> roots;
    std::optional<LoadError> error;
};

struct SceneSource {
    std::filesystem::path assets;  // root of scenes/ and prefabs/
    const World* world = nullptr;  // its persistent objects resolve absolute paths too
    // Work a background load does per step: 0 is a 4 ms slice of real time;
    // N is N objects or assignments, so a load takes the same number of
    // frames on any machine (scripted runs).
    int items_per_step = 0;
};

// Reads a scene file (relative to the assets folder, e.g. "scenes/demo.json").
SceneLoadResult load_scene_file(const std::string& file, const SceneSource& source);
// Reads scene text that is not on disk (tests, fuzzing); `label` names it in errors.
SceneLoadResult load_scene_text(std::string text, const std::string& label,
                                const SceneSource& source);
// The same, as a job the world steps over several frames.
std::unique_ptr<SceneBuildJob> make_scene_job(const std::string& file, const SceneSource& source);

// The numbered scene list, "scenes/scenes.json":
// {"persistent": "boot.json", "scenes": [{"name": ..., "file": ...}, ...]}.
// The persistent file's objects are made at start-up and live for the whole run.
struct SceneList {
    std::vector<SceneInfo> scenes;
    std::string persistent;  // "scenes/<file>", or empty
};
std::optional<SceneList> load_scene_list(const SceneSource& source, LoadError& error);

}  // namespace sw
