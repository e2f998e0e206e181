#pragma once
// A fresh folder of a test's own under the system's temporary folder,
// removed with everything in it when the test ends.

#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>
#include <string_view>

namespace test_support {

class TempDir {
  public:
    explicit TempDir(std::string_view name) {
        std::random_device rd;
        path_ = std::filesystem::temp_directory_path() /
                ("sw-" + std::string(name) + "-" + std::to_string(getpid()) + "-" +
                 std::to_string(rd()));
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

}  // namespace test_support
