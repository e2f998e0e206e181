// Batches saved all or nothing, tables that refuse writes moved aside, and
// stores that cannot be written opened read-only with their progress.
#include <errno.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/log.hpp"
#include "platform/store/settings_store.hpp"
#include "sqlite_write_trap.hpp"
#include "test_files.hpp"

namespace {

namespace fs = std::filesystem;
using sw::SettingsStore;
using test_support::read_bytes;
using test_support::WriteTrap;

// Returns the log lines containing `part` from index `from` on. Callers take `from` out of
// line_count() first, so that lines logged by earlier cases are not counted.
std::vector<std::string> lines_with(std::size_t from, std::string_view part) {
    std::vector<std::string> out;
    for (auto& l : sw::log::lines_since(from))
        if (l.find(part) != std::string::npos) out.push_back(l);
    return out;
}

void exec(const fs::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* err = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err), SQLITE_OK)
        << sql << ": " << (err ? err : "");
    sqlite3_free(err);
    sqlite3_close(db);
}

// Every int key in the file, read behind the store's back.
std::map<std::string, int> on_disk(const fs::path& file) {
    std::map<std::string, int> out;
    sqlite3* db = nullptr;
    // Opened read-only, so that looking does not create a file. A missing file or table gives an
    // empty map, the same as a table without int rows. As a second connection it sees only what
    // has been committed, which lets a test tell a saved batch from an open one.
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT key, value FROM settings WHERE type = 'int'", -1, &st,
                               nullptr) == SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW)
                out[reinterpret_cast<const char*>(sqlite3_column_text(st, 0))] =
                    sqlite3_column_int(st, 1);
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return out;
}

// Takes just the keys the batch cases use. A key the store lacks is left out instead of read as a
// default, so that comparing maps tells an undone first write from a stored 0.
std::map<std::string, int> in_memory(const SettingsStore& s) {
    std::map<std::string, int> out;
    for (const char* key : {"a", "b", "c", "x", "y"})
        if (s.has(key)) out[key] = s.get_int(key);
    return out;
}

// Gives each test a new folder of its own. Tests that fork rely on their children leaving through
// _exit: a child that returned into the test would run TearDown too and delete the folder under
// its parent.
class StoreWholeTest : public testing::Test {
  protected:
    void SetUp() override {
        sw::log::set_quiet(true);
        std::random_device rd;
        dir_ = fs::temp_directory_path() /
               ("sw-store-whole-" + std::to_string(getpid()) + "-" + std::to_string(rd()));
        fs::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ec;
        // The entries of a folder without write permission cannot be deleted, so the owner's
        // rights come back first. The error_code overloads report a failed cleanup instead of
        // throwing.
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir_, ec);
    }
    fs::path file() const { return dir_ / "settings.sqlite"; }
    fs::path dir_;
};

TEST_F(StoreWholeTest, ABatchReachesTheFileOnlyWhenTheOutermostEnds) {
    auto s = SettingsStore::open(dir_);
    {
        SettingsStore::Batch outer(*s);
        s->set_int("a", 1);
        {
            SettingsStore::Batch inner(*s);
            s->set_int("b", 2);
        }
        EXPECT_EQ(s->get_int("b"), 2);  // reads see the batch
        // The inner batch has ended by now, so an empty file shows that its end is not a commit.
        EXPECT_TRUE(on_disk(file()).empty());
        s->flush();  // a flush does not save half a batch either
        EXPECT_TRUE(on_disk(file()).empty());
    }
    EXPECT_EQ(on_disk(file()), (std::map<std::string, int>{{"a", 1}, {"b", 2}}));
}

