/*
 * Turns the command line into Options and plays one run of the game from them, in a window or
 * headless. main_with_args parses the arguments and hands the result to run, which sets up
 * process-wide state first (log, platform, random seed, screen, settings store), then opens the
 * window, fills the World with the persistent objects and the first scene, and enters a script,
 * window or headless loop. Much of that state is reached through globals such as settings(),
 * screen() and ads(), so the order of the steps in run matters. Exit code 2 means the run could
 * not start, 1 that its script has errors or no commands.
 */
#include "app/app.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "app/game_types.hpp"
#include "app/lifecycle.hpp"
#include "app/run_account.hpp"
#include "app/script_runner.hpp"
#include "frontend/SelectionStoreHandler.hpp"
#include "frontend/game_settings.hpp"
#include "platform/backend/sdl_audio.hpp"
#include "platform/backend/window.hpp"
#include "platform/core/app_state.hpp"
#include "platform/core/frame_times.hpp"
#include "platform/core/input.hpp"
#include "platform/core/log.hpp"
#include "platform/core/world.hpp"
#include "platform/data/registry.hpp"
#include "platform/data/scene_loader.hpp"
#include "platform/services/ads.hpp"
#include "platform/services/app_services.hpp"
#include "platform/services/clock.hpp"
#include "platform/services/data_folders.hpp"
#include "platform/store/settings_store.hpp"
#include "platform/ui/ui.hpp"

namespace sw::app {

namespace fs = std::filesystem;

// The scene the advert button leads to. It is a position in the scene list, so reordering
// scenes/scenes.json changes what opens.
constexpr int kMainMenuScene = 1;

// Goes to stdout for --help and to stderr after a bad argument. The text is kept by hand, so an
// option added to parse_options has to be added here too.
std::string usage() {
    return "usage: sitework [--headless] [--data-dir DIR] [--assets DIR] [--script FILE]\n"
           "                [--frames N] [--fixed-dt S] [--seed N] [--size WxH]\n"
           "                [--safe-area X,Y,W,H] [--platform desktop|android|iphone]\n"
           "                [--log FILE] [--verbose] [--scene N] "
           "[--mode parking|road|house|destructable|free] [--level N]\n"
           "                [--fullscreen] [--stats] [--screenshot-after SECONDS FILE.png]\n"
           "                [--now \"YYYY-MM-DD HH:MM:SS\"] [--set KEY=VALUE]...\n"
           "                [--exit-when-interactive] [--account]\n";
}

namespace {

// True when the whole text is one number that fits T. "12x" stops at the x, so p is not the end
// and it fails, though out already holds 12. Empty text, a leading space or a leading plus fail as
// well, and so does "-1" for an unsigned T. Floating types also read "nan" and "inf", which
// callers have to rule out themselves.
template <class T>
bool parse_number(const std::string& s, T& out) {
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, out);
    return ec == std::errc() && p == end;
}

// Splits at sep and reads the parts as numbers that are not negative. Empty text gives true with
// an empty list, so the caller checks the count; on false, out may hold the parts read so far.
bool parse_list(const std::string& s, char sep, std::vector<float>& out) {
    out.clear();
    std::stringstream ss(s);
    std::string part;
    while (std::getline(ss, part, sep)) {
        float v;
        if (!parse_number(part, v) || v < 0) return false;
        out.push_back(v);
    }
    return true;
}

}  // namespace

