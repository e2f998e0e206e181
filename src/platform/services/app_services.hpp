#pragma once
// Small process-wide services: platform identity, the screen-sleep setting,
// quit requests, the game's one random generator, local date-time text and
// opening web links.

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sw {

// --- Platform identity -------------------------------------------------------
// Defaults to the platform the game was built for; set_platform lets tests and
// scripts run the game as another one would.
enum class Platform { desktop, android, iphone };

Platform platform();
void set_platform(Platform p);
// "desktop", "android" or "iphone"; anything else is nullopt.
std::optional<Platform> parse_platform(std::string_view name);
std::string_view platform_name(Platform p);

// --- Screen sleep ------------------------------------------------------------
// Seconds of no input before the screen may sleep, or one of these.
constexpr int kSleepNever = -1;
constexpr int kSleepSystem = -2;  // whatever the device is set to (the default)

int screen_sleep_timeout();
// Values below kSleepSystem are refused with a warning; the old value stays.
void set_screen_sleep_timeout(int seconds);

// --- Quit --------------------------------------------------------------------
// Safe to call from any thread.
void request_quit();
bool quit_requested();
void clear_quit_request();

// --- Random ------------------------------------------------------------------
// One generator for the whole game so a seed replays a whole session. Seeded
// from the system until seed_random is called. The mapping to ranges is our
// own, so a seed gives the same numbers with every standard library.
void seed_random(std::uint32_t seed);
// [min, max_exclusive); min when max_exclusive <= min.
int random_range(int min, int max_exclusive);
// [min, max_inclusive]; min when max_inclusive <= min or either is not finite.
float random_range(float min, float max_inclusive);
// [0, 1].
float random_value();

// --- Clock and local date-time text ------------------------------------------
// The years a date may have, read or written: the clock's nanosecond time
// points end in 2262, and 1970 to 2200 keeps any difference of two dates
// inside them too.
constexpr int kFirstClockYear = 1970;
constexpr int kLastClockYear = 2200;

// Whether t is a local date in those years.
bool clock_holds(std::time_t t);

// now() is now_local() (services/clock.hpp) in whole seconds; the override
// sets that clock. A moment the clock cannot hold is refused with a warning
// and the clock stays as it was.
void set_clock_override(std::optional<std::time_t> t);
std::time_t now();

// "YYYY-MM-DD HH:MM:SS" in local time; empty if t cannot be shown that way
// or is not in the clock's years.
std::string local_datetime_text(std::time_t t);
std::string now_text();
// Reads exactly what local_datetime_text writes. Refuses years the clock
// cannot hold, bad field ranges, trailing text and local times that do not
// exist (skipped by a clock change).
std::optional<std::time_t> parse_datetime_text(std::string_view text);

// --- Opening web links -------------------------------------------------------
// Only http:// and https:// URLs with a host and no spaces, control or
// non-ASCII bytes (those must be percent-encoded) are opened; anything else is
// refused with a warning. Returns whether the launcher says it opened the URL.
// Main thread only.
bool open_url(std::string_view url);

// Hands an accepted URL to the system. The default starts `xdg-open URL`
// (found on PATH) without a shell and without waiting for it: false when it
// cannot be started; when it exits with an error later, the URL is kept for
// take_failed_urls. An empty launcher restores the default.
using UrlLauncher = std::function<bool(const std::string&)>;
void set_url_launcher(UrlLauncher launcher);

// Every URL open_url accepted, oldest first (whether or not it launched).
const std::vector<std::string>& opened_urls();

// URLs whose opener failed after open_url had returned, oldest first, each
// handed out once. Main thread.
std::vector<std::string> take_failed_urls();

}  // namespace sw
