#include "platform/services/app_services.hpp"

#include "platform/core/log.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        // Copied into a string, because the pointer from getenv may no longer be valid once setenv
        // changes the variable.
        if (const char* old = std::getenv(name)) old_ = old;
        setenv(name, value.c_str(), 1);
        // Makes the C library read TZ again, since localtime_r is not required to do so itself.
        // For other variables, such as PATH, it changes nothing.
        tzset();
    }
    ~ScopedEnv() {
        // A variable that was unset is removed again and not left as an empty string, which
        // programs can tell apart.
        if (old_) {
            setenv(name_, old_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
        tzset();
    }

  private:
    // Only the pointer is kept, so the name must outlive this object. The tests pass string
    // literals.
    const char* name_;
    // Empty when the variable was not set before.
    std::optional<std::string> old_;
};

// A fake launcher that records what it was given.
class FakeLauncher {
  public:
    FakeLauncher() {
        // The lambda captures this object, so the destructor has to take it out again. Otherwise a
        // later open_url would call into a destroyed launcher.
        sw::set_url_launcher([this](const std::string& url) {
            calls.push_back(url);
            return result;
        });
    }
    ~FakeLauncher() { sw::set_url_launcher({}); }

    std::vector<std::string> calls;
    // What the launcher reports back; open_url passes a false on to its caller.
    bool result = true;
};

// Looks only at lines from index `from` on, so a test takes line_count() before the call it checks
// and does not match older lines.
bool log_has(std::size_t from, const std::string& text) {
    for (const std::string& line : sw::log::lines_since(from))
        if (line.find(text) != std::string::npos) return true;
    return false;
}

TEST(AppServices, UrlAcceptedOrRefused) {
    sw::log::set_quiet(true);
    struct Case {
        std::string url;
        bool accepted;
    };
    // Accepted addresses have http or https in any letter case, a host that is not empty, and only
    // printable ASCII without spaces. A user name or a port alone is no host. The case with a zero
    // byte gives its length, 12 characters plus the zero and the x, because a plain literal would
    // end at the zero and leave an acceptable address.
    const Case cases[] = {
        {"https://example.com/x", true},
        {"HTTP://a.b", true},
        {"hTtPs://a.b/path?q=1#frag", true},
        {"https://user@example.com:8080/", true},
        {"http://[::1]:8080/", true},
        {"https://example.com/?q=$(reboot);x`id`", true},  // harmless: no shell involved
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"http://", false},
        {"https:///path", false},
        {"http://user@/", false},
        {"http://:80/", false},
        {"http://[]/", false},
        {"https://a b", false},
        {"https://a.b/\tx", false},
        {"https://a.b/\nx", false},
        {std::string("https://a.b/\0x", 14), false},
        {"https://a.b/\x7f", false},
        {"https://b\xc3\xa4r.de", false},
        {"ftp://x", false},
        {"http:/x.com", false},
        {"-https://x.com", false},
        {" https://x.com", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        FakeLauncher fake;
        // opened_urls() grows over the whole run, so the test compares with its size before the
        // call and not with zero.
        std::size_t opened_before = sw::opened_urls().size();
        std::size_t log_from = sw::log::line_count();
        EXPECT_EQ(sw::open_url(c.url), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(fake.calls, std::vector<std::string>{c.url});
            ASSERT_EQ(sw::opened_urls().size(), opened_before + 1);
            EXPECT_EQ(sw::opened_urls().back(), c.url);
            EXPECT_TRUE(log_has(log_from, "open url " + c.url));
        } else {
            EXPECT_TRUE(fake.calls.empty());
            EXPECT_EQ(sw::opened_urls().size(), opened_before);
            EXPECT_TRUE(log_has(log_from, "WARNING open url refused: "));
        }
    }
}

// The refused address is written to the log with its newline as the four characters \x0a. Printed
// raw, the text after it would look like a log entry of its own.
TEST(AppServices, RefusalLogNeverCarriesRawControlBytes) {
    sw::log::set_quiet(true);
    std::size_t from = sw::log::line_count();
    EXPECT_FALSE(sw::open_url("https://a.b/\nERROR forged line"));
    auto lines = sw::log::lines_since(from);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].find('\n'), std::string::npos);
    EXPECT_NE(lines[0].find("\\x0a"), std::string::npos);
}

// The single recorded call shows that a failed launch is not tried again.
TEST(AppServices, LauncherFailureIsReported) {
    FakeLauncher fake;
    fake.result = false;
    EXPECT_FALSE(sw::open_url("https://example.com/"));
    EXPECT_EQ(fake.calls.size(), 1u);
}