// Reads left to right and stops at the first problem, returning nullopt with the reason in error.
// Help also stops the reading: "--help --bogus" shows the help, while "--bogus --help" is an
// error. A repeated option overwrites its earlier value, except --set, which adds to a list kept
// in order.
std::optional<Options> parse_options(const std::vector<std::string>& args, std::string& error,
                                     bool& help) {
    Options o;
    help = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument as the option's value, whatever it looks like, and moves the
        // loop's own i past it. The reference a was bound before i moves, so later messages still
        // name the option and not its value.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") {
            help = true;
            return o;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--data-dir") {
            if (!value(o.data_dir)) return std::nullopt;
        } else if (a == "--assets") {
            if (!value(o.assets)) return std::nullopt;
        } else if (a == "--script") {
            if (!value(o.script)) return std::nullopt;
        } else if (a == "--log") {
            if (!value(o.log_file)) return std::nullopt;
        } else if (a == "--verbose") {
            o.verbose = true;
        } else if (a == "--frames") {
            if (!value(v)) return std::nullopt;
            // Negative counts are refused here because run reads a negative frames as no count
            // given.
            if (!parse_number(v, o.frames) || o.frames < 0) {
                error = "--frames takes a whole number, not '" + v + "'";
                return std::nullopt;
            }
        } else if (a == "--fixed-dt") {
            if (!value(v)) return std::nullopt;
            // Written as a negated range so that "nan" is refused too: comparisons with it are
            // false. 1 is accepted, 0 is not.
            if (!parse_number(v, o.fixed_dt) || !(o.fixed_dt > 0 && o.fixed_dt <= 1)) {
                error = "--fixed-dt takes seconds between 0 and 1, not '" + v + "'";
                return std::nullopt;
            }
        } else if (a == "--seed") {
            if (!value(v)) return std::nullopt;
            std::uint32_t seed;
            if (!parse_number(v, seed)) {
                error = "--seed takes a whole number, not '" + v + "'";
                return std::nullopt;
            }
            o.seed = seed;
        } else if (a == "--size") {
            if (!value(v)) return std::nullopt;
            auto x = v.find('x');
            // For "1280x720" the x is at 4, so "1280" and "720" are parsed. In "1280x720x2" the
            // second part is "720x2", which is not wholly a number and fails. Both sides must lie
            // in 64 to 16384.
            if (x == std::string::npos || !parse_number(v.substr(0, x), o.width) ||
                !parse_number(v.substr(x + 1), o.height) || o.width < 64 || o.height < 64 ||
                o.width > 16384 || o.height > 16384) {
                error = "--size takes WIDTHxHEIGHT, not '" + v + "'";
                return std::nullopt;
            }
        } else if (a == "--safe-area") {
            if (!value(v)) return std::nullopt;
            std::vector<float> rect;
            // run indexes the four values without checking, so the count is settled here.
            if (!parse_list(v, ',', rect) || rect.size() != 4) {
                error = "--safe-area takes X,Y,W,H in pixels, not '" + v + "'";
                return std::nullopt;
            }
            o.safe_area = rect;
        } else if (a == "--platform") {
            if (!value(o.platform)) return std::nullopt;
            // Checked here so that run can dereference the result of parse_platform without a
            // test.
            if (!parse_platform(o.platform)) {
                error = "--platform takes desktop, android or iphone, not '" + o.platform + "'";
                return std::nullopt;
            }
        } else if (a == "--scene") {
            if (!value(v)) return std::nullopt;
            if (!parse_number(v, o.scene) || o.scene < 0) {
                error = "--scene takes a scene number, not '" + v + "'";
                return std::nullopt;
            }
        } else if (a == "--mode") {
            if (!value(o.mode)) return std::nullopt;
            static const char* const kModes[] = {"parking", "road", "house", "destructable",
                                                 "free"};
            bool known = false;
            // o.mode is a std::string, so this compares the text and not pointers.
            for (const char* m : kModes) known |= o.mode == m;
            if (!known) {
                error =
                    "--mode takes parking, road, house, destructable or free, not '" + o.mode + "'";
                return std::nullopt;
            }
        } else if (a == "--level") {
            if (!value(v)) return std::nullopt;
            // The range is the mode's, checked at start.
            int level;
            if (!parse_number(v, level)) {
                error = "--level takes a level index from 0, not '" + v + "'";
                return std::nullopt;
            }
            o.level = level;
        } else if (a == "--now") {
            if (!value(v)) return std::nullopt;
            auto t = parse_datetime_text(v);
            if (!t) {
                error = "--now takes a local time \"YYYY-MM-DD HH:MM:SS\" in the years " +
                        std::to_string(kFirstClockYear) + " to " + std::to_string(kLastClockYear) +
                        ", not '" + v + "'";
                return std::nullopt;
            }
            o.now = static_cast<std::int64_t>(*t);
        } else if (a == "--set") {
            if (!value(v)) return std::nullopt;
            auto eq = v.find('=');
            // Splits at the first equals sign: "a=b=c" sets a to "b=c", and "a=" sets a to empty
            // text. "=b" has no key and is refused.
            if (eq == std::string::npos || eq == 0) {
                error = "--set takes KEY=VALUE, not '" + v + "'";
                return std::nullopt;
            }
            o.preset.emplace_back(v.substr(0, eq), v.substr(eq + 1));
        } else if (a == "--fullscreen") {
            o.fullscreen = true;
        } else if (a == "--stats") {
            o.stats = true;
        } else if (a == "--account") {
            o.account = true;
        } else if (a == "--exit-when-interactive") {
            o.exit_when_interactive = true;
        } else if (a == "--screenshot-after") {
            double seconds;
            if (!value(v)) return std::nullopt;
            // This option takes two values, and the seconds are checked before the file is taken.
            // The negated range refuses "nan" as well as negative and huge times.
            if (!parse_number(v, seconds) || !(seconds >= 0 && seconds < 1e9)) {
                error = "--screenshot-after takes seconds and a file, not '" + v + "'";
                return std::nullopt;
            }
            if (!value(o.screenshot_file)) return std::nullopt;
            fs::path file(o.screenshot_file);
            std::string ext = file.extension().string();
            // Lower-cased so that "shot.PNG" passes. The cast to unsigned char is needed because
            // std::tolower is undefined for negative char values.
            for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            // A file called just ".png" is refused too: std::filesystem treats a lone leading dot
            // as part of the name, so its extension is empty.
            if (ext != ".png" || file.stem().empty()) {
                error = "--screenshot-after writes a .png file, not '" + o.screenshot_file + "'";
                return std::nullopt;
            }
            o.screenshot_after = seconds;
        } else {
            error = "unknown option '" + a + "'";
            return std::nullopt;
        }
    }
    return o;
}

