#pragma once
// Where the game's data lives, found from the program's own location, so a
// build tree, an install and a copy of an install work from any folder and
// no build or source path is compiled in.

#include <filesystem>
#include <optional>
#include <string_view>

namespace sw {

// The folder `name` ("assets", "sounds") holding `marker`, looked for in the
// program's folder and each one above it: first "<dir>/<name>" (a build
// tree: the sounds beside the program, the assets at the source root), then
// "<dir>/share/sitework/<name>" (an install: the program in <prefix>/games).
std::optional<std::filesystem::path> find_data_folder(const std::filesystem::path& program_dir,
                                                      std::string_view name,
                                                      std::string_view marker);
// The same from the running program's folder.
std::optional<std::filesystem::path> find_data_folder(std::string_view name,
                                                      std::string_view marker);

// The running program's folder; empty when the system cannot tell.
std::filesystem::path program_folder();

}  // namespace sw
