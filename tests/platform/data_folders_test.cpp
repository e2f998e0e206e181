#include "platform/services/data_folders.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Layout {
    const char* name;
    std::vector<const char*> files;  // made under a fresh root
    const char* program_dir;
    const char* folder;  // "assets" or "sounds"
    const char* marker;
    const char* expected;  // under the root; empty: none found
};

class DataFolders : public ::testing::TestWithParam<Layout> {};

TEST_P(DataFolders, FoundFromTheProgramsFolder) {
    const Layout& l = GetParam();
    fs::path root = fs::temp_directory_path() / ("sw_data_folders_" + std::string(l.name));
    fs::remove_all(root);
    for (const char* file : l.files) {
        fs::create_directories((root / file).parent_path());
        std::ofstream(root / file) << "x";
    }
    fs::create_directories(root / l.program_dir);
    auto found = sw::find_data_folder(root / l.program_dir, l.folder, l.marker);
    if (*l.expected) {
        ASSERT_TRUE(found) << l.name;
        EXPECT_EQ(*found, root / l.expected) << l.name;
    } else {
        EXPECT_FALSE(found) << l.name << ": " << found.value_or("");
    }
    fs::remove_all(root);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, DataFolders,
    ::testing::Values(
        // A build tree: the sounds beside the program, the assets at the source root.
        Layout{"build_sounds",
               {"src/build/debug/sounds/index.txt"},
               "src/build/debug",
               "sounds",
               "index.txt",
               "src/build/debug/sounds"},
        Layout{"build_assets",
               {"src/assets/scenes/scenes.json"},
               "src/build/debug/tests",
               "assets",
               "scenes/scenes.json",
               "src/assets"},
        // An install, and the same copied under another prefix.
        Layout{"install",
               {"usr/share/sitework/assets/scenes/scenes.json"},
               "usr/games",
               "assets",
               "scenes/scenes.json",
               "usr/share/sitework/assets"},
        Layout{"moved",
               {"opt/x/share/sitework/sounds/index.txt"},
               "opt/x/games",
               "sounds",
               "index.txt",
               "opt/x/share/sitework/sounds"},
        // The nearest wins: a build tree's own sounds over an install above it.
        Layout{"nearest",
               {"share/sitework/sounds/index.txt", "b/sounds/index.txt"},
               "b",
               "sounds",
               "index.txt",
               "b/sounds"},
        // A folder without its marker is not the data.
        Layout{"no_marker",
               {"usr/share/sitework/assets/readme"},
               "usr/games",
               "assets",
               "scenes/scenes.json",
               ""},
        Layout{"nothing", {}, "a/b/c", "sounds", "index.txt", ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

TEST(ReadAsset, ReadsTheWholeFileOrSaysWhyNot) {
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / "sw_read_asset";
    fs::remove_all(dir);
    fs::create_directories(dir / "folder");
    const std::string bytes("scene\0data\n\xff", 12);
    std::ofstream(dir / "a.bin", std::ios::binary) << bytes;
    std::ofstream(dir / "empty.json");
    // Past the limit without writing it: a sparse file of that size.
    std::ofstream(dir / "huge.bin");
    fs::resize_file(dir / "huge.bin", sw::kMaxAssetBytes + 1);
    // Odd entries in place of a file: none may block the reader or be read.
    ASSERT_EQ(mkfifo((dir / "fifo.json").c_str(), 0644), 0);
    fs::create_symlink("/dev/null", dir / "device.wav");
    fs::create_symlink(dir / "gone.json", dir / "dangling.json");
    fs::create_symlink(dir / "a.bin", dir / "link.bin");
    fs::create_symlink(dir / "fifo.json", dir / "link_to_fifo.json");
    const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string sock_path = (dir / "socket.ttf").string();
    ASSERT_LT(sock_path.size(), sizeof addr.sun_path);
    std::memcpy(addr.sun_path, sock_path.c_str(), sock_path.size() + 1);
    ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);

    struct Case {
        const char* file;
        std::optional<std::string> expected;
        const char* why;  // part of the reason when not read
    };
    const Case cases[] = {
        {"a.bin", bytes, ""},
        {"empty.json", std::string(), ""},
        {"missing.json", std::nullopt, "cannot open it"},
        {"folder", std::nullopt, "it is a folder"},
        {"huge.bin", std::nullopt, "larger than 64 MB"},
        {"fifo.json", std::nullopt, "it is a FIFO, not a file"},
        {"device.wav", std::nullopt, "it is a character device, not a file"},
        {"socket.ttf", std::nullopt, "it is a socket, not a file"},
        {"dangling.json", std::nullopt, "it is a link to a missing file"},
        // Links are followed (an install may link its assets in); what they
        // point at is what counts.
        {"link.bin", bytes, ""},
        {"link_to_fifo.json", std::nullopt, "it is a FIFO, not a file"},
    };
    for (const Case& c : cases) {
        std::string why;
        auto got = sw::read_asset(dir / c.file, &why);
        EXPECT_EQ(got, c.expected) << c.file;
        EXPECT_NE(why.find(c.why), std::string::npos) << c.file << ": " << why;
    }
    close(sock);
    fs::remove_all(dir);
}

}  // namespace
