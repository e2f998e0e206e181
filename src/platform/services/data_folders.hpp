#pragma once
// Where the game's data lives, found from the program's own location, so a
// build tree, an install and a copy of an install work from any folder and
// no build or source path is compiled in; and the one way it is read.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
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

// Where a phone keeps an app's private files (SDL's internal storage path);
// nullopt elsewhere.
std::optional<std::filesystem::path> phone_data_folder();

// The running program's folder; empty when the system cannot tell.
std::filesystem::path program_folder();

// Every asset (scenes, prefabs, settings, the clip index, sounds, fonts) is
// read whole through here, with the same paths on desktop and phones. Only a
// regular file (or a link to one) is read, opened without blocking: a
// folder, FIFO, device, socket or dangling link is refused, never waited on.
// On phones a path that is no file (the package's own assets) is read
// through SDL. Nullopt when it cannot be read or is larger than
// kMaxAssetBytes; `why` then says which ("it is a FIFO, not a file").
constexpr std::size_t kMaxAssetBytes = 64u << 20;
std::optional<std::string> read_asset(const std::filesystem::path& path,
                                      std::string* why = nullptr);

}  // namespace sw
