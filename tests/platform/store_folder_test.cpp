// Who may write the data folder: one copy of the game at a time, and never
// through a link planted in place of one of the store's files.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/core/log.hpp"
#include "platform/store/settings_store.hpp"
#include "test_files.hpp"

namespace {

namespace fs = std::filesystem;
using sw::SettingsStore;
using test_support::read_bytes;
using test_support::write_bytes;

// `from` is a value taken earlier from sw::log::line_count(), so only lines logged after that mark
// are looked at.
std::vector<std::string> errors_since(std::size_t from) {
    std::vector<std::string> out;
    // rfind with start position 0 can match only at the very beginning, so a line that merely
    // mentions "ERROR " further in is not collected.
    for (auto& l : sw::log::lines_since(from))
        if (l.rfind("ERROR ", 0) == 0) out.push_back(l);
    return out;
}

// A file's bytes, short enough to show in a failure.
std::string fingerprint(const std::string& bytes) {
    // std::hash need only give equal results within one run, which is enough because both
    // snapshots are taken by the same process.
    return std::to_string(bytes.size()) + " bytes, hash " +
           std::to_string(std::hash<std::string>{}(bytes));
}

// Every entry under `root`: a file's bytes, a link's target, a FIFO as such.
// FIFOs are never opened: reading one would wait for a writer.
std::map<std::string, std::string> tree(const fs::path& root) {
    // Keys are paths relative to `root`, so comparing two of these maps shows an added, removed or
    // renamed entry as well as changed content.
    std::map<std::string, std::string> out;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
        const fs::path& p = it->path();
        const std::string name = fs::relative(p, root).string();
        // symlink_status describes the link itself. Following it would hide the link behind its
        // target's type and report a dangling one as not found.
        const fs::file_status st = fs::symlink_status(p);
        if (st.type() == fs::file_type::symlink)
            out[name] = "link to " + fs::read_symlink(p).string();
        else if (st.type() == fs::file_type::regular)
            out[name] = fingerprint(read_bytes(p));
        else if (st.type() == fs::file_type::fifo)
            out[name] = "fifo";
        else
            out[name] = "folder";
    }
    return out;
}

// The int under `key` in the file, read behind the store's back; -1 if none.
int on_disk(const fs::path& file, const char* key) {
    // An open error, an absent table and an absent key all leave -1, and a stored -1 would look
    // the same, so tests should not store that value.
    int out = -1;
    sqlite3* db = nullptr;
    // Opening read-only keeps the check from creating the file it is meant to inspect.
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT value FROM settings WHERE key = ?1", -1, &st, nullptr) ==
            SQLITE_OK) {
            sqlite3_bind_text(st, 1, key, -1, SQLITE_STATIC);
            if (sqlite3_step(st) == SQLITE_ROW) out = sqlite3_column_int(st, 0);
        }
        // Finalizing a null statement does nothing, so this also covers a failed prepare. The
        // close below is needed even after a failed open, since SQLite normally hands back a
        // handle then too.
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return out;
}

// googletest builds a new fixture for each test, so each one starts in its own folder. `dir_` is
// initialised from `temp_` and must stay declared after it.
class StoreFolderTest : public testing::Test {
  protected:
    void SetUp() override { sw::log::set_quiet(true); }
    test_support::TempDir temp_{"store-folder"};
    const fs::path& dir_ = temp_.path();
};

// A store closed cleanly at `dir` holding coins = `coins`.
void seed_store(const fs::path& dir, int coins) {
    // The store is closed when `s` goes out of scope, so callers may rename, remove or replace its
    // files as soon as this returns.
    auto s = SettingsStore::open(dir);
    s->set_int("coins", coins);
}