TEST_F(StoreWholeTest, ABatchThatCannotBeSavedIsUndoneInMemory) {
    struct Case {
        // Also names the case's folder, so it must be unique and hold no slash.
        const char* what;
        bool unsaved_before;  // a write lost to a full disk before the batch
        // The disk fills up after the last write of the batch, so it is the outermost end that
        // fails.
        bool full_at_end;
        bool throws;
        std::map<std::string, int> memory;  // after the batch
        std::map<std::string, int> disk;    // after room again and one more write
        const char* logged;
    };
    // The file holds a = 10; the batch sets a = 11 and, nested, c = 3.
    const Case cases[] = {
        {"saved",
         false,
         false,
         false,
         {{"a", 11}, {"c", 3}},
         {{"a", 11}, {"c", 3}, {"y", 1}},
         nullptr},
        {"disk full at the end",
         false,
         true,
         false,
         {{"a", 10}},
         {{"a", 10}, {"y", 1}},
         "changes to 'a', 'c' not saved"},
        {"ended by an exception",
         false,
         false,
         true,
         {{"a", 10}},
         {{"a", 10}, {"y", 1}},
         "(it ended by an error); undone in memory"},
        {"a lost write before it stays and is saved later",
         true,
         true,
         false,
         {{"a", 10}, {"x", 5}},
         {{"a", 10}, {"x", 5}, {"y", 1}},
         "undone in memory"},
        {"a lost write before it goes with it",
         true,
         false,
         false,
         {{"a", 11}, {"c", 3}, {"x", 5}},
         {{"a", 11}, {"c", 3}, {"x", 5}, {"y", 1}},
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path sub = dir_ / c.what;
        WriteTrap disk;
        auto s = SettingsStore::open(sub);
        s->set_int("a", 10);
        if (c.unsaved_before) {
            WriteTrap::set_full(true);
            // With the disk full, x = 5 stays in memory as an unsaved change. It does not belong
            // to the batch, so undoing the batch must leave it alone.
            s->set_int("x", 5);
            WriteTrap::set_full(false);
        }
        // Taken after the lost write, so that an error logged for it is not counted against the
        // batch.
        std::size_t mark = sw::log::line_count();
        try {
            SettingsStore::Batch outer(*s);
            s->set_int("a", 11);
            {
                SettingsStore::Batch inner(*s);
                s->set_int("c", 3);
            }
            // Set once both values are written and the inner batch has ended, so that only the
            // outer batch's end meets the full disk. In the fourth case that puts a back from 11
            // to 10 and drops c, while x = 5 stays.
            WriteTrap::set_full(c.full_at_end);
            // Unwinding ends the outer batch through its destructor, just as a normal exit does,
            // yet the values must be undone although the disk has room.
            if (c.throws) throw std::runtime_error("a step failed");
        } catch (const std::runtime_error&) {
        }
        WriteTrap::set_full(false);
        EXPECT_EQ(in_memory(*s), c.memory);
        auto errors = lines_with(mark, "ERROR ");
        if (c.logged) {
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_NE(errors[0].find(c.logged), std::string::npos) << errors[0];
        } else {
            EXPECT_TRUE(errors.empty()) << errors.front();
        }
        // With room again, one more write must go through and carry any earlier lost write with
        // it: in the fourth case the file ends up with x = 5 beside y = 1, but nothing of the
        // undone batch.
        s->set_int("y", 1);
        EXPECT_FALSE(s->has_unsaved_changes());
        s.reset();
        EXPECT_EQ(on_disk(sub / "settings.sqlite"), c.disk);
    }
}

// Each file can be read but fails when the store writes to it. The store must keep the old file
// unchanged under another name, start an empty one and save there.
TEST_F(StoreWholeTest, ATableThatRefusesWritesIsMovedAside) {
    // Left without its closing parenthesis, so that a case can add a column or close the table.
    const char* kTable =
        "CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value NOT "
        "NULL";
    struct Case {
        const char* what;
        std::string sql;  // run on a file that holds coins = 5
    };
    // The cases fail in different ways. ABORT and FAIL make the statement return an error, while
    // IGNORE skips the row and reports success, so an error code alone does not reveal it. The
    // update trigger lets a new key in and fires only when an existing row is changed.
    const Case cases[] = {
        {"an extra NOT NULL column",
         std::string(kTable) + ", owner TEXT NOT NULL); INSERT INTO settings VALUES('coins', "
                               "'int', 5, 'someone')"},
        {"a trigger that aborts inserts",
         std::string(kTable) + "); INSERT INTO settings VALUES('coins', 'int', 5); "
                               "CREATE TRIGGER no BEFORE INSERT ON settings BEGIN SELECT "
                               "RAISE(ABORT, 'not here'); END"},
        {"a trigger that fails updates",
         std::string(kTable) + "); INSERT INTO settings VALUES('coins', 'int', 5); "
                               "CREATE TRIGGER no BEFORE UPDATE ON settings BEGIN SELECT "
                               "RAISE(FAIL, 'not here'); END"},
        {"a trigger that drops inserts",
         std::string(kTable) + "); INSERT INTO settings VALUES('coins', 'int', 5); "
                               "CREATE TRIGGER no BEFORE INSERT ON settings BEGIN SELECT "
                               "RAISE(IGNORE); END"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path sub = dir_ / c.what;
        fs::create_directories(sub);
        const fs::path f = sub / "settings.sqlite";
        exec(f, c.sql);
        const std::string original = read_bytes(f);

        std::size_t mark = sw::log::line_count();
        {
            auto s = SettingsStore::open(sub);
            EXPECT_FALSE(s->has("coins"));
            EXPECT_FALSE(s->read_only());
            s->set_int("coins", 7);
            EXPECT_FALSE(s->has_unsaved_changes());
        }
        auto errors = lines_with(mark, "ERROR ");
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find("refuses writes"), std::string::npos) << errors[0];
        std::vector<fs::path> aside;
        // Finds the moved file by the mark in its name, leaving out a write-ahead log moved along
        // with it, which would otherwise count as a second file.
        for (auto& e : fs::directory_iterator(sub))
            if (e.path().filename().string().find(".corrupt-") != std::string::npos &&
                e.path().extension() != ".sqlite-wal")
                aside.push_back(e.path());
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(read_bytes(aside[0]), original) << "moved aside as it was found";

        mark = sw::log::line_count();
        EXPECT_EQ(SettingsStore::open(sub)->get_int("coins"), 7);
        EXPECT_TRUE(lines_with(mark, "ERROR ").empty());
    }
}

// What a store opened on a folder that cannot be written showed.
struct ReadOnlySeen {
    bool read_only, unsaved_before, unsaved_after;
    int coins, owned, coins_after, errors;
};

// chmod takes away write permission, which root can ignore; a read-only mount refuses writes from
// root as well, but needs the right to mount.
enum class Unwritable { chmod, read_only_mount };

// Makes `dir` unwritable in this (child) process and opens the store there.
// Returns 77 when this system cannot make it so.
[[noreturn]] void open_unwritable(const fs::path& dir, Unwritable how, int report) {
    if (how == Unwritable::read_only_mount) {
        // A private mount table: the read-only view is this process's alone.
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr))
            _exit(77);
        // Two steps, because a plain bind does not take the read-only flag: the folder is first
        // bound onto itself and then remounted read-only.
        if (mount(dir.c_str(), dir.c_str(), nullptr, MS_BIND, nullptr) ||
            mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr))
            _exit(77);
    } else {
        chmod((dir / "settings.sqlite").c_str(), 0444);
        chmod(dir.c_str(), 0555);
        if (access(dir.c_str(), W_OK) == 0) _exit(77);  // root writes anyway
    }
    std::size_t mark = sw::log::line_count();
    auto s = SettingsStore::open(dir);
    ReadOnlySeen seen{};
    seen.read_only = s->read_only();
    seen.coins = s->get_int("TotalCoinsEarned", -1);
    seen.owned = s->get_int("UnlockedPlayer3", -1);
    seen.unsaved_before = s->has_unsaved_changes();
    {
        // Ends before the reward below, so that a change inside a batch and a plain one are both
        // tried: 1234 - 100 = 1134, then 1135.
        SettingsStore::Batch purchase(*s);
        s->set_int("TotalCoinsEarned", seen.coins - 100);
        s->set_int("UnlockedPlayer4", 1);
    }
    s->set_int("TotalCoinsEarned", s->get_int("TotalCoinsEarned") + 1);
    s->flush();
    seen.coins_after = s->get_int("TotalCoinsEarned", -1);
    seen.unsaved_after = s->has_unsaved_changes();
    seen.errors = static_cast<int>(lines_with(mark, "ERROR ").size());
    // _exit skips destructors and the test framework's own exit work, which belongs to the parent.
    // Code 3 means that the report was not written whole.
    _exit(write(report, &seen, sizeof seen) == sizeof seen ? 0 : 3);
}

