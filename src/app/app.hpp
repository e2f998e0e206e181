#pragma once
// The sitework program: command line, start-up, and the frame loops of the
// window backend and of headless runs.

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sw {
class World;
}

namespace sw::app {

struct Options {
    bool headless = false;
    std::string data_dir;  // empty: the per-user data folder
    std::string assets;    // empty: the built-in assets folder
    std::string script;
    std::string log_file;
    bool verbose = false;  // every log line on stderr, not only warnings and errors
    long frames = -1;      // headless: frames to run without a script
    double fixed_dt = 1.0 / 60.0;
    std::optional<std::uint32_t> seed;
    int width = 1280, height = 720;
    std::optional<std::vector<float>> safe_area;  // x, y, w, h
    std::string platform = "desktop";
    // --now: the local wall clock stands at this moment for the whole run.
    std::optional<std::int64_t> now;
    // --set KEY=VALUE: written to the settings store before the first scene
    // (a whole number as int, another number as float, else text).
    std::vector<std::pair<std::string, std::string>> preset;
    int scene = -1;
    std::string mode;
    // --level: start at this level of --mode's list, opened (none: as stored).
    // Any whole number parses; the run checks it against the mode's levels.
    std::optional<int> level;
    // Window only.
    bool fullscreen = false;
    bool stats = false;                      // print frame statistics at exit
    bool account = false;                    // print an account of the run at exit
    std::optional<double> screenshot_after;  // seconds of run time
    std::string screenshot_file;
    // Quit after the first frame, which has the start scene loaded, printing
    // how long that took from process start (start-up measurements).
    bool exit_when_interactive = false;
};

// Returns nullopt and sets `error` for a bad command line; `help` is set
// for --help.
std::optional<Options> parse_options(const std::vector<std::string>& args, std::string& error,
                                     bool& help);
std::string usage();
std::string default_data_dir();

// The program's hooks on a world: input and adverts in its input stage, game
// time held while an advert is up, and the advert's button opening the main
// menu's store on the machine it shows.
void connect_world(World& world);

// Runs the program; returns the process exit code.
int run(const Options& options);
// The whole program from its command line: what main() does on desktop and
// SDL's activity calls on phones.
int main_with_args(int argc, char** argv);

}  // namespace sw::app