class AppServicesDefaultLauncher : public ::testing::Test {
  protected:
    void SetUp() override {
        sw::log::set_quiet(true);
        // The process id keeps test programs running at the same time out of each other's
        // directory. An old directory with the same id is removed first.
        dir_ = fs::temp_directory_path() / ("sw_app_services_" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path dir_;
};

TEST_F(AppServicesDefaultLauncher, PassesTheUrlAsOneArgument) {
    // A stand-in opener that writes its arguments where the test can read them.
    fs::path opener = dir_ / "xdg-open";
    {
        // The enclosing block closes the file, so the whole script is on disk before open_url
        // starts it.
        std::ofstream f(opener);
        // Writes the number of arguments and then each argument, with a bar after each, as printf
        // repeats its format. The output goes to a temporary name and is then renamed, so the
        // waiting test cannot read a half-written file.
        f << "#!/bin/sh\n"
             "d=$(dirname \"$0\")\n"
             "printf '%s|' \"$#\" \"$@\" > \"$d/args.tmp\" && mv \"$d/args.tmp\" \"$d/args\"\n";
    }
    fs::permissions(opener, fs::perms::owner_all);
    // The test directory comes first, so its xdg-open is found before an installed one. The other
    // directories supply the commands that the script calls.
    ScopedEnv path("PATH", dir_.string() + ":/usr/bin:/bin");

    const std::string url = "https://example.com/?q=$(id);'a'&b=\"c\"`id`|*";
    ASSERT_TRUE(sw::open_url(url));

    // It runs in the background: wait (generously) for it to finish.
    fs::path args = dir_ / "args";
    // Waits up to 1000 times 10 ms, about 10 s, and stops as soon as the file exists.
    for (int i = 0; i < 1000 && !fs::exists(args); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(args);
    std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The leading 1 is the proof: had a shell split or expanded the address, the count or the text
    // would differ.
    EXPECT_EQ(got, "1|" + url + "|");
}

TEST_F(AppServicesDefaultLauncher, MissingOpenerIsAWarningNotACrash) {
    // With no opener on PATH the start itself fails, so open_url can return false straight away.
    // An opener that starts and fails later is reported through take_failed_urls() instead.
    ScopedEnv path("PATH", dir_.string());  // empty: no xdg-open to find
    std::size_t from = sw::log::line_count();
    EXPECT_FALSE(sw::open_url("https://example.com/"));
    EXPECT_TRUE(log_has(from, "WARNING open url failed: cannot start xdg-open"));
}

// A nonzero exit and death by a signal both count as failure. open_url has already returned true
// by then, so the address comes back through take_failed_urls().
TEST_F(AppServicesDefaultLauncher, AnOpenerThatFailsLaterHandsItsUrlBackOnce) {
    struct Case {
        const char* what;
        const char* body;  // of the stand-in opener, after it marks that it ran
        bool failed;
    };
    const Case cases[] = {
        {"opened", "exit 0", false},
        {"no browser set up", "exit 3", true},
        {"killed", "kill -9 $$", true},
    };
    ScopedEnv path("PATH", dir_.string() + ":/usr/bin:/bin");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::path opener = dir_ / "xdg-open", ran = dir_ / "ran";
        // A marker left by the previous case would end the wait below before this opener had run.
        fs::remove(ran);
        {
            std::ofstream f(opener);
            // The marker is made before the case's own command, so even the opener that kills
            // itself leaves it behind.
            f << "#!/bin/sh\ntouch \"$(dirname \"$0\")/ran\"\n" << c.body << "\n";
        }
        fs::permissions(opener, fs::perms::owner_all);
        // The first letter of the case name makes the addresses differ, so a late report from one
        // case cannot pass for another's.
        const std::string url = std::string("https://example.com/") + c.what[0];
        ASSERT_TRUE(sw::open_url(url)) << "it started";
        for (int i = 0; i < 1000 && !fs::exists(ran); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Its exit reaches the waiting thread a moment after it ran.
        std::vector<std::string> failed;
        // Stops at the first report, which keeps the next call from overwriting it. A successful
        // opener uses all 100 rounds, giving a wrong report a full second to turn up.
        for (int i = 0; i < 100 && failed.empty(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            failed = sw::take_failed_urls();
        }
        EXPECT_EQ(failed, c.failed ? std::vector<std::string>{url} : std::vector<std::string>{});
        EXPECT_TRUE(sw::take_failed_urls().empty()) << "handed out once";
    }
}

TEST(AppServices, DateTimeRoundTrip) {
    // A zone with summer time, so the clock-change cases are real.
    ScopedEnv tz("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
    auto t = sw::parse_datetime_text("2026-01-01 00:00:00");
    ASSERT_TRUE(t);
    EXPECT_EQ(*t, 1767222000);  // 2025-12-31 23:00:00 UTC
    // On 2026-03-29 the clocks jump from 02:00 to 03:00, so 03:00 is the first moment of summer
    // time. On 2026-10-25 the time 02:30 occurs twice, and either reading must turn back into the
    // same text.
    for (const char* text : {"2026-07-15 13:45:09", "2024-02-29 23:59:59", "1999-12-31 00:00:00",
                             "2026-03-29 03:00:00", "2026-10-25 02:30:00"}) {
        SCOPED_TRACE(text);
        auto parsed = sw::parse_datetime_text(text);
        ASSERT_TRUE(parsed);
        EXPECT_EQ(sw::local_datetime_text(*parsed), text);
    }
    for (std::time_t when : {std::time_t{0}, std::time_t{1767222000}, std::time_t{1782000123}}) {
        std::string text = sw::local_datetime_text(when);
        EXPECT_EQ(sw::parse_datetime_text(text), when) << text;
    }

    sw::set_clock_override(std::time_t{1767222000});
    EXPECT_EQ(sw::now(), 1767222000);
    EXPECT_EQ(sw::now_text(), "2026-01-01 00:00:00");
    // Removes the override, so later tests get the real time again.
    sw::set_clock_override(std::nullopt);
    EXPECT_NE(sw::now(), 1767222000);
}

TEST(AppServices, DateTimeRejected) {
    ScopedEnv tz("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
    // The layout is fixed, with two-digit fields, one space and nothing before or after. Values
    // must also exist in the calendar: April has 30 days and 2026 is no leap year. A 60th second
    // is refused as well.
    for (const std::string text : {
             "2026-13-01 00:00:00", "2026-00-10 00:00:00", "2026-01-00 00:00:00",
             "2026-04-31 00:00:00", "2026-02-29 00:00:00", "2026-01-01 24:00:00",
             "2026-01-01 00:60:00", "2026-01-01 00:00:60", "2026-01-01 00:00:00x",
             " 2026-01-01 00:00:00", "", "2026-1-1 0:0:0", "2026-01-01T00:00:00",
             "2026/01/01 00:00:00", "+026-01-01 00:00:00",
             "2026-03-29 02:30:00",  // skipped when the clocks went forward
         }) {
        EXPECT_FALSE(sw::parse_datetime_text(text)) << text;
    }
}

// The clock's nanosecond time points end in 2262: a date outside the years
// it holds is refused before it becomes one, and never written.
TEST(AppServices, DatesOnlyInTheClocksYears) {
    ScopedEnv tz("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
    struct Case {
        const char* text;
        bool read;
    } cases[] = {
        {"1970-01-01 00:00:00", true},  // before the epoch in this zone
        {"2200-12-31 23:59:59", true},
        {"1969-12-31 23:59:59", false},
        {"2201-01-01 00:00:00", false},
        {"1677-09-21 00:12:43", false},  // the time points' first second
        {"1900-01-01 00:00:00", false},
        {"2262-04-11 23:47:16", false},  // their last
        {"2300-01-01 00:00:00", false},
        {"9999-12-31 23:59:59", false},
        {"0000-01-01 00:00:00", false},
        {"-001-01-01 00:00:00", false},
        {"99999999999999999999-01-01 00:00:00", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto t = sw::parse_datetime_text(c.text);
        EXPECT_EQ(t.has_value(), c.read);
        if (t) {
            EXPECT_EQ(sw::local_datetime_text(*t), c.text);
        }
    }
    // These are the first and last seconds accepted, and the loop below tries the second beyond
    // each. The limits follow local years: midnight on 1970-01-01 in this zone is one hour before
    // the epoch, hence -3600.
    EXPECT_EQ(sw::local_datetime_text(-3600), "1970-01-01 00:00:00");
    EXPECT_EQ(sw::local_datetime_text(7289650799), "2200-12-31 23:59:59");
    // At the far ends of a 64-bit time_t the year no longer fits the int in std::tm, so the range
    // check has to cope with values that cannot be converted.
    for (std::time_t t : {std::time_t{-3601}, std::time_t{7289650800}, std::time_t{-(1LL << 40)},
                          std::time_t{1LL << 40}, std::numeric_limits<std::time_t>::min(),
                          std::numeric_limits<std::time_t>::max()}) {
        EXPECT_EQ(sw::local_datetime_text(t), "") << t;
        EXPECT_FALSE(sw::clock_holds(t)) << t;
    }

    // The clock is not moved to a moment it cannot hold.
    sw::set_clock_override(std::time_t{1767222000});
    // A refused override leaves the earlier one in force; it does not fall back to the real time.
    for (std::time_t t : {std::time_t{7289650800}, std::numeric_limits<std::time_t>::max(),
                          std::numeric_limits<std::time_t>::min()}) {
        sw::set_clock_override(t);
        EXPECT_EQ(sw::now(), 1767222000) << t;
    }
    sw::set_clock_override(std::nullopt);
}

TEST(AppServices, RandomReproducibleAndInRange) {
    auto sequence = [] {
        std::vector<float> out;
        for (int i = 0; i < 50; ++i) {
            // Whole-number arguments pick the int version and float arguments the float one. The
            // values from -5 to 4 are exact as floats, so the sequences can be compared for
            // equality.
            out.push_back(static_cast<float>(sw::random_range(-5, 5)));
            out.push_back(sw::random_range(1.0f, 2.0f));
            out.push_back(sw::random_value());
        }
        return out;
    };
    sw::seed_random(1234);
    std::vector<float> first = sequence();
    sw::seed_random(1234);
    EXPECT_EQ(sequence(), first);
    sw::seed_random(1235);
    EXPECT_NE(sequence(), first);

    // Our own range mapping: the same seed gives these numbers everywhere.
    sw::seed_random(42);
    std::vector<int> dice;
    for (int i = 0; i < 8; ++i) dice.push_back(sw::random_range(1, 7));
    EXPECT_EQ(dice, (std::vector<int>{1, 6, 5, 5, 1, 6, 5, 3}));

    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        int v = sw::random_range(-3, 3);
        ASSERT_GE(v, -3);
        // The int version excludes its upper bound, while the float checks allow theirs.
        ASSERT_LT(v, 3);
        seen.insert(v);
        float f = sw::random_range(-1.5f, 0.5f);
        ASSERT_GE(f, -1.5f);
        ASSERT_LE(f, 0.5f);
        float u = sw::random_value();
        ASSERT_GE(u, 0.0f);
        ASSERT_LE(u, 1.0f);
        // The width of this range, 4294967295, does not fit an int, so computing it as INT_MAX -
        // INT_MIN in int would overflow.
        int wide = sw::random_range(INT_MIN, INT_MAX);
        ASSERT_LT(wide, INT_MAX);
        // The width here is 6e38, beyond the largest float of about 3.4e38. Computed in float it
        // would become infinite.
        float huge = sw::random_range(-3e38f, 3e38f);
        ASSERT_TRUE(huge >= -3e38f && huge <= 3e38f);
    }
    EXPECT_EQ(seen.size(), 6u);  // every value turns up

    // An empty or reversed range gives the lower bound, as does an upper bound that is NaN or
    // infinite.
    EXPECT_EQ(sw::random_range(4, 4), 4);
    EXPECT_EQ(sw::random_range(4, -10), 4);
    EXPECT_EQ(sw::random_range(2.5f, 2.5f), 2.5f);
    EXPECT_EQ(sw::random_range(2.5f, 1.0f), 2.5f);
    EXPECT_EQ(sw::random_range(2.5f, NAN), 2.5f);
    EXPECT_EQ(sw::random_range(0.0f, INFINITY), 0.0f);
}

TEST(AppServices, PlatformNames) {
    for (sw::Platform p : {sw::Platform::desktop, sw::Platform::android, sw::Platform::iphone})
        EXPECT_EQ(sw::parse_platform(sw::platform_name(p)), p);
    for (const char* bad : {"", "Desktop", "ios", "android "})
        EXPECT_FALSE(sw::parse_platform(bad)) << bad;
    // The view holds six letters and a zero byte. Its full length counts, so a comparison that
    // stopped at the zero would wrongly accept it.
    EXPECT_FALSE(sw::parse_platform(std::string_view("iphone\0", 7)));

    // The platform is shared by the whole process, so the value found here is put back at the end.
    sw::Platform was = sw::platform();
    sw::set_platform(sw::Platform::android);
    EXPECT_EQ(sw::platform(), sw::Platform::android);
    sw::set_platform(was);
}

TEST(AppServices, ScreenSleepAndQuit) {
    sw::log::set_quiet(true);
    int was = sw::screen_sleep_timeout();
    sw::set_screen_sleep_timeout(sw::kSleepNever);
    EXPECT_EQ(sw::screen_sleep_timeout(), sw::kSleepNever);
    sw::set_screen_sleep_timeout(-7);  // refused, old value kept
    EXPECT_EQ(sw::screen_sleep_timeout(), sw::kSleepNever);
    sw::set_screen_sleep_timeout(30);
    EXPECT_EQ(sw::screen_sleep_timeout(), 30);
    sw::set_screen_sleep_timeout(was);

    // Cleared first, because an earlier request would stay set and make the next check fail.
    sw::clear_quit_request();
    EXPECT_FALSE(sw::quit_requested());
    sw::request_quit();
    EXPECT_TRUE(sw::quit_requested());
    sw::clear_quit_request();
    EXPECT_FALSE(sw::quit_requested());
}

}  // namespace
