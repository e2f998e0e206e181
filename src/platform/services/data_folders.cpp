#include "platform/services/data_folders.hpp"

#include <SDL.h>

namespace sw {

namespace fs = std::filesystem;

std::optional<fs::path> find_data_folder(const fs::path& program_dir, std::string_view name,
                                         std::string_view marker) {
    std::error_code ec;
    for (fs::path dir = program_dir; !dir.empty(); dir = dir.parent_path()) {
        for (const fs::path& folder : {dir / name, dir / "share" / "sitework" / name})
            if (fs::exists(folder / marker, ec)) return folder;
        if (dir == dir.root_path()) break;
    }
    return std::nullopt;
}

std::optional<fs::path> find_data_folder(std::string_view name, std::string_view marker) {
    fs::path dir = program_folder();
    if (dir.empty()) return std::nullopt;
    return find_data_folder(dir, name, marker);
}

fs::path program_folder() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) return exe.parent_path();
    // Elsewhere (phones, other systems) SDL knows.
    fs::path dir;
    if (char* base = SDL_GetBasePath()) {
        dir = fs::path(base).parent_path();
        SDL_free(base);
    }
    return dir;
}

}  // namespace sw
