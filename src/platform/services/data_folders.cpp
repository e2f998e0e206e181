#include "platform/services/data_folders.hpp"

#include <SDL.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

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

namespace {

std::string system_error_text(int error) {
    return std::generic_category().message(error);
}

std::string too_large() {
    return "larger than " + std::to_string(kMaxAssetBytes >> 20) + " MB";
}

std::string not_a_file(mode_t mode) {
    if (S_ISDIR(mode)) return "it is a folder";
    const char* kind = S_ISFIFO(mode)   ? "a FIFO"
                       : S_ISSOCK(mode) ? "a socket"
                       : S_ISCHR(mode)  ? "a character device"
                       : S_ISBLK(mode)  ? "a block device"
                                        : "something else";
    return std::string("it is ") + kind + ", not a file";
}

// A file of the file system: only a regular one (a link to one is fine, as
// an install or a developer may link assets in), opened without blocking so
// a FIFO or device swapped in after the check cannot hang the reader.
std::optional<std::string> read_regular(const fs::path& path, std::string& why) {
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        why = std::string("cannot open it: ") + system_error_text(errno);
        return std::nullopt;
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        why = std::string("cannot open it: ") + system_error_text(errno);
        return std::nullopt;
    }
    if (!S_ISREG(st.st_mode)) {
        why = not_a_file(st.st_mode);
        return std::nullopt;
    }
    if (st.st_size > static_cast<off_t>(kMaxAssetBytes)) {
        why = too_large();
        return std::nullopt;
    }
    // The size is a hint: the file may change while it is read.
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            why = std::string("cannot read it: ") + system_error_text(errno);
            return std::nullopt;
        }
        if (bytes.size() + static_cast<std::size_t>(got) > kMaxAssetBytes) {
            why = too_large();
            return std::nullopt;
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    return bytes;
}

// Where SDL would look on the file system first: on phones a relative path
// is inside the app's internal storage, else in the package's assets.
fs::path file_system_path(const fs::path& path) {
#if defined(__ANDROID__)
    if (path.is_relative())
        if (const char* dir = SDL_AndroidGetInternalStoragePath()) return fs::path(dir) / path;
#endif
    return path;
}

#if defined(__ANDROID__)
// The package's own assets are no files of the file system: SDL reads them.
std::optional<std::string> read_packaged(const fs::path& path, std::string& why) {
    SDL_RWops* rw = SDL_RWFromFile(path.string().c_str(), "rb");
    if (!rw) {
        why = std::string("cannot open it: ") + SDL_GetError();
        return std::nullopt;
    }
    std::string bytes;
    char buffer[64 * 1024];
    std::size_t got;
    while ((got = SDL_RWread(rw, buffer, 1, sizeof buffer)) > 0) {
        if (bytes.size() + got > kMaxAssetBytes) {
            SDL_RWclose(rw);
            why = too_large();
            return std::nullopt;
        }
        bytes.append(buffer, got);
    }
    SDL_RWclose(rw);
    return bytes;
}
#endif

}  // namespace

std::optional<std::string> read_asset(const fs::path& asked, std::string* why) {
    const fs::path path = file_system_path(asked);
    std::string reason;
    std::optional<std::string> bytes;
    struct stat st {};
    const int found = ::stat(path.c_str(), &st) == 0 ? 0 : errno;
    if (found == 0) {
        // Checked before opening: opening a device or a FIFO can itself block
        // or act.
        if (S_ISREG(st.st_mode))
            bytes = read_regular(path, reason);
        else
            reason = not_a_file(st.st_mode);
    } else if (found == ENOENT && ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        reason = "it is a link to a missing file";
    } else {
#if defined(__ANDROID__)
        if (found == ENOENT) return read_packaged(asked, *(why ? why : &reason));
#endif
        reason = std::string("cannot open it: ") + system_error_text(found);
    }
    if (!bytes && why) *why = std::move(reason);
    return bytes;
}

}  // namespace sw