// Each case plants one entry in a data folder, takes a snapshot of the whole case folder, then
// opens, writes and flushes a store there. The store has to refuse the disk, go on in memory, and
// leave the snapshot unchanged on both sides of the link.
TEST_F(StoreFolderTest, NothingIsOpenedThroughALinkInTheDataFolder) {
    enum class Target { other_store, empty_file, bytes, none, fifo };
    struct Case {
        const char* what;
        const char* entry;  // in the data folder
        Target target;
        bool own_store;  // the data folder already holds the player's store
    };
    const Case cases[] = {
        {"a link to another store", "settings.sqlite", Target::other_store, false},
        {"a link to an empty file", "settings.sqlite", Target::empty_file, false},
        {"a dangling link", "settings.sqlite", Target::none, false},
        {"a link as the write-ahead log", "settings.sqlite-wal", Target::bytes, true},
        {"a dangling link as the write-ahead log", "settings.sqlite-wal", Target::none, false},
        {"a link as the log's index", "settings.sqlite-shm", Target::bytes, true},
        {"a dangling link as the journal", "settings.sqlite-journal", Target::none, true},
        {"a dangling link as the lock file", "settings.lock", Target::none, true},
        {"a link to another store as the lock file", "settings.lock", Target::other_store, true},
        {"a FIFO in place of the file", "settings.sqlite", Target::fifo, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path root = dir_ / c.what;
        const fs::path data = root / "data";
        const fs::path elsewhere = root / "elsewhere";
        fs::create_directories(data);
        fs::create_directories(elsewhere);
        // Seeding comes first so that the folder holds a real store with 5 coins around the
        // planted entry. The remove does not fail if the clean close left no such file, as can
        // happen with the log and its index.
        if (c.own_store) {
            seed_store(data, 5);
            // The planted entry stands where the store's own file would be.
            fs::remove(data / c.entry);
        }
        const fs::path at = data / c.entry;
        const fs::path target = elsewhere / "target";
        switch (c.target) {
            // The target is a genuine store with 42 coins under another name. Its lock file is
            // removed so that only the database is left to be reached through the link.
            case Target::other_store:
                seed_store(elsewhere, 42);
                fs::remove(elsewhere / "settings.lock");
                fs::rename(elsewhere / "settings.sqlite", target);
                break;
            case Target::empty_file:
                write_bytes(target, "");
                break;
            case Target::bytes:
                write_bytes(target, "someone else's file");
                break;
            case Target::none:
            case Target::fifo:
                break;
        }
        // The FIFO stands in the data folder itself, with no link involved, so `target` is never
        // created in that case.
        if (c.target == Target::fifo)
            ASSERT_EQ(mkfifo(at.c_str(), 0600), 0);
        else
            fs::create_symlink(target, at);
        // Taken after planting, so the link or FIFO is part of what must stay as it was.
        const auto before = tree(root);

        std::size_t mark = sw::log::line_count();
        {
            auto s = SettingsStore::open(data);
            EXPECT_TRUE(s->read_only());
            // A refused folder and a folder in use are told apart: both are read-only, but only
            // the second is held by another copy. Where the player's own 5 coins are there, they
            // are not loaded either.
            EXPECT_FALSE(s->held_by_another_copy());
            // Not read through it either.
            EXPECT_FALSE(s->has("coins"));
            {
                // The inner scope ends the batch before the next write, so a batch, a single write
                // and a flush are all tried against the refused folder.
                SettingsStore::Batch purchase(*s);
                s->set_int("coins", 7);
                s->set_int("UnlockedPlayer1", 1);
            }
            s->set_int("coins", 8);
            s->flush();
            EXPECT_EQ(s->get_int("coins"), 8) << "played on in memory";
            EXPECT_TRUE(s->has_unsaved_changes());
        }
        // Not a byte changed, moved or created, here or at the target.
        EXPECT_EQ(tree(root), before);
        // With a dangling link, an open that creates files would bring the target into being, so
        // its absence is checked by name as well.
        EXPECT_EQ(fs::exists(target), c.target != Target::none && c.target != Target::fifo);
        const auto errors = errors_since(mark);
        ASSERT_FALSE(errors.empty());
        EXPECT_NE(errors[0].find(at.string() + (c.target == Target::fifo ? " is not a regular file"
                                                                         : " is a symbolic link")),
                  std::string::npos)
            << errors[0];
    }
}

// The refusal of links concerns entries inside the data folder. The folder itself may be reached
// through one, for instance when it is kept on another disk.
TEST_F(StoreFolderTest, ADataFolderBehindALinkIsUsed) {
    const fs::path real = dir_ / "on-another-disk";
    const fs::path link = dir_ / "data";
    fs::create_directories(real);
    fs::create_directory_symlink(real, link);
    std::size_t mark = sw::log::line_count();
    {
        auto s = SettingsStore::open(link);
        EXPECT_FALSE(s->read_only());
        s->set_int("coins", 3);
    }
    // The streamed part is evaluated only when the expectation fails, so front() is not called on
    // an empty list.
    EXPECT_TRUE(errors_since(mark).empty()) << errors_since(mark).front();
    // Reading by the real path shows that the value landed in the linked folder.
    EXPECT_EQ(on_disk(real / "settings.sqlite", "coins"), 3);
    EXPECT_EQ(SettingsStore::open(link)->get_int("coins"), 3);
}

// `first` is the writer and `second` opens while it is still live. The test follows the value of
// "coins" on disk through both lifetimes: 1, then 3, then 5, and at no point the 2 or 4 that
// `second` sets.
TEST_F(StoreFolderTest, ASecondStoreOnTheFolderOnlyReadsAndNeverWritesLater) {
    const fs::path file = dir_ / "settings.sqlite";
    auto first = SettingsStore::open(dir_);
    ASSERT_FALSE(first->read_only());
    first->set_int("coins", 1);

    std::size_t mark = sw::log::line_count();
    auto second = SettingsStore::open(dir_);
    EXPECT_TRUE(second->read_only());
    EXPECT_TRUE(second->held_by_another_copy());
    EXPECT_FALSE(first->held_by_another_copy());
    // What the writer has saved so far, read beside its live log.
    EXPECT_EQ(second->get_int("coins"), 1);
    auto errors = errors_since(mark);
    // One error covers the whole refusal. It counts 1 key because `first` has saved only "coins"
    // by then.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("another copy of the game is using the data folder " + dir_.string() +
                             "; loaded 1 keys read-only; this copy will not save"),
              std::string::npos)
        << errors[0];

    {
        SettingsStore::Batch purchase(*second);
        second->set_int("coins", 2);
        second->set_int("UnlockedPlayer1", 1);
    }
    second->flush();
    // The 2 exists only in the second store's memory, even after its batch and flush.
    EXPECT_EQ(on_disk(file, "coins"), 1);
    // A reader on the folder must not block the writer, so this has to reach the file while
    // `second` is open.
    first->set_int("coins", 3);
    EXPECT_EQ(on_disk(file, "coins"), 3);

    // The writer gone, the second copy still only shows: it read its state
    // before the writer's last change and would undo it.
    first.reset();
    second->set_int("coins", 4);
    second->flush();
    EXPECT_TRUE(second->read_only());
    EXPECT_EQ(on_disk(file, "coins"), 3);
    EXPECT_EQ(on_disk(file, "UnlockedPlayer1"), -1);

    // A copy started now writes: the read-only one holds nothing.
    auto next = SettingsStore::open(dir_);
    EXPECT_FALSE(next->read_only());
    EXPECT_EQ(next->get_int("coins"), 3);
    next->set_int("coins", 5);
    // The reader is closed while `next` is still the writer. The last check follows both closes,
    // so it would also catch a late write of the stale 4.
    second.reset();
    next.reset();
    EXPECT_EQ(on_disk(file, "coins"), 5);
}