TEST_F(StoreWholeTest, AFolderThatCannotBeWrittenShowsItsProgressReadOnly) {
    struct Case {
        const char* what;
        Unwritable how;
        bool wal_left;  // the game was killed: the last writes are in the log file
    };
    const Case cases[] = {
        {"read-only folder and file", Unwritable::chmod, false},
        {"read-only mount", Unwritable::read_only_mount, false},
        {"read-only mount with the log file left", Unwritable::read_only_mount, true},
    };
    int ran = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path sub = dir_ / c.what;
        // Returns the store still open, so the caller decides how it ends: dropping the result
        // closes it normally, release() leaves it open.
        auto progress = [&sub] {
            auto s = SettingsStore::open(sub);
            s->set_int("TotalCoinsEarned", 1234);
            s->set_int("UnlockedPlayer3", 1);
            return s;
        };
        if (c.wal_left) {
            // Killed: the rows are in the write-ahead log only.
            pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                // Giving up ownership means that no destructor closes the store. SQLite normally
                // folds the log into the main file when the last connection closes, and this case
                // needs that not to happen.
                progress().release();
                _exit(0);
            }
            waitpid(child, nullptr, 0);
            ASSERT_TRUE(fs::exists(sub / "settings.sqlite-wal"));
        } else {
            progress();
        }
        const int want_coins = 1234;
        const std::string before = read_bytes(sub / "settings.sqlite");
        const std::string wal_before = read_bytes(sub / "settings.sqlite-wal");

        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(fds[0]);
            open_unwritable(sub, c.how, fds[1]);
        }
        // If the child exits without sending anything, the read below returns only when no write
        // end is left open, this process's copy included.
        close(fds[1]);
        ReadOnlySeen seen{};
        const bool reported = read(fds[0], &seen, sizeof seen) == sizeof seen;
        close(fds[0]);
        int status = 0;
        waitpid(child, &status, 0);
        // A chmod done by the child stays on disk, unlike its mounts, which go with its private
        // mount table.
        chmod(sub.c_str(), 0755);
        if (WIFEXITED(status) && WEXITSTATUS(status) == 77) continue;
        ASSERT_TRUE(reported && WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        ++ran;
        EXPECT_TRUE(seen.read_only);
        EXPECT_EQ(seen.coins, want_coins);
        EXPECT_EQ(seen.owned, 1);
        EXPECT_FALSE(seen.unsaved_before);
        // Played on in memory: the purchase and the reward count.
        EXPECT_EQ(seen.coins_after, want_coins - 100 + 1);
        EXPECT_TRUE(seen.unsaved_after);
        // One line at open, one at the first change; not one per write.
        EXPECT_EQ(seen.errors, 2);
        EXPECT_EQ(read_bytes(sub / "settings.sqlite"), before) << "nothing written";
        EXPECT_EQ(read_bytes(sub / "settings.sqlite-wal"), wal_before) << "nothing written";
    }
    if (ran == 0) GTEST_SKIP() << "this system can make no folder unwritable here";
}

