/*
 * Provides the platform name, sleep timeout, quit flag, random numbers, local date text and web
 * links to the rest of the program. The simple settings are atomics, while the random engine and
 * the list of failed links each have their own mutex; the other link state has no lock and belongs
 * to one thread. A link passes from open_url() through url_problem() to a custom launcher or the
 * system's own. Outside Android, a detached thread waits for the opener and records a failure,
 * which take_failed_urls() collects later.
 */
#include "platform/services/app_services.hpp"

#include "platform/core/log.hpp"
#include "platform/services/clock.hpp"

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <mutex>
#include <random>
#include <thread>

#include <sys/types.h>
#if defined(__ANDROID__)
#include <SDL.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#endif

#if defined(__APPLE__)
#include <TargetConditionals.h>
#endif

// Passed to posix_spawnp() so the opener runs with the game's own environment.
extern char** environ;

namespace sw {
namespace {

// An Apple build that does not target the iPhone system counts as desktop.
constexpr Platform built_for() {
#if defined(__ANDROID__)
    return Platform::android;
#elif defined(__APPLE__) && TARGET_OS_IPHONE
    return Platform::iphone;
#else
    return Platform::desktop;
#endif
}

// Starts as the build target, but set_platform() can change it. The code that opens links is
// chosen at compile time and does not follow it.
std::atomic<Platform> g_platform{built_for()};
std::atomic<int> g_sleep_timeout{kSleepSystem};
std::atomic<bool> g_quit{false};

// --- Random --------------------------------------------------------------

std::uint32_t system_seed() {
    try {
        // random_device may throw when the system offers no source of randomness; the time then
        // still varies the seed between runs.
        return std::random_device{}();
    } catch (const std::exception&) {
        return static_cast<std::uint32_t>(std::time(nullptr));
    }
}

// Each draw advances this one shared engine, so a repeated seed gives repeated results only if the
// draws also come in the same order.
struct Random {
    std::mutex mutex;
    std::mt19937 engine{system_seed()};
};

Random& random_state() {
    static Random r;
    return r;
}

// One raw 32-bit draw.
std::uint32_t draw() {
    Random& r = random_state();
    std::lock_guard lock(r.mutex);
    return static_cast<std::uint32_t>(r.engine());
}

double draw_unit_inclusive() {
    // Dividing by the largest 32-bit value makes both ends reachable: a draw of 0 gives 0.0 and
    // 4294967295 gives exactly 1.0.
    return draw() / 4294967295.0;
}

// --- Clock ---------------------------------------------------------------

bool is_leap(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The month must already be known to be 1 to 12, since it indexes the table directly.
int days_in_month(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && is_leap(year) ? 29 : days[month - 1];
}

// --- URLs ----------------------------------------------------------------

struct Urls {
    UrlLauncher launcher;  // empty: the default
    std::vector<std::string> opened;
    std::vector<pid_t> unreaped;  // children no reaper thread could be started for
};

Urls& urls() {
    static Urls u;
    return u;
}

// Filled by the threads that wait for openers, emptied by the main thread.
struct FailedUrls {
    std::mutex mutex;
    std::vector<std::string> urls;
};

FailedUrls& failed_urls() {
    static FailedUrls f;
    return f;
}

// A URL as it may appear in the log: unprintable bytes escaped, cut short.
std::string shown(std::string_view url) {
    // The limit counts input bytes. An escaped byte takes four characters, so the text can come
    // out longer than this.
    constexpr std::size_t kMax = 200;
    std::string out = "'";
    for (std::size_t i = 0; i < url.size() && i < kMax; ++i) {
        // Made unsigned so that bytes from 0x80 up compare as large values and not as negative
        // ones.
        auto c = static_cast<unsigned char>(url[i]);
        if (c < 0x20 || c >= 0x7f) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    if (url.size() > kMax) out += "...";
    return out + "'";
}

// Only s is folded to lower case, so the prefix must be given in lower case.
bool starts_with_nocase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = s[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

// Why the URL must not be opened, or empty when it may be.
std::string url_problem(std::string_view url) {
    if (url.empty()) return "empty URL";
    for (char ch : url) {
        auto c = static_cast<unsigned char>(ch);
        // Checked before anything is parsed, so an accepted URL holds only printable ASCII and can
        // be logged as it is.
        if (c <= 0x20 || c == 0x7f) return "space or control character in URL";
        if (c >= 0x80) return "non-ASCII character in URL (percent-encode it)";
    }
    std::string_view rest;
    if (starts_with_nocase(url, "http://")) {
        rest = url.substr(7);
    } else if (starts_with_nocase(url, "https://")) {
        rest = url.substr(8);
    } else {
        return "not an http or https URL";
    }
    std::string_view host = rest.substr(0, rest.find_first_of("/?#"));
    // The user part goes first, then the port: user@host:80 becomes host:80 and then host. The
    // last @ is the one that counts.
    if (std::size_t at = host.rfind('@'); at != std::string_view::npos) host.remove_prefix(at + 1);
    if (!host.empty() && host[0] == '[') {
        std::size_t close = host.find(']');
        // A bracketed host may contain colons, so it ends at the bracket: [ab]:80 gives ab.
        // Without a closing bracket the host is empty and the URL is refused.
        host = close == std::string_view::npos ? std::string_view() : host.substr(1, close - 1);
    } else {
        host = host.substr(0, host.find(':'));
    }
    if (host.empty()) return "no host in URL";
    return {};
}

#if defined(__ANDROID__)
// Phones hand the address to the system, which picks the browser.
bool launch_url(const std::string& url) {
    // SDL reports success as 0.
    if (SDL_OpenURL(url.c_str()) == 0) return true;
    log::warning(std::string("open url failed: ") + SDL_GetError());
    return false;
}
#else
// Collects exited children without blocking. Removal moves the last entry into the gap, so the
// index stays put to check that entry next, and the order of the list is not kept.
void reap_finished(std::vector<pid_t>& pids) {
    for (std::size_t i = 0; i < pids.size();) {
        int status = 0;
        pid_t r = waitpid(pids[i], &status, WNOHANG);
        if (r == 0) {
            ++i;
        } else {
            pids[i] = pids.back();  // done, or not ours to wait for any more
            pids.pop_back();
        }
    }
}

bool launch_with_xdg_open(const std::string& url) {
    Urls& u = urls();
    // No thread waits for these children, so each new launch collects those that have finished
    // since.
    reap_finished(u.unreaped);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    // The opener must not read the game's input or inherit its open files,
    // blocked signals or ignored signals.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    // Closes everything from descriptor 3 up and leaves standard output and error, so the opener
    // can still print.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
#endif
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    // The mask and the default set above take effect only when their flags are set here.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    char program[] = "xdg-open";
    std::string arg = url;
    // The URL is a single argument and no shell is involved, so characters such as & or ; have no
    // special meaning. The strings are local arrays because argv needs writable pointers.
    char* argv[] = {program, arg.data(), nullptr};
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, program, &actions, &attr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    // posix_spawnp() returns the error number itself, so the message comes from rc and not from
    // errno.
    if (rc != 0) {
        log::warning(std::string("open url failed: cannot start xdg-open: ") + std::strerror(rc));
        return false;
    }
    // Wait for it off the main thread so it never lingers as a zombie; its
    // exit says whether a browser took the URL.
    try {
        // The pid and URL are captured by value because the detached thread outlives this call.
        std::thread([pid, url] {
            int status = 0;
            pid_t r;
            while ((r = waitpid(pid, &status, 0)) == -1 && errno == EINTR) {
            }
            // Only a normal exit with status 0 counts as opened. A non-zero status, a death by
            // signal or a failed wait puts the URL on the failed list.
            if (r == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0) return;
            FailedUrls& f = failed_urls();
            std::lock_guard lock(f.mutex);
            f.urls.push_back(url);
        }).detach();
    } catch (const std::exception&) {
        // The opener is already running even though the thread could not start, so its pid is kept
        // for reap_finished(). Its exit status is then not reported.
        u.unreaped.push_back(pid);
    }
    // True means the opener started; whether it could open the URL is known only later.
    return true;
}

bool launch_url(const std::string& url) {
    return launch_with_xdg_open(url);
}
#endif

}  // namespace

// --- Platform ------------------------------------------------------------

Platform platform() {
    return g_platform.load();
}
void set_platform(Platform p) {
    g_platform.store(p);
}

// Compares with the names from platform_name(), case included, so the two stay in step. A new
// platform must also be added to the list in this loop.
std::optional<Platform> parse_platform(std::string_view name) {
    for (Platform p : {Platform::desktop, Platform::android, Platform::iphone})
        if (name == platform_name(p)) return p;
    return std::nullopt;
}

std::string_view platform_name(Platform p) {
    switch (p) {
        case Platform::desktop:
            return "desktop";
        case Platform::android:
            return "android";
        case Platform::iphone:
            return "iphone";
    }
    // Reached only by a value that is none of the named platforms.
    return "desktop";
}

// --- Screen sleep --------------------------------------------------------

int screen_sleep_timeout() {
    return g_sleep_timeout.load();
}

void set_screen_sleep_timeout(int seconds) {
    // The two special values are the lowest allowed. Anything below them is refused and the
    // previous setting stays.
    if (seconds < kSleepSystem) {
        log::warning("screen sleep timeout " + std::to_string(seconds) +
                     " refused: use seconds, never (-1) or system (-2)");
        return;
    }
    g_sleep_timeout.store(seconds);
}

// --- Quit ----------------------------------------------------------------

void request_quit() {
    // Only raises a flag, which stays up until clear_quit_request() lowers it.
    g_quit.store(true);
}
bool quit_requested() {
    return g_quit.load();
}
void clear_quit_request() {
    g_quit.store(false);
}

// --- Random --------------------------------------------------------------

void seed_random(std::uint32_t seed) {
    Random& r = random_state();
    std::lock_guard lock(r.mutex);
    r.engine.seed(seed);
}

int random_range(int min, int max_exclusive) {
    // An empty or reversed range uses no draw, so it does not shift the sequence that later calls
    // see.
    if (max_exclusive <= min) return min;
    // Worked out in 64 bits because the distance between two ints can be more than an int holds.
    const std::uint64_t span = static_cast<std::uint64_t>(std::int64_t{max_exclusive} - min);
    // Redraw above the last whole multiple of span so every value is equally likely.
    const std::uint64_t limit = (std::uint64_t{1} << 32) / span * span;
    std::uint64_t r = 0;
    // For a span of 10 the limit is 4294967290, so the six highest draws are thrown away; keeping
    // them would favour the results 0 to 5.
    do {
        r = draw();
    } while (r >= limit);
    // The offset can also be larger than an int, so it is added in 64 bits before narrowing.
    return static_cast<int>(std::int64_t{min} + static_cast<std::int64_t>(r % span));
}

float random_range(float min, float max_inclusive) {
    // The negated comparison covers equal and reversed bounds. As with the whole-number version,
    // these cases use no draw.
    if (!std::isfinite(min) || !std::isfinite(max_inclusive) || !(max_inclusive > min)) return min;
    // In double so that even (-max, max) does not overflow.
    double v = min + (double{max_inclusive} - min) * draw_unit_inclusive();
    // Rounding to float can step just past a bound, so the result is clamped back into the range.
    float f = static_cast<float>(v);
    if (f < min) f = min;
    if (f > max_inclusive) f = max_inclusive;
    return f;
}

float random_value() {
    // Both 0 and 1 are possible, so an index made by scaling this value must allow for exactly 1.
    return static_cast<float>(draw_unit_inclusive());
}

// --- Clock ---------------------------------------------------------------

namespace {

bool year_held(long long year) {
    return year >= kFirstClockYear && year <= kLastClockYear;
}

}  // namespace

bool clock_holds(std::time_t t) {
    std::tm tm{};
    // localtime_r() fails when the year does not fit its field, and tm is then not read. Years in
    // tm count from 1900, and the LL suffix keeps the addition from overflowing an int.
    return localtime_r(&t, &tm) && year_held(tm.tm_year + 1900LL);
}

// One clock for the whole game: these are views of now_local().
void set_clock_override(std::optional<std::time_t> t) {
    // No value removes the override.
    if (!t) {
        set_clock_for_tests(std::nullopt);
        return;
    }
    // Checked first: from_time_t overflows past the clock's range.
    if (!clock_holds(*t)) {
        log::warning("clock: " + std::to_string(*t) + " s is outside the years " +
                     std::to_string(kFirstClockYear) + " to " + std::to_string(kLastClockYear) +
                     "; the clock is unchanged");
        return;
    }
    set_clock_for_tests(std::chrono::system_clock::from_time_t(*t));
}

std::time_t now() {
    return std::chrono::system_clock::to_time_t(now_local());
}

std::string local_datetime_text(std::time_t t) {
    std::tm tm{};
    // Callers get empty text for a time that cannot be converted or whose year is out of range.
    if (!localtime_r(&t, &tm)) return {};
    const long long year = tm.tm_year + 1900LL;
    // Only what the parser reads back is written.
    if (!year_held(year)) return {};
    // Room for any int in every field, so the compiler need not know the ranges.
    char buf[96];
    std::snprintf(buf, sizeof buf, "%04lld-%02d-%02d %02d:%02d:%02d", year, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

std::string now_text() {
    return local_datetime_text(now());
}

std::optional<std::time_t> parse_datetime_text(std::string_view text) {
    // A d stands for one digit and the other characters must match exactly. Length is compared
    // first, so 2024-2-9 without its zeros and time is refused.
    static constexpr std::string_view kShape = "dddd-dd-dd dd:dd:dd";
    if (text.size() != kShape.size()) return std::nullopt;
    for (std::size_t i = 0; i < kShape.size(); ++i) {
        bool ok = kShape[i] == 'd' ? text[i] >= '0' && text[i] <= '9' : text[i] == kShape[i];
        if (!ok) return std::nullopt;
    }
    // Does no checking of its own; it relies on the shape test having proved that these positions
    // hold digits.
    auto field = [&](std::size_t at, std::size_t len) {
        int v = 0;
        for (std::size_t i = at; i < at + len; ++i) v = v * 10 + (text[i] - '0');
        return v;
    };
    const int year = field(0, 4), month = field(5, 2), day = field(8, 2);
    const int hour = field(11, 2), minute = field(14, 2), second = field(17, 2);
    // Before mktime: a stored year past the clock's end must not become a time point.
    if (!year_held(year)) return std::nullopt;
    // The month is tested first because days_in_month() needs a valid one. 2024-02-29 passes and
    // 2023-02-29 does not.
    if (month < 1 || month > 12 || day < 1 || day > days_in_month(year, month)) return std::nullopt;
    if (hour > 23 || minute > 59 || second > 59) return std::nullopt;

    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // A negative value asks mktime() to work out whether summer time applies on that date.
    tm.tm_isdst = -1;
    std::time_t t = std::mktime(&tm);
    // mktime moves a time inside a clock change's gap and reports failure as
    // -1, which is also a real time: reading the result back settles both.
    std::tm back{};
    if (!localtime_r(&t, &back)) return std::nullopt;
    // Where clocks jump from 02:00 to 03:00, 02:30 reads back as a different time and is refused
    // instead of being quietly moved.
    if (back.tm_year != year - 1900 || back.tm_mon != month - 1 || back.tm_mday != day ||
        back.tm_hour != hour || back.tm_min != minute || back.tm_sec != second)
        return std::nullopt;
    return t;
}

// --- URLs ----------------------------------------------------------------

bool open_url(std::string_view url) {
    std::string problem = url_problem(url);
    if (!problem.empty()) {
        // A refused URL may hold control bytes, so it is logged through shown() and not raw.
        log::warning("open url refused: " + problem + ": " + shown(url));
        return false;
    }
    Urls& u = urls();
    std::string accepted(url);
    log::info("open url " + accepted);
    // Recorded before the launch, so opened_urls() also lists URLs whose launch then fails.
    u.opened.push_back(accepted);
    try {
        // A custom launcher replaces the system one completely, and an exception from it is
        // reported as a failed open.
        return u.launcher ? u.launcher(accepted) : launch_url(accepted);
    } catch (const std::exception& e) {
        log::warning("open url failed: " + accepted + ": " + e.what());
        return false;
    }
}

// An empty launcher brings back the default one.
void set_url_launcher(UrlLauncher launcher) {
    urls().launcher = std::move(launcher);
}

const std::vector<std::string>& opened_urls() {
    // This is the live list and not a copy, so later calls to open_url() add to it.
    return urls().opened;
}

std::vector<std::string> take_failed_urls() {
    FailedUrls& f = failed_urls();
    std::lock_guard lock(f.mutex);
    std::vector<std::string> out;
    // Swapping under the lock empties the shared list, so each failure is logged and returned
    // once.
    out.swap(f.urls);
    for (const std::string& url : out)
        log::warning("open url failed: xdg-open could not open " + url);
    return out;
}

}  // namespace sw