// The child opens the store, reports through a pipe and then sleeps until it is killed, so none of
// its cleanup runs. The parent opens no store before the fork, because an SQLite connection must
// not be carried across one.
TEST_F(StoreFolderTest, AKilledCopyLeavesTheFolderFree) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ready[0]);
        auto s = SettingsStore::open(dir_);
        s->set_int("coins", 9);
        // The byte tells the parent whether the child really became the writer, and it is sent
        // only after the coins were set.
        char ok = s->read_only() ? 'r' : 'w';
        // _exit skips destructors and exit handlers, so the child does not run the test program's
        // own shutdown.
        if (write(ready[1], &ok, 1) != 1) _exit(3);
        pause();
        _exit(0);
    }
    // With the parent's write end closed, a child that dies early makes the read below return 0
    // instead of blocking for good.
    close(ready[1]);
    char got = 0;
    ASSERT_EQ(read(ready[0], &got, 1), 1);
    close(ready[0]);
    EXPECT_EQ(got, 'w');
    EXPECT_TRUE(SettingsStore::open(dir_)->held_by_another_copy());

    kill(child, SIGKILL);
    // Waiting makes sure the process is gone, and with it its open files and locks, before the
    // folder is opened again.
    waitpid(child, nullptr, 0);
    // The lock file outlives its owner, so its mere presence must not count as the folder being in
    // use.
    ASSERT_TRUE(fs::exists(dir_ / "settings.lock"));
    std::size_t mark = sw::log::line_count();
    auto s = SettingsStore::open(dir_);
    EXPECT_FALSE(s->read_only());
    // The child never closed its store, so the 9 is there only because set_int had already brought
    // it to the file.
    EXPECT_EQ(s->get_int("coins"), 9);
    EXPECT_TRUE(errors_since(mark).empty()) << errors_since(mark).front();
}

}  // namespace