// Tries the phone's folder, then XDG_DATA_HOME, then HOME, and last a folder relative to the
// working directory. A variable set to nothing counts as unset. With XDG_DATA_HOME=/data the
// result is /data/sitework.
std::string default_data_dir() {
    if (auto phone = phone_data_folder()) return phone->string();
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return (fs::path(xdg) / "sitework").string();
    if (const char* home = std::getenv("HOME"); home && *home)
        return (fs::path(home) / ".local" / "share" / "sitework").string();
    return "sitework-data";
}

namespace {

fs::path find_assets(const Options& o) {
    // A folder named with --assets wins and is not checked here; a wrong one shows up when
    // something is loaded from it.
    if (!o.assets.empty()) return o.assets;
    if (auto folder = find_data_folder("assets", "scenes/scenes.json")) return *folder;
    // The loader then names what it could not read.
    return "assets";
}

// The script's whole text, read before anything starts; false with the
// reason on stderr. Only a regular file is opened: a pipe or a device could
// block the start for ever.
bool read_script(const std::string& file, std::string& text) {
    std::error_code ec;
    // The error_code overload reports failure without throwing. Links are followed, so a link to a
    // regular file is accepted.
    const fs::file_status st = fs::status(file, ec);
    const char* problem = nullptr;
    switch (st.type()) {
        case fs::file_type::regular:
            break;
        case fs::file_type::not_found:
            problem = "no such script file";
            break;
        case fs::file_type::directory:
            problem = "a folder, not a script file";
            break;
        case fs::file_type::character:
        case fs::file_type::block:
            problem = "a device, not a script file";
            break;
        case fs::file_type::fifo:
            problem = "a named pipe, not a script file";
            break;
        case fs::file_type::socket:
            problem = "a socket, not a script file";
            break;
        default:
            // When ec is set there is no type worth naming, so problem stays null and the system's
            // own reason is printed below.
            problem = ec ? nullptr : "not a regular file";
            break;
    }
    // problem is tested as well as ec because a missing file can set both, and its own message is
    // the clearer one.
    if (!problem && ec) {
        std::fprintf(stderr, "%s: cannot look at the script: %s\n", file.c_str(),
                     ec.message().c_str());
        return false;
    }
    if (problem) {
        std::fprintf(stderr, "%s: %s\n", file.c_str(), problem);
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    std::stringstream ss;
    // An empty file sets the fail bit on ss, not on in, so it counts as read and gives empty text.
    // run then refuses it for having no commands.
    if (in) ss << in.rdbuf();
    if (!in || in.bad()) {
        std::fprintf(stderr, "%s: cannot read the script: %s\n", file.c_str(),
                     std::strerror(errno));
        return false;
    }
    text = ss.str();
    return true;
}

// Stores the text under the narrowest type that reads all of it: "3" becomes an int, "3.0" a float
// because the int parse stops at the dot, and "3x" stays text. "99999999999" does not fit an int
// and becomes a float, while "nan" and "inf" are kept as text. The settings store must be
// installed before this is called.
void preset_setting(const std::string& key, const std::string& text) {
    int i;
    float f;
    if (parse_number(text, i))
        settings().set_int(key, i);
    else if (parse_number(text, f) && std::isfinite(f))
        settings().set_float(key, f);
    else
        settings().set_text(key, text);
    log::info("--set " + key + "=" + text);
}

// Creates the objects that live for the whole run (before any scene's first frame).
bool load_persistent(World& world, const SceneSource& source, const std::string& file) {
    auto result = load_scene_file(file, source);
    if (result.error) {
        log::error(result.error->message());
        return false;
    }
    // The roots are moved into the world, which hands back what keep_across_scenes needs. On a
    // load error the function has already returned, so no root is added.
    for (auto& root : result.roots) world.keep_across_scenes(world.add_root(std::move(root)));
    return true;
}

}  // namespace

namespace {

void print_stats(const FrameStats& s, bool window) {
    std::printf(
        "stats: %ld frames (%ld drawn), frame time median %.2f ms, p99 %.2f ms; per drawn "
        "frame %.1f draw calls, %.0f triangles, %.0f meshes drawn%s\n",
        s.frames, s.drawn, s.median_ms, s.p99_ms, s.draw_calls, s.triangles, s.meshes,
        window ? "" : " (headless: nothing drawn)");
    std::fflush(stdout);
}

// Frame times of a headless run, for --stats.
class HeadlessStats {
  public:
    // Uses the steady clock, so a change of the system time during a frame does not distort its
    // length.
    template <class F>
    void time(F&& f) {
        auto start = std::chrono::steady_clock::now();
        f();
        ms_.add(std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - start)
                    .count());
    }
    // Sets just the count and the two times. The drawing figures keep FrameStats' defaults, and
    // print_stats adds a note that nothing was drawn.
    FrameStats stats() const {
        FrameStats s;
        s.frames = ms_.count();
        s.median_ms = ms_.percentile(0.5);
        s.p99_ms = ms_.percentile(0.99);
        return s;
    }

