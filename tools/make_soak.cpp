// Writes a soak script: seeded random taps, touches, keys and waits across
// every scene of the game (the launch gate, the main menu, the store, mode
// and level selection of each mode, the first level of each mode and free
// mode). It checks nothing itself: its run fails only when a command cannot
// be carried out, and the soak's runner fails it on any logged error.
//
//   sw_make_soak SEED FRAMES [FILE]
//
// The script runs at least FRAMES frames at the default frame time.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "platform/core/input.hpp"

namespace {

// Small and the same on every platform (the standard distributions are not).
class Random {
  public:
    explicit Random(std::uint64_t seed) : state_(seed * 2654435761u + 1) {}
    std::uint32_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return static_cast<std::uint32_t>(state_ >> 16);
    }
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint32_t>(n)); }
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }

  private:
    std::uint64_t state_;
};

constexpr double kFrameDt = 1.0 / 60.0;
constexpr int kWidth = 1280, kHeight = 720;

struct Start {
    std::string label;
    std::vector<std::string> lines;
    long frames;  // the frames those lines run
};

// How each part of the game is reached: straight to a scene, then the
// calls its buttons make, with the frames their loading takes.
std::vector<Start> starts() {
    std::vector<Start> out = {
        {"launch", {"load Launch"}, 1},
        {"main menu", {"load MainMenu"}, 1},
        {"store", {"load MainMenu", "frames 2", "call @MainMenu_Manager GotoShop", "frames 2"}, 5},
        {"mode selection", {"load ModeSelection"}, 1},
    };
    const char* const modes[] = {"Parking_Mode", "Road_Construction_Mode",
                                 "House_Construction_Mode", "Destructable_Mode"};
    for (const char* mode : modes) {
        std::vector<std::string> select = {"load ModeSelection", "frames 2",
                                           std::string("call @ModeSelection ") + mode, "frames 3"};
        out.push_back({std::string("level selection, ") + mode, select, 6});
        select.push_back("call @LevelSelection selectLevel 0");
        select.push_back("wait 3");
        out.push_back({std::string("first level, ") + mode, select, 6 + 180});
    }
    out.push_back({"free mode",
                   {"load ModeSelection", "frames 2", "call @ModeSelection FREEMODE", "wait 3"},
                   3 + 180});
    return out;
}

// One random input line; adds the frames it runs to `frames`.
std::string input_line(Random& r, long& frames) {
    int kind = r.below(100);
    if (kind < 40) {
        int hold = r.between(1, 40);
        frames += hold + 1;
        return "touch " + std::to_string(r.below(kWidth)) + " " + std::to_string(r.below(kHeight)) +
               " " + std::to_string(hold);
    }
    if (kind < 45) {
        int hold = r.between(1, 60);
        frames += hold + 1;
        return "touch2 " + std::to_string(r.below(kWidth)) + " " +
               std::to_string(r.below(kHeight)) + " " + std::to_string(r.below(kWidth)) + " " +
               std::to_string(r.below(kHeight)) + " " + std::to_string(hold);
    }
    if (kind < 68) {
        const auto& keys = sw::kKeyNames;
        int hold = r.between(1, 90);
        frames += hold;
        return "key " + std::string(keys[static_cast<std::size_t>(r.below(keys.size()))]) + " " +
               std::to_string(hold);
    }
    if (kind < 88) {
        int tenths = r.between(1, 40);
        frames += static_cast<long>(std::ceil(tenths * 0.1 / kFrameDt - 1e-6));
        return "wait " + std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
    }
    if (kind < 97) {
        int n = r.between(1, 120);
        frames += n;
        return "frames " + std::to_string(n);
    }
    if (kind < 98) {
        // The window minimised, unfocused, a phone's app switcher, and back.
        static const char* const kEvents[] = {"minimize",     "restore",    "focus-lost",
                                              "focus-gained", "background", "foreground"};
        frames += 1;
        return std::string("window ") + kEvents[r.below(6)];
    }
    return std::string("ads rewarded ") + (r.below(2) ? "complete" : "skip");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: sw_make_soak SEED FRAMES [FILE]\n");
        return 2;
    }
    char* end = nullptr;
    unsigned long long seed = std::strtoull(argv[1], &end, 10);
    if (*end) {
        std::fprintf(stderr, "sw_make_soak: SEED is a whole number, not '%s'\n", argv[1]);
        return 2;
    }
    long target = std::strtol(argv[2], &end, 10);
    if (*end || target < 1 || target > 1000000000) {
        std::fprintf(stderr, "sw_make_soak: FRAMES is 1 to 1000000000, not '%s'\n", argv[2]);
        return 2;
    }
    std::ofstream file;
    if (argc == 4) {
        file.open(argv[3]);
        if (!file) {
            std::fprintf(stderr, "sw_make_soak: cannot write %s\n", argv[3]);
            return 2;
        }
    }
    std::ostream& out = argc == 4 ? file : std::cout;

    Random r(seed);
    const std::vector<Start> all = starts();
    out << "# Soak, seed " << seed << ", at least " << target << " frames (sw_make_soak)\n";
    long frames = 0;
    // Every part once in turn, then at random, each for up to a minute; a
    // short soak gives each part its share, so it still visits them all.
    const long longest = std::clamp(target / static_cast<long>(all.size()), 60L, 3600L);
    for (std::size_t part = 0; frames < target; ++part) {
        const Start& s = part < all.size()
                             ? all[part]
                             : all[static_cast<std::size_t>(r.below(static_cast<int>(all.size())))];
        out << "# " << s.label << "\n";
        for (const std::string& line : s.lines) out << line << "\n";
        frames += s.frames;
        const long until =
            frames + r.between(static_cast<int>(longest / 6), static_cast<int>(longest));
        while (frames < until && frames < target) out << input_line(r, frames) << "\n";
    }
    out << "# " << frames << " frames\n";
    return out ? 0 : 1;
}
