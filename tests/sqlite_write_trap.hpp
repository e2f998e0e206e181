#pragma once
// SQLite's default file system with its writes counted, for tests of what a
// killed game or a full disk leaves behind. Install one WriteTrap at a time.
// kill_sweep kills a forked writer at each write in turn.

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace test_support {

struct MethodsPatch {
    const sqlite3_io_methods* real = nullptr;
    sqlite3_io_methods patched{};
};

// The default file system with its writes counted: at write number `stop_at`
// the process dies before writing, or after writing half (a torn write), or
// that write and every later one fail as on a full disk.
struct WriteTrap {
    enum Mode { count, die_before, die_torn, full } static inline mode = count;
    static inline int stop_at = -1;
    static inline int writes = 0;

    static inline MethodsPatch patches[8];
    static inline sqlite3_vfs* real_vfs = nullptr;
    static inline sqlite3_vfs vfs{};

    static const sqlite3_io_methods* real_methods(sqlite3_file* f) {
        for (MethodsPatch& p : patches)
            if (f->pMethods == &p.patched) return p.real;
        return nullptr;
    }
    static int write(sqlite3_file* f, const void* data, int n, sqlite3_int64 offset) {
        const sqlite3_io_methods* real = real_methods(f);
        const int number = writes++;
        if (mode != count && number >= stop_at) {
            if (mode == full) return SQLITE_FULL;
            if (mode == die_torn && number == stop_at) real->xWrite(f, data, n / 2, offset);
            raise(SIGKILL);
        }
        return real->xWrite(f, data, n, offset);
    }
    static int open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* out) {
        int rc = real_vfs->xOpen(real_vfs, name, f, flags, out);
        if (rc != SQLITE_OK || !f->pMethods) return rc;
        for (MethodsPatch& p : patches) {
            if (!p.real) {
                p.real = f->pMethods;
                p.patched = *f->pMethods;
                p.patched.xWrite = write;
            }
            if (p.real == f->pMethods) {
                f->pMethods = &p.patched;
                break;
            }
        }
        return rc;
    }
    // Every write from now on fails, or none.
    static void set_full(bool on) {
        mode = on ? full : count;
        stop_at = 0;
    }
    // Stops at the `after`th write from now (0: the next one).
    static void arm(Mode m, int after) {
        mode = m;
        stop_at = writes + after;
    }

    WriteTrap(Mode m = count, int at = -1) {
        mode = m;
        stop_at = at;
        writes = 0;
        real_vfs = sqlite3_vfs_find(nullptr);
        vfs = *real_vfs;
        vfs.zName = "sw-write-trap";
        vfs.xOpen = open;
        sqlite3_vfs_register(&vfs, 1);
    }
    ~WriteTrap() {
        mode = count;
        sqlite3_vfs_unregister(&vfs);
        sqlite3_vfs_register(real_vfs, 1);
    }
};

// One run of a kill sweep: killed before write `write` (or halfway
// through it when torn), or it finished.
struct KillRun {
    int write;
    bool torn;
    bool finished;
};

// Kills a writer at every write in turn. For each k from 0, and for a kill
// before the write and one halfway through it: `seed(dir)` lays down a fresh
// folder, then a forked child runs `prepare(dir)` with its writes counted but
// spared and `act(dir)` until its k-th write kills it (a child that finds
// something wrong exits with a code other than 0). `check(dir, run)` then
// looks at what the relaunch finds. A mode ends when a child finishes.
// Returns the number of kills.
template <class Seed, class Prepare, class Act, class Check>
int kill_sweep(const std::filesystem::path& root, Seed seed, Prepare prepare, Act act,
               Check check) {
    int kills = 0;
    for (WriteTrap::Mode mode : {WriteTrap::die_before, WriteTrap::die_torn}) {
        const bool torn = mode == WriteTrap::die_torn;
        for (int k = 0;; ++k) {
            SCOPED_TRACE(std::string(torn ? "torn " : "") + "write " + std::to_string(k));
            const std::filesystem::path dir =
                root / (std::to_string(mode) + "-" + std::to_string(k));
            seed(dir);
            const pid_t child = fork();
            if (child < 0) {
                ADD_FAILURE() << "fork failed";
                return kills;
            }
            if (child == 0) {
                WriteTrap trap;
                prepare(dir);
                WriteTrap::arm(mode, k);
                act(dir);
                _exit(0);
            }
            int status = 0;
            waitpid(child, &status, 0);
            const bool finished = WIFEXITED(status) && WEXITSTATUS(status) == 0;
            if (!finished && !(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)) {
                ADD_FAILURE() << "the writer ended with status " << status;
                return kills;
            }
            check(dir, KillRun{k, torn, finished});
            if (::testing::Test::HasFatalFailure()) return kills;
            if (finished) break;
            ++kills;
            if (k >= 500) {
                ADD_FAILURE() << "the writer never finished";
                return kills;
            }
        }
    }
    return kills;
}

}  // namespace test_support
