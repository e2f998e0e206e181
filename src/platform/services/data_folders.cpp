/*
 * Finds the game's folders by walking up from the running program, and reads whole files through
 * SDL with a size limit. The marker decides which candidate counts, so a folder that merely has
 * the right name is passed over. Failures come back as nullopt or an empty path.
 */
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
        // The parent of a root is the root itself, so without this the walk would never end; a
        // relative path ends by becoming empty instead.
        if (dir == dir.root_path()) break;
    }
    return std::nullopt;
}

std::optional<fs::path> find_data_folder(std::string_view name, std::string_view marker) {
    fs::path dir = program_folder();
    if (dir.empty()) return std::nullopt;
    return find_data_folder(dir, name, marker);
}

std::optional<fs::path> phone_data_folder() {
#if defined(__ANDROID__)
    if (const char* dir = SDL_AndroidGetInternalStoragePath()) return fs::path(dir);
#endif
    return std::nullopt;
}

fs::path program_folder() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) return exe.parent_path();
    // Elsewhere (phones, other systems) SDL knows.
    fs::path dir;
    if (char* base = SDL_GetBasePath()) {
        // SDL's path ends in a separator, so parent_path() only strips that and keeps the folder.
        dir = fs::path(base).parent_path();
        SDL_free(base);
    }
    return dir;
}

std::optional<std::string> read_asset(const fs::path& path, std::string* why) {
    auto fail = [&](std::string reason) -> std::optional<std::string> {
        if (why) *why = std::move(reason);
        return std::nullopt;
    };
    std::error_code ec;
    // An error here also gives false, so a path the file system does not know still goes on to
    // SDL.
    if (fs::is_directory(path, ec)) return fail("it is a folder");
    SDL_RWops* rw = SDL_RWFromFile(path.string().c_str(), "rb");
    if (!rw) return fail(std::string("cannot open it: ") + SDL_GetError());
    const Sint64 size = SDL_RWsize(rw);
    if (size > static_cast<Sint64>(kMaxAssetBytes)) {
        SDL_RWclose(rw);
        return fail("larger than " + std::to_string(kMaxAssetBytes >> 20) + " MB");
    }
    // The size is a hint: a stream that cannot tell it is read to its end.
    std::string bytes;
    if (size > 0) bytes.reserve(static_cast<std::size_t>(size));
    char buffer[64 * 1024];
    std::size_t got;
    while ((got = SDL_RWread(rw, buffer, 1, sizeof buffer)) > 0) {
        // Checked before appending, so bytes never grows past the limit even when the reported
        // size was unknown or too low.
        if (bytes.size() + got > kMaxAssetBytes) {
            SDL_RWclose(rw);
            return fail("larger than " + std::to_string(kMaxAssetBytes >> 20) + " MB");
        }
        bytes.append(buffer, got);
    }
    SDL_RWclose(rw);
    return bytes;
}

}  // namespace sw
