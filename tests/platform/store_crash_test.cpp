// A game killed mid-write must lose no write that had returned, and must
// leave a file that opens clean.

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/core/log.hpp"
#include "platform/store/settings_store.hpp"

namespace {

namespace fs = std::filesystem;
using sw::SettingsStore;

// Built by appending: g++ 12 warns falsely on "literal" + std::string&&.
std::string numbered(std::string_view prefix, long long n) {
    std::string out(prefix);
    out += std::to_string(n);
    return out;
}

// `kind` tells which one of i, f and text holds the value; the other two keep their empty
// defaults.
struct Write {
    std::string key;
    enum { int_value, float_value, text_value } kind;
    int i = 0;
    float f = 0.0f;
    std::string text;
};

// The child's i-th write: mostly new int keys, with keys of every type
// written over again and again.
Write write_number(int i) {
    // Must depend on i alone, since the parent works out the expected contents by calling it
    // again. Write 13 sets "name6" to "text-13", write 15 sets "level" to 15, and writes 7, 17 and
    // 27 all set "speed2".
    switch (i % 10) {
        case 3:
            return {numbered("name", i % 7), Write::text_value, 0, 0, numbered("text-", i)};
        case 5:
            return {"level", Write::int_value, i, 0, {}};
        case 7:
            return {numbered("speed", i % 5), Write::float_value, 0, i * 0.37f, {}};
        default:
            return {numbered("k", i), Write::int_value, i, 0, {}};
    }
}

void apply(SettingsStore& s, const Write& w) {
    switch (w.kind) {
        case Write::int_value:
            s.set_int(w.key, w.i);
            break;
        case Write::float_value:
            s.set_float(w.key, w.f);
            break;
        case Write::text_value:
            s.set_text(w.key, w.text);
            break;
    }
}

// Has to give the same text as the store's value_text, as the two are compared directly. to_chars
// writes the shortest form that reads back as the same float.
std::string as_text(const Write& w) {
    if (w.kind == Write::int_value) return std::to_string(w.i);
    if (w.kind == Write::text_value) return w.text;
    char buf[64];
    auto end = std::to_chars(buf, buf + sizeof buf, w.f).ptr;
    return std::string(buf, end);
}

// The store's contents after writes [0, count).
std::map<std::string, std::string> after_writes(int count) {
    std::map<std::string, std::string> out;
    for (int i = 0; i < count; ++i) {
        Write w = write_number(i);
        // A later write to the same key replaces the earlier one, as it should in the store.
        out[w.key] = as_text(w);
    }
    return out;
}

// Leaves through _exit so that the forked copy never returns into gtest or runs the parent's exit
// handlers. Any of these exits makes the parent's check for SIGKILL fail.
[[noreturn]] void run_child(const fs::path& dir, int report_fd) {
    auto store = SettingsStore::open(dir);
    if (!store) _exit(2);
    for (int i = 0; i < 200000; ++i) {
        apply(*store, write_number(i));
        // Only now has the write returned.
        if (write(report_fd, &i, sizeof i) != static_cast<ssize_t>(sizeof i)) _exit(3);
    }
    _exit(0);
}

std::string integrity(const fs::path& file) {
    sqlite3* db = nullptr;
    std::string result = "cannot open";
    // Opened without the create flag, so a missing file is an error and not a new empty database.
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            result = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        else
            result = sqlite3_errmsg(db);
        // The statement owns the text returned above, so finalizing has to wait until `result` has
        // its copy. It must still come before the close, which fails while a statement is open.
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return result;
}

TEST(StoreCrash, KilledWriterLosesNothingThatReturned) {
    sw::log::set_quiet(true);
    constexpr int kRuns = 60;
    // A fixed seed repeats the same delays in every run of the test, though where each kill lands
    // still depends on scheduling.
    constexpr unsigned kSeed = 20240611;
    std::mt19937 rng(kSeed);
    std::random_device rd;
    const fs::path root =
        fs::temp_directory_path() /
        ("sw-store-crash-" + std::to_string(getpid()) + "-" + std::to_string(rd()));
    int mid_stream = 0;

    for (int run = 0; run < kRuns; ++run) {
        // Every fifth kill may land while the store is still opening; the
        // rest wait for the first write and then land somewhere in the stream.
        const bool during_open = run % 5 == 0;
        const int delay_us = std::uniform_int_distribution<int>(0, during_open ? 3000 : 20000)(rng);
        SCOPED_TRACE("run " + std::to_string(run) + ", kill after " + std::to_string(delay_us) +
                     " us" + (during_open ? " from start" : " from the first write"));
        const fs::path dir = root / std::to_string(run);
        fs::create_directories(dir);

        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(fds[0]);
            run_child(dir, fds[1]);
        }
        // The parent must drop its copy of the write end. Otherwise read() would never see the end
        // of the pipe and the draining loop would hang after the child's death.
        close(fds[1]);

        std::vector<int> reported;
        std::string pending;
        auto read_some = [&]() {
            char buf[4096];
            ssize_t n = read(fds[0], buf, sizeof buf);
            if (n <= 0) return false;
            pending.append(buf, static_cast<std::size_t>(n));
            // A read can end in the middle of an int. With 10 bytes pending and 4-byte ints, 8 are
            // decoded and 2 wait for the next read.
            std::size_t whole = pending.size() / sizeof(int) * sizeof(int);
            for (std::size_t at = 0; at < whole; at += sizeof(int)) {
                int v;
                std::memcpy(&v, pending.data() + at, sizeof v);
                reported.push_back(v);
            }
            pending.erase(0, whole);
            return true;
        };
        // Turns false if the pipe ends before the first report, which means the child stopped
        // without being killed.
        bool alive = true;
        if (!during_open)
            while (reported.empty() && (alive = read_some())) {
            }
        usleep(static_cast<useconds_t>(delay_us));
        kill(child, SIGKILL);
        int status = 0;
        // Reports already in the pipe outlive the child, so they can be drained after it has been
        // reaped.
        waitpid(child, &status, 0);
        while (read_some()) {
        }
        close(fds[0]);
        ASSERT_TRUE(alive && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the writer ended by itself, status " << status;
        // The reports must run 0, 1, 2 and so on without a gap; only then does their count equal
        // the number of writes that returned.
        for (std::size_t i = 0; i < reported.size(); ++i)
            ASSERT_EQ(reported[i], static_cast<int>(i));
        if (!reported.empty()) ++mid_stream;

        const fs::path file = dir / "settings.sqlite";
        // An early kill can come before the file has been created.
        if (fs::exists(file)) {
            EXPECT_EQ(integrity(file), "ok");
        }

        // Every reported write is there; the one after it may be too.
        const int done = static_cast<int>(reported.size());
        const auto without_next = after_writes(done);
        // The kill may fall between a write and its report. With writes 0 to 4 reported, "level"
        // may already hold 5 from write 5.
        const auto with_next = after_writes(done + 1);
        std::size_t mark = sw::log::line_count();
        auto store = SettingsStore::open(dir);
        std::map<std::string, std::string> found;
        // These keys include all those of `without_next`, so one pass is enough to compare with
        // both maps.
        for (const auto& [key, value] : with_next)
            if (auto got = store->value_text(key)) found[key] = *got;
        EXPECT_TRUE(found == without_next || found == with_next)
            << done << " writes reported, " << found.size() << " keys found";
        for (const auto& line : sw::log::lines_since(mark))
            EXPECT_NE(line.rfind("ERROR ", 0), 0u) << line;
        store.reset();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::error_code ec;
    fs::remove_all(root, ec);
    // The spread of kills must reach into the stream, not only its start.
    EXPECT_GE(mid_stream, kRuns / 2);
}

}  // namespace