// One step of the small-disk sweep: what the game showed after a purchase on
// a disk left with `free_kb` free, and what a relaunch with room found.
struct FullStep {
    int free_kb;
    bool read_only, unsaved;
    int coins, owned;                    // in memory after the purchase
    int coins_relaunch, owned_relaunch;  // on disk
    int relaunch_errors;
};

// Mounts a 512 KB memory disk over `dir`, visible to this child alone, and repeats one purchase
// with 0, 4, ... 64 KB free. Each step seeds a store, fills the disk, buys, then frees the disk
// and reopens; its record goes to the parent at once.
[[noreturn]] void purchase_on_a_small_disk(const fs::path& dir, int report) {
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) ||
        mount("sw-small", dir.c_str(), "tmpfs", 0, "size=512k"))
        _exit(77);
    const fs::path filler = dir / "filler";
    for (int free_kb = 0; free_kb <= 64; free_kb += 4) {
        const fs::path data = dir / std::to_string(free_kb);
        {
            auto s = SettingsStore::open(data);
            // Declared after the store, so it is destroyed first and commits the seed before the
            // store closes.
            SettingsStore::Batch seed(*s);
            s->set_int("TotalCoinsEarned", 1000);
            s->set_int("UnlockedPlayer1", 0);
        }
        // Fill the disk, then give back `free_kb`.
        {
            std::ofstream out(filler, std::ios::binary | std::ios::trunc);
            const std::string block(4096, 'f');
            while (out.write(block.data(), block.size())) {
            }
        }
        std::error_code ec;
        const auto size = fs::file_size(filler, ec);
        // For 16 KB free the filler is cut by 16384 bytes. The comparison keeps the unsigned
        // subtraction from wrapping when the filler is smaller than that.
        fs::resize_file(filler, size > free_kb * 1024u ? size - free_kb * 1024u : 0, ec);

        FullStep step{};
        step.free_kb = free_kb;
        {
            auto s = SettingsStore::open(data);
            {
                SettingsStore::Batch purchase(*s);
                s->set_int("TotalCoinsEarned", s->get_int("TotalCoinsEarned") - 300);
                s->set_int("UnlockedPlayer1", 1);
            }
            step.read_only = s->read_only();
            step.unsaved = s->has_unsaved_changes();
            step.coins = s->get_int("TotalCoinsEarned", -1);
            step.owned = s->get_int("UnlockedPlayer1", -1);
        }
        // Removed only after the store has closed, so that closing too happens without extra room.
        fs::remove(filler, ec);
        std::size_t mark = sw::log::line_count();
        auto again = SettingsStore::open(data);
        step.coins_relaunch = again->get_int("TotalCoinsEarned", -1);
        step.owned_relaunch = again->get_int("UnlockedPlayer1", -1);
        step.relaunch_errors = static_cast<int>(lines_with(mark, "ERROR ").size());
        again.reset();
        fs::remove_all(data, ec);
        if (write(report, &step, sizeof step) != sizeof step) _exit(3);
    }
    _exit(0);
}

