#pragma once
// SQLite's default file system with its writes counted, for tests of what a
// killed game or a full disk leaves behind. Install one WriteTrap at a time.

#include <signal.h>
#include <sqlite3.h>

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

}  // namespace test_support