  private:
    // Frame lengths in milliseconds, one entry per call of time.
    FrameTimes ms_;
};

}  // namespace

void connect_world(World& world) {
    // The hooks capture nothing and work through the global input() and ads(), so they hold no
    // reference to this world.
    world.input_hook = [] {
        input().new_frame();
        ads().new_frame();
    };
    // The game waits for the player behind an advert: nothing moves or counts down.
    world.hold_hook = [] { return ads().advert_up(); };
    // ads() is global and keeps this callback, so the world is looked up when the button is
    // pressed; with no current world no scene is loaded. The machine is stored before the load is
    // asked for, so it is in place when the menu's objects start.
    ads().set_on_advert_button([](int machine) {
        game::SelectionStoreHandler::openOnMachine = machine;
        if (World* w = World::current()) w->load_scene(kMainMenuScene);
    });
}

// Expects options that parse_options has accepted: the platform name is dereferenced and the safe
// area indexed without further checks.
int run(const Options& o) {
    log::set_verbose(o.verbose);
    if (!o.log_file.empty() && !log::set_file(o.log_file)) {
        std::fprintf(stderr, "cannot write the log file %s\n", o.log_file.c_str());
        return 2;
    }
    std::string script_text;
    if (!o.script.empty() && !read_script(o.script, script_text)) return 2;
    set_platform(*parse_platform(o.platform));
    // Without --seed the seed is the time in whole seconds, so two runs started within the same
    // second share it. It is read from std::time directly, so --now does not fix it; a repeatable
    // run needs --seed.
    seed_random(o.seed.value_or(static_cast<std::uint32_t>(std::time(nullptr))));
    if (o.now) set_clock_override(static_cast<std::time_t>(*o.now));
    screen().set_size(o.width, o.height);
    if (o.safe_area)
        screen().set_safe_area(
            {(*o.safe_area)[0], (*o.safe_area)[1], (*o.safe_area)[2], (*o.safe_area)[3]});

    if (o.headless) {
        // Scripted and test runs never start a browser; the log shows the URL.
        set_url_launcher([](const std::string&) { return true; });
    }
    // Must come before the scene files are loaded, since their components are created from the
    // registered types.
    register_all_types(types());
    const fs::path assets = find_assets(o);
    // The mode goes first because the range that --level is checked against depends on it.
    if (!o.mode.empty()) apply_start_mode(o.mode);
    // Refused before the store is opened, so nothing of this run is written.
    if (o.level) {
        const std::string problem = start_level_problem(*o.level, assets);
        if (!problem.empty()) {
            log::error(problem);
            return 2;
        }
    }
    std::string data_dir = o.data_dir.empty() ? default_data_dir() : o.data_dir;
    install_settings(SettingsStore::open(data_dir));
    // Presets are written over the stored values as soon as the store is installed, so the game
    // settings and scenes loaded later find them. A later --set of the same key wins.
    for (const auto& [key, text] : o.preset) preset_setting(key, text);
    set_app_state_handler(answer_app_state);

    log::info("data: assets " + assets.string() + ", sounds " + sdl_audio::sounds_dir());
    game::load_game_settings(assets);
    // The index was already accepted by start_level_problem; it is applied here, once the settings
    // store and the game settings exist.
    if (o.level) apply_start_level(*o.level);

    // The window comes first: sound must be open before the first source
    // plays, and the screen size must be the window's before scenes lay out.
    std::unique_ptr<Window> window;
    if (!o.headless) {
        WindowSettings settings;
        settings.width = o.width;
        settings.height = o.height;
        settings.fullscreen = o.fullscreen;
        std::string why;
        window = Window::open(settings, why);
        // A window that does not open does not end the run. window stays null, and the code below
        // tests window rather than o.headless, so both cases take the same path.
        if (!window) {
            log::warning("window: " + why);
            log::info("no display: running headless");
        }
    }
    // Clip lengths matter even when nothing is heard (headless, no device).
    sdl_audio::register_generated_clips();

    World world;
    world.time().frame_dt = o.fixed_dt;
    // Scripted runs load in a fixed number of frames, whatever the machine;
    // enough a frame that the gameplay scene, growing with every level, still
    // loads in well under a second of script time.
    constexpr int kScriptedLoadItems = 1000;
    // The source holds a pointer to world, so world must stay at this address while scenes can
    // still be loaded. Runs without a script pass 0 as the item count.
    SceneSource source{assets, &world, o.script.empty() ? 0 : kScriptedLoadItems};
    LoadError list_error;
    auto scenes = load_scene_list(source, list_error);
    if (!scenes) {
        log::error(list_error.message());
        return 2;
    }
    // source is captured by value, so the function the world keeps has its own copy of the assets
    // path.
    world.set_scene_list(scenes->scenes, [source](const SceneInfo& info) {
        return make_scene_job(info.file, source);
    });
    connect_world(world);

    // Loaded before the first scene so that its objects can find them. An empty name means the
    // scene list has no persistent file, which is no error.
    if (!scenes->persistent.empty() && !load_persistent(world, source, scenes->persistent))
        return 2;
    int first = o.scene >= 0 ? o.scene : 0;
    // With three scenes listed, --scene 2 is the last accepted and --scene 3 is refused. A
    // negative number has already become 0.
    if (first >= static_cast<int>(scenes->scenes.size())) {
        log::error("--scene " + std::to_string(first) + ": scenes/scenes.json has " +
                   std::to_string(scenes->scenes.size()) + " scenes (0 to " +
                   std::to_string(scenes->scenes.size() - 1) + ")");
        return 2;
    }
    RunAccount account;
    // Following begins before the first scene is loaded, so that load falls within the account.
    if (o.account) {
        account.follow(world);
        account.start_coins();
    }
    if (!world.load_scene_now(first)) return 2;
    if (window) {
        window->attach(world);
        if (o.screenshot_after) window->screenshot_after(*o.screenshot_after, o.screenshot_file);
    } else if (o.screenshot_after) {
        log::info("screenshot " + o.screenshot_file + " skipped: no window");
    }

    HeadlessStats headless_stats;
    // Scripted runs use the fixed frame time in the window too, so they play
    // out the same as headless; they are not paced to the display.
    auto frame = [&] {
        // Shared by the script and headless loops. The window keeps its own frame times, so
        // headless_stats measures just the runs without one.
        if (window)
            window->frame(o.fixed_dt);
        else
            headless_stats.time([&] { world.run_frame(o.fixed_dt); });
        if (o.account) account.after_frame();
    };
    int code = 0;
    if (!o.script.empty()) {
        // The text was read at the start, but it is parsed here. All of its errors are printed
        // before the run gives up, so they can be corrected in one go.
        script::Script parsed = script::parse(script_text, o.script);
        if (!parsed.errors.empty()) {
            for (auto& e : parsed.errors)
                std::fprintf(stderr, "%s\n", script::format_error(parsed, e).c_str());
            return 1;
        }
        // A run that plays nothing would pass having checked nothing.
        if (parsed.commands.empty()) {
            std::fprintf(stderr, "%s: no commands to play\n", o.script.c_str());
            return 1;
        }
        // The three null members are callbacks that need a window. They are filled in below when
        // there is one and stay null in a headless run.
        ScriptHost host{&world, o.fixed_dt, frame, nullptr, nullptr, nullptr};
        if (window) {
            // Through SDL's queue, as the window system would send them.
            host.app_event = [&](AppEvent event) { window->inject(event); };
            window->set_pacing(false);
            // Scripts cannot tap an advert's close button: their adverts
            // close the scripted way, as headless.
            ads().set_visible(false);
            host.screenshot = [&](const std::string& file, std::string& why) {
                return window->screenshot(file, why);
            };
            host.cut_texts = [&] { return window->cut_texts(); };
        }
        code = run_script(parsed, host);
    } else if (window) {
        // Real time, paced to the display, until the window closes (or
        // --frames runs out).
        for (long i = 0;
             (o.frames < 0 || i < o.frames) && !window->close_requested() && !quit_requested();
             ++i) {
            // No step is passed here, unlike in the shared frame function, because this loop
            // follows real time.
            window->frame();
            if (o.account) account.after_frame();
            // Tested after the frame, so one frame has been shown and accounted for before the
            // loop ends.
            if (o.exit_when_interactive) break;
        }
    } else {
        // Without --frames a headless run would have no window to close and no end, so it gets 600
        // frames; at --fixed-dt 0.02 that is 12 seconds of game time.
        long frames = o.frames >= 0 ? o.frames : 600;
        // Taking the smaller value keeps --frames 0 at no frames instead of raising it to one.
        if (o.exit_when_interactive) frames = std::min(frames, 1L);
        if (o.frames < 0) log::info("headless: running " + std::to_string(frames) + " frames");
        for (long i = 0; i < frames && !quit_requested(); ++i) frame();
    }
    if (o.exit_when_interactive && o.script.empty()) {
        // The start scene loads before the first frame: its buttons answer from then on.
        const double clock =
            std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
                .count();
        // The second figure is the system clock in seconds since the epoch, so a program that
        // noted the clock before starting this one can work out the whole wait, including the time
        // before the process was running.
        std::printf("interactive after %.1f ms (clock %.4f)\n", ms_since_start(), clock);
        std::fflush(stdout);
    }
    if (o.stats) print_stats(window ? window->stats() : headless_stats.stats(), window != nullptr);
    if (o.account) {
        // The closing coins are taken before the text is built, so the account printed covers the
        // whole run.
        account.end_coins();
        std::fputs(account.text().c_str(), stdout);
    }
    // Comes after the last frame and the account, so changes made up to then are written out
    // before the exit code is returned.
    settings().flush();
    return code;
}

int main_with_args(int argc, char** argv) {
    // Skips the program name in argv[0], so argc must be at least 1.
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    bool help = false;
    auto options = parse_options(args, error, help);
    // Tested before options, because a request for help also returns a filled Options and would
    // otherwise start the game.
    if (help) {
        std::fputs(usage().c_str(), stdout);
        return 0;
    }
    if (!options) {
        std::fprintf(stderr, "sitework: %s\n%s", error.c_str(), usage().c_str());
        return 2;
    }
    return run(*options);
}

}  // namespace sw::app