TEST_F(StoreWholeTest, APurchaseOnAFullDiskIsWholeAfterARelaunch) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(fds[0]);
        purchase_on_a_small_disk(dir_, fds[1]);
    }
    // Needed for the loop below to end: read reports the end of the pipe only when every write end
    // is closed.
    close(fds[1]);
    std::vector<FullStep> steps;
    FullStep step{};
    while (read(fds[0], &step, sizeof step) == sizeof step) steps.push_back(step);
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "a small disk needs a private mount table (root)";
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    int undone = 0;
    int saved = 0;
    for (const FullStep& s : steps) {
        SCOPED_TRACE(std::to_string(s.free_kb) + " KB free");
        // Coins and item must agree: 1000 with 0 is the state before, 700 with 1 the state after.
        // A mix such as 700 with 0 is half a purchase and fails.
        const bool before = s.coins_relaunch == 1000 && s.owned_relaunch == 0;
        const bool after = s.coins_relaunch == 700 && s.owned_relaunch == 1;
        EXPECT_TRUE(before || after) << s.coins_relaunch << " coins, owned " << s.owned_relaunch;
        EXPECT_EQ(s.relaunch_errors, 0);
        if (s.read_only) {
            // Nothing could be written at all: played on in memory, and said so.
            EXPECT_TRUE(before);
            EXPECT_TRUE(s.unsaved);
            // Left out of both counts: `undone` stands for a store that opened writable and then
            // took its purchase back.
            continue;
        }
        // What the game showed is what the next launch finds.
        EXPECT_EQ(s.coins, s.coins_relaunch);
        EXPECT_EQ(s.owned, s.owned_relaunch);
        EXPECT_FALSE(s.unsaved);
        (after ? saved : undone) += 1;
    }
    EXPECT_EQ(steps.size(), 17u);
    EXPECT_GT(saved, 0) << "the sweep never left room for the purchase";
    EXPECT_GT(undone, 0) << "the sweep never filled the disk within the purchase";
}

}  // namespace
