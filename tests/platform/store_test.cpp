/*
 * Checks that SettingsStore keeps typed values in an SQLite file exactly, and that bad files, bad
 * rows and failed writes cost as little as possible. Most tests write through one store, let its
 * scope close it, and read back through a second store or a raw SQLite connection. Log lines are
 * part of the contract: a test marks the line count, acts, then examines what was added. The last
 * test covers the process-wide store, which is shared state and has to be cleared again
 * afterwards.
 */
#include "platform/store/settings_store.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "platform/core/log.hpp"
#include "sqlite_write_trap.hpp"
#include "test_files.hpp"

namespace {

namespace fs = std::filesystem;
using sw::SettingsStore;
using test_support::read_bytes;
using test_support::write_bytes;

// Used to build files by hand and also compared with the text SQLite recorded for the store's own
// table, so it must match that statement character for character.
constexpr const char* kSchema =
    "CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL CHECK(type IN "
    "('int','float','text')), value NOT NULL)";

// Built by appending: g++ 12 warns falsely on "literal" + std::string&&.
std::string numbered(std::string_view prefix, long long n) {
    std::string out(prefix);
    out += std::to_string(n);
    return out;
}

// A raw connection, for setting up and inspecting files behind the store's back.
struct RawDb {
    sqlite3* db = nullptr;
    // A failed open is only recorded and the test goes on. The destructor closes the handle, so a
    // RawDb in an inner scope is closed before the next step touches the file.
    explicit RawDb(const fs::path& file) { EXPECT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK); }
    ~RawDb() { sqlite3_close(db); }
    void exec(const std::string& sql) {
        char* err = nullptr;
        // SQLite sets `err` only on failure, and freeing a null pointer does nothing, so both
        // outcomes share one path.
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err), SQLITE_OK)
            << sql << ": " << (err ? err : "");
        sqlite3_free(err);
    }
    // Every row of a query, columns joined with '|'.
    std::vector<std::string> rows(const std::string& sql) {
        std::vector<std::string> out;
        sqlite3_stmt* st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sql;
        // The check on `st` covers a statement that failed to prepare. An error while stepping
        // ends the loop like the last row does, so it shows up as too few rows.
        while (st && sqlite3_step(st) == SQLITE_ROW) {
            std::string row;
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                if (c) row += '|';
                const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
                // The byte count keeps text whole beyond an embedded NUL, and it is asked for
                // after the text so that it measures the converted form. An SQL NULL becomes the
                // four letters NULL and looks the same as that text.
                row.append(t ? t : "NULL", t ? sqlite3_column_bytes(st, c) : 4);
            }
            out.push_back(row);
        }
        sqlite3_finalize(st);
        return out;
    }
};

// Takes a mark from sw::log::line_count() and keeps the later lines that begin with `prefix`,
// which carries the level, such as "WARNING ".
std::vector<std::string> lines_since(std::size_t from, std::string_view prefix) {
    std::vector<std::string> out;
    for (auto& l : sw::log::lines_since(from))
        if (l.rfind(prefix, 0) == 0) out.push_back(l);
    return out;
}

std::vector<fs::path> aside_files(const fs::path& dir) {
    std::vector<fs::path> out;
    for (auto& e : fs::directory_iterator(dir)) {
        std::string name = e.path().filename().string();
        // A database moved aside may bring its -wal and -shm files along. Leaving those out makes
        // the result count one entry per database.
        if (name.rfind("settings.sqlite.corrupt-", 0) == 0 && !name.ends_with("-wal") &&
            !name.ends_with("-shm"))
            out.push_back(e.path());
    }
    // Directory iteration has no defined order, so sorting keeps results the same from run to run.
    std::sort(out.begin(), out.end());
    return out;
}

// Each test gets a fresh folder. `dir_` is initialised from `temp_` and must stay declared after
// it.
class StoreTest : public testing::Test {
  protected:
    void SetUp() override { sw::log::set_quiet(true); }
    fs::path file() const { return dir_ / "settings.sqlite"; }

    test_support::TempDir temp_{"store-test"};
    const fs::path& dir_ = temp_.path();
};

// One way of writing the key "k", with what each getter must then return. An empty
// `want_value_text` means the key must not exist at all, which differs from an empty text.
struct TypeCase {
    const char* what;
    std::function<void(SettingsStore&)> write;
    int want_int;
    float want_float;
    std::string want_text;
    std::optional<std::string> want_value_text;
};

// Defaults passed to the getters: anything else came from the store.
constexpr int kDefInt = -7;
constexpr float kDefFloat = 2.5f;
const std::string kDefText = "def";

// A getter of another type returns its default and does not convert: after set_int("k", 42) the
// float getter gives 2.5, and the text "12" is not readable as an int. Only value_text gives a
// text form of any type, where 3.0f becomes "3".
std::vector<TypeCase> type_cases() {
    return {
        {"absent", [](SettingsStore&) {}, kDefInt, kDefFloat, kDefText, std::nullopt},
        {"int", [](SettingsStore& s) { s.set_int("k", 42); }, 42, kDefFloat, kDefText, "42"},
        {"negative int", [](SettingsStore& s) { s.set_int("k", -5); }, -5, kDefFloat, kDefText,
         "-5"},
        {"float", [](SettingsStore& s) { s.set_float("k", 0.1f); }, kDefInt, 0.1f, kDefText, "0.1"},
        {"whole float", [](SettingsStore& s) { s.set_float("k", 3.0f); }, kDefInt, 3.0f, kDefText,
         "3"},
        {"text", [](SettingsStore& s) { s.set_text("k", "hello"); }, kDefInt, kDefFloat, "hello",
         "hello"},
        {"numeric text", [](SettingsStore& s) { s.set_text("k", "12"); }, kDefInt, kDefFloat, "12",
         "12"},
        {"empty text", [](SettingsStore& s) { s.set_text("k", ""); }, kDefInt, kDefFloat, "", ""},
        {"int then float",
         [](SettingsStore& s) {
             // The last write decides the type too. After int 1 and then float 1.5, the int getter
             // must give -7, not the old 1.
             s.set_int("k", 1);
             s.set_float("k", 1.5f);
         },
         kDefInt, 1.5f, kDefText, "1.5"},
        {"text then int",
         [](SettingsStore& s) {
             s.set_text("k", "x");
             s.set_int("k", 9);
         },
         9, kDefFloat, kDefText, "9"},
        {"float then text",
         [](SettingsStore& s) {
             s.set_float("k", 4.0f);
             s.set_text("k", "y");
         },
         kDefInt, kDefFloat, "y", "y"},
        {"NaN keeps old value",
         [](SettingsStore& s) {
             s.set_float("k", 0.5f);
             // SQLite turns a bound NaN into NULL, which the NOT NULL column cannot hold, so the
             // store must ignore this write and keep 0.5.
             s.set_float("k", std::numeric_limits<float>::quiet_NaN());
         },
         kDefInt, 0.5f, kDefText, "0.5"},
    };
}

// Called for the same case in memory, on disk and after reopening, so the three must agree. Floats
// are compared exactly because a stored value must come back unrounded.
void expect_case(const SettingsStore& s, const TypeCase& c, const char* where) {
    SCOPED_TRACE(std::string(c.what) + " (" + where + ")");
    EXPECT_EQ(s.get_int("k", kDefInt), c.want_int);
    EXPECT_EQ(s.get_float("k", kDefFloat), c.want_float);
    EXPECT_EQ(s.get_text("k", kDefText), c.want_text);
    EXPECT_EQ(s.has("k"), c.want_value_text.has_value());
    EXPECT_EQ(s.value_text("k"), c.want_value_text);
    // No case writes the upper-case key, so finding it would mean that lookups ignore case.
    EXPECT_FALSE(s.has("K"));
}

TEST_F(StoreTest, TypesAndDefaults) {
    for (const TypeCase& c : type_cases()) {
        auto mem = SettingsStore::open_in_memory();
        c.write(*mem);
        expect_case(*mem, c, "in memory");
        // An empty path is how a store without a file shows itself.
        EXPECT_TRUE(mem->file().empty());

        fs::path sub = dir_ / c.what;
        {
            // This scope closes the store, so the reopened one can only know what reached the
            // file.
            auto disk = SettingsStore::open(sub);
            c.write(*disk);
            expect_case(*disk, c, "on disk");
        }
        auto again = SettingsStore::open(sub);
        expect_case(*again, c, "reopened");
    }
}

// Three spellings must stay three rows. A key column that ignored case would fold them into one,
// and the last write, 3, would win for all.
TEST_F(StoreTest, KeysAreCaseSensitive) {
    {
        auto s = SettingsStore::open(dir_);
        s->set_int("Level", 1);
        s->set_int("level", 2);
        s->set_int("LEVEL", 3);
    }
    auto s = SettingsStore::open(dir_);
    EXPECT_EQ(s->get_int("Level"), 1);
    EXPECT_EQ(s->get_int("level"), 2);
    EXPECT_EQ(s->get_int("LEVEL"), 3);
    EXPECT_FALSE(s->has("leveL"));
}

TEST_F(StoreTest, ValuesAndOddKeysSurviveReopenExactly) {
    const std::vector<int> ints = {std::numeric_limits<int>::min(), std::numeric_limits<int>::max(),
                                   0, -1, 1};
    // These are values that careless storage or text conversion changes: negative zero, the
    // smallest subnormal, the infinities and the extremes. 16777217 is 2^24 + 1, one more than a
    // float can hold exactly, so the literal is already 16777216 before it is stored.
    const std::vector<float> floats = {0.1f,
                                       -0.0f,
                                       1.0f / 3.0f,
                                       std::numeric_limits<float>::denorm_min(),
                                       std::numeric_limits<float>::min(),
                                       std::numeric_limits<float>::max(),
                                       std::numeric_limits<float>::lowest(),
                                       std::numeric_limits<float>::infinity(),
                                       -std::numeric_limits<float>::infinity(),
                                       16777217.0f};
    // The explicit length of 10 keeps the part after the NUL, which construction from a plain
    // literal would drop.
    const std::vector<std::string> texts = {"plain", "grüße 🚜 ☃", std::string("nul\0inside", 10),
                                            std::string(100000, 'x'), "line\nbreak"};
    // Keys that would break SQL built by string concatenation.
    const std::vector<std::string> odd_keys = {"",           "it's",
                                               "say \"hi\"", "x'); DROP TABLE settings; --",
                                               "a%_\\",      std::string("nul\0key", 7),
                                               "new\nline",  "ключ"};
    {
        auto s = SettingsStore::open(dir_);
        for (std::size_t i = 0; i < ints.size(); ++i) s->set_int(numbered("i", i), ints[i]);
        for (std::size_t i = 0; i < floats.size(); ++i) s->set_float(numbered("f", i), floats[i]);
        for (std::size_t i = 0; i < texts.size(); ++i) s->set_text(numbered("t", i), texts[i]);
        // Each odd key gets its own number, from 100 for the empty key to 107, so two keys that
        // fell together would show up as a wrong value.
        for (std::size_t i = 0; i < odd_keys.size(); ++i)
            s->set_int(odd_keys[i], static_cast<int>(i) + 100);
    }
    auto s = SettingsStore::open(dir_);
    for (std::size_t i = 0; i < ints.size(); ++i)
        EXPECT_EQ(s->get_int(numbered("i", i), 12345), ints[i]) << i;
    for (std::size_t i = 0; i < floats.size(); ++i) {
        // The default is not among the tested values, so a key that was lost cannot pass as found.
        float got = s->get_float(numbered("f", i), 12345.0f);
        // Compared as bits because -0.0f == 0.0f is true, and a lost sign would go unnoticed.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(got), std::bit_cast<std::uint32_t>(floats[i]))
            << "float " << floats[i];
        // The text form must parse back to the same float.
        std::string text = s->value_text(numbered("f", i)).value_or("");
        // from_chars leaves `parsed` alone on failure. That still fails the check, since positive
        // zero is not among the tested values.
        float parsed = 0.0f;
        std::from_chars(text.data(), text.data() + text.size(), parsed);
        EXPECT_EQ(std::bit_cast<std::uint32_t>(parsed), std::bit_cast<std::uint32_t>(floats[i]))
            << text;
    }
    for (std::size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(s->get_text(numbered("t", i)), texts[i]) << i;
    for (std::size_t i = 0; i < odd_keys.size(); ++i)
        EXPECT_EQ(s->get_int(odd_keys[i]), static_cast<int>(i) + 100) << odd_keys[i];
    EXPECT_FALSE(s->has("nul"));  // the key is not cut at its NUL
    EXPECT_EQ(s->value_text("i0"), "-2147483648");
    // The shortest text that parses back to the same float is wanted. Widened to double, 0.1f
    // would print as 0.10000000149011612.
    EXPECT_EQ(s->value_text("f0"), "0.1");

    // The file holds the agreed table with natively typed values.
    s.reset();
    RawDb raw(file());
    EXPECT_EQ(raw.rows("SELECT sql FROM sqlite_schema WHERE name = 'settings'"),
              std::vector<std::string>{kSchema});
    // typeof reports how SQLite actually stored each value, so a number kept as text would be
    // caught. Ordering by key puts f0 before i0 and t0.
    EXPECT_EQ(raw.rows("SELECT type, typeof(value) FROM settings WHERE key IN ('i0', 'f0', 't0') "
                       "ORDER BY key"),
              (std::vector<std::string>{"float|real", "int|integer", "text|text"}));
}

// Looks at the file through a second connection while the store is still open, so nothing seen
// here can be owed to the close.
TEST_F(StoreTest, WriteReachesTheFileBeforeItReturns) {
    auto s = SettingsStore::open(dir_);
    EXPECT_EQ(s->file(), file());
    s->set_int("progress", 3);
    s->set_text("name", "digger");
    // Another connection sees both while the store is still open.
    RawDb raw(file());
    // Write-ahead logging is what lets this connection read beside the open store.
    EXPECT_EQ(raw.rows("PRAGMA journal_mode"), std::vector<std::string>{"wal"});
    EXPECT_EQ(raw.rows("SELECT key, type, value FROM settings ORDER BY key"),
              (std::vector<std::string>{"name|text|digger", "progress|int|3"}));
    s->set_int("progress", 4);
    s->flush();
    // rows() finalizes its statement each time, which ends its read, so this query sees the newer
    // 4 and not an older snapshot.
    EXPECT_EQ(raw.rows("SELECT value FROM settings WHERE key = 'progress'"),
              std::vector<std::string>{"4"});
}

TEST_F(StoreTest, MissingDataDirectoryIsCreated) {
    // Two levels are absent, so creating just the last folder would not be enough.
    fs::path nested = dir_ / "a" / "b";
    {
        auto s = SettingsStore::open(nested);
        s->set_int("x", 5);
    }
    EXPECT_TRUE(fs::exists(nested / "settings.sqlite"));
    EXPECT_EQ(SettingsStore::open(nested)->get_int("x"), 5);
}

// `make` leaves an unusable database at the path it is given, and `reason` is text that the logged
// error must contain.
struct CorruptCase {
    const char* what;
    std::function<void(const fs::path& file)> make;
    const char* reason;  // part of the logged reason
};

// The 400 rows of 200 characters come to 80,000 bytes of values, so the database spans many pages
// and a cut in the middle loses real content. `scratch` must not exist yet, or creating the table
// fails.
std::string valid_database_bytes(const fs::path& scratch) {
    {
        RawDb raw(scratch);
        raw.exec(kSchema);
        // One transaction spares a commit for each of the 400 inserts.
        raw.exec("BEGIN");
        for (int i = 0; i < 400; ++i)
            raw.exec("INSERT INTO settings VALUES('key" + std::to_string(i) + "', 'text', '" +
                     std::string(200, 'v') + "')");
        raw.exec("COMMIT");
    }
    // Read only after the scope above has closed the connection, when the content is complete in
    // the file.
    return read_bytes(scratch);
}

// The first three cases damage the file itself, the others are sound SQLite files whose tables do
// not fit the store. The lambdas capture `scratch` by copy because they run after the caller's
// temporary path is gone.
std::vector<CorruptCase> corrupt_cases(const fs::path& scratch) {
    return {
        {"garbage",
         [](const fs::path& f) {
             // The fixed seed gives the same garbage on each run, so a failure can be repeated.
             std::mt19937 rng(7);
             std::string bytes(8192, '\0');
             for (char& c : bytes) c = static_cast<char>(rng());
             write_bytes(f, bytes);
             // A stale journal beside it must go too, or it would be replayed.
             write_bytes(fs::path(f.string() + "-wal"), "not a wal");
         },
         "not a database"},
        {"truncated",
         [scratch](const fs::path& f) {
             // The first half still has an intact header, so SQLite accepts the file as a database
             // and finds the damage only when it looks further.
             std::string bytes = valid_database_bytes(scratch);
             write_bytes(f, bytes.substr(0, bytes.size() / 2));
         },
         "malformed"},
        {"header only",
         [scratch](const fs::path& f) {
             // Ten bytes end inside the 16-byte text that opens each SQLite file, so this one is
             // not recognised as a database at all.
             write_bytes(f, valid_database_bytes(scratch).substr(0, 10));
         },
         "not a database"},
        {"settings table without the columns",
         [](const fs::path& f) { RawDb(f).exec("CREATE TABLE settings(a, b)"); }, "no such column"},
        {"settings table without a unique key",
         [](const fs::path& f) { RawDb(f).exec("CREATE TABLE settings(key, type, value)"); },
         "cannot be written"},
        {"another program's database",
         [](const fs::path& f) { RawDb(f).exec("CREATE TABLE scores(x)"); }, "scores"},
    };
}

// Whatever is wrong with the file, the outcome must be the same: the old bytes kept under a new
// name, one error in the log, and an empty store that works.
TEST_F(StoreTest, UnusableFileIsMovedAsideAndAFreshStoreStarts) {
    for (const CorruptCase& c : corrupt_cases(dir_ / "scratch.sqlite")) {
        SCOPED_TRACE(c.what);
        fs::path sub = dir_ / c.what;
        fs::create_directories(sub);
        fs::path f = sub / "settings.sqlite";
        c.make(f);
        // The next case that builds a database here needs the path free.
        fs::remove(dir_ / "scratch.sqlite");
        // Read before the store opens, so the file moved aside can be compared with it byte for
        // byte.
        const std::string original = read_bytes(f);
        const bool had_wal = fs::exists(f.string() + "-wal");
        const std::string original_wal = had_wal ? read_bytes(f.string() + "-wal") : "";

        std::size_t mark = sw::log::line_count();
        {
            auto s = SettingsStore::open(sub);
            // "key1" is one of the rows in the truncated file. The new store starts empty instead
            // of holding whatever could still be read.
            EXPECT_FALSE(s->has("key1"));
            s->set_int("fresh", 1);
        }
        auto aside = aside_files(sub);
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(read_bytes(aside[0]), original);
        if (had_wal) {
            EXPECT_EQ(read_bytes(aside[0].string() + "-wal"), original_wal);
        }

        auto errors = lines_since(mark, "ERROR ");
        // A single line must give the player all that is needed: the old path, the new path and
        // the reason.
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find(f.string()), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find(aside[0].string()), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find(c.reason), std::string::npos) << errors[0];

        // The fresh store is a working one.
        mark = sw::log::line_count();
        EXPECT_EQ(SettingsStore::open(sub)->get_int("fresh"), 1);
        EXPECT_TRUE(lines_since(mark, "ERROR ").empty());
        // Still one: reopening the fresh store must not move it aside in turn.
        EXPECT_EQ(aside_files(sub).size(), 1u);
    }
}

TEST_F(StoreTest, AsideFileIsNeverOverwritten) {
    // Two bad files within the same second must both be kept.
    write_bytes(file(), "first bad file, long enough to be looked at as a database.....");
    // The returned store is not kept, so it is closed at the end of the statement. It leaves a
    // fresh database in place, which is removed below to make room for the second bad file.
    SettingsStore::open(dir_);
    fs::remove(file());
    write_bytes(file(), "second bad file, long enough to be looked at as a database....");
    SettingsStore::open(dir_);
    auto aside = aside_files(dir_);
    ASSERT_EQ(aside.size(), 2u);
    std::vector<std::string> contents = {read_bytes(aside[0]), read_bytes(aside[1])};
    // Which file gets which name does not matter here, only that both contents survived.
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents[0], "first bad file, long enough to be looked at as a database.....");
    EXPECT_EQ(contents[1], "second bad file, long enough to be looked at as a database....");
}

// A row that cannot be read costs only itself: it is skipped with a warning, stays in the file
// untouched, and does not cause the file to be moved aside.
TEST_F(StoreTest, BadRowIsSkippedAndKeptWhileOthersLoad) {
    // Each pair is a key and the rest of its row. The table accepts them because it checks the
    // type's name but not that the value fits it. 5000000000 is above the int limit of 2147483647,
    // and 1e300 is far above the largest float, about 3.4e38.
    const std::vector<std::pair<std::string, std::string>> bad = {
        {"int as word", "'int', 'abc'"},      {"int as real", "'int', 1.5"},
        {"int too big", "'int', 5000000000"}, {"float as word", "'float', 'fast'"},
        {"float too big", "'float', 1e300"},  {"text as int", "'text', 5"},
        {"text as blob", "'text', x'00ff'"},
    };
    // quote() shows a value as an SQL literal, so text, numbers and blobs stay distinct and the
    // rows can be compared as strings.
    const char* dump = "SELECT key, type, typeof(value), quote(value) FROM settings ORDER BY key";
    std::vector<std::string> before;
    {
        RawDb raw(file());
        raw.exec(kSchema);
        // The whole float is stored as the integer 2, since the value column declares no type that
        // would convert it. It must still load as 2.0.
        raw.exec(
            "INSERT INTO settings VALUES('good int', 'int', 7), ('good float', 'float', 0.25),"
            " ('good text', 'text', 'ok'), ('whole float', 'float', 2)");
        for (auto& [key, row] : bad)
            raw.exec("INSERT INTO settings VALUES('" + key + "', " + row + ")");
        before = raw.rows(dump);
    }

    std::size_t mark = sw::log::line_count();
    {
        auto s = SettingsStore::open(dir_);
        EXPECT_EQ(s->get_int("good int"), 7);
        EXPECT_EQ(s->get_float("good float"), 0.25f);
        EXPECT_EQ(s->get_text("good text"), "ok");
        EXPECT_EQ(s->get_float("whole float"), 2.0f);
        for (auto& [key, row] : bad) {
            EXPECT_FALSE(s->has(key)) << key;
            // To the game a skipped key looks absent, so the caller's default applies.
            EXPECT_EQ(s->get_int(key, -1), -1) << key;
        }
        s->set_int("good int", 8);  // writing others leaves the bad rows alone
    }
    auto warnings = lines_since(mark, "WARNING ");
    // One warning for each bad row and none for the good ones, the integer-valued float included.
    ASSERT_EQ(warnings.size(), bad.size());
    for (auto& [key, row] : bad) {
        bool named = false;
        // Searching for the key with its quotes ties a warning to that exact key, and the path
        // says which file to look in.
        for (auto& w : warnings)
            named = named || (w.find("'" + key + "'") != std::string::npos &&
                              w.find(file().string()) != std::string::npos);
        EXPECT_TRUE(named) << key;
    }
    EXPECT_TRUE(lines_since(mark, "ERROR ").empty());
    EXPECT_TRUE(aside_files(dir_).empty());

    RawDb raw(file());
    auto after = raw.rows(dump);
    for (auto& row : before) {
        // The row that was rewritten on purpose is left out and checked on its own below. The
        // others must be found exactly as they were dumped before.
        if (row.rfind("good int|", 0) != 0) {
            EXPECT_NE(std::find(after.begin(), after.end(), row), after.end()) << row;
        }
    }
    EXPECT_EQ(raw.rows("SELECT value FROM settings WHERE key = 'good int'"),
              std::vector<std::string>{"8"});
}

TEST_F(StoreTest, FailedWriteIsLoggedKeptAndSavedWithTheNext) {
    {
        // Declared before the store, so it is destroyed after it and is still in place while the
        // store closes.
        test_support::WriteTrap disk;
        auto s = SettingsStore::open(dir_);
        s->set_int("before", 1);

        test_support::WriteTrap::set_full(true);
        std::size_t mark = sw::log::line_count();
        s->set_int("lost", 2);
        // This changes a saved value and its type at once, so a failed write is tried on an
        // existing key as well as on a new one.
        s->set_text("before", "changed");
        EXPECT_EQ(s->get_int("lost"), 2);
        EXPECT_EQ(s->get_text("before"), "changed");
        auto errors = lines_since(mark, "ERROR ");
        // Each failed write reports itself under its own key, in the order the writes were made.
        ASSERT_EQ(errors.size(), 2u);
        EXPECT_NE(errors[0].find(file().string()), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find("'lost'"), std::string::npos) << errors[0];
        EXPECT_NE(errors[1].find("'before'"), std::string::npos) << errors[1];

        EXPECT_TRUE(s->has_unsaved_changes());

        // Once there is room again, the next write saves the lost ones too:
        // "after" may depend on them.
        test_support::WriteTrap::set_full(false);
        s->set_int("after", 3);
        EXPECT_FALSE(s->has_unsaved_changes());
    }
    RawDb raw(file());
    // The failed writes must not have damaged the file, which SQLite's own check confirms before
    // the values are read back.
    EXPECT_EQ(raw.rows("PRAGMA integrity_check"), std::vector<std::string>{"ok"});
    auto s = SettingsStore::open(dir_);
    EXPECT_EQ(s->get_text("before"), "changed");
    EXPECT_EQ(s->get_int("lost"), 2);
    EXPECT_EQ(s->get_int("after"), 3);
}

TEST_F(StoreTest, UnreachableDirectoryLeavesAMemoryStore) {
    // A plain file stands where a folder is needed, so creating the path below it fails whatever
    // rights the user running the tests has.
    write_bytes(dir_ / "plain-file", "x");
    std::size_t mark = sw::log::line_count();
    auto s = SettingsStore::open(dir_ / "plain-file" / "data");
    // Callers use the result without a null check, so even a hopeless path has to give a store
    // that works in memory.
    ASSERT_NE(s, nullptr);
    s->set_int("level", 4);
    EXPECT_EQ(s->get_int("level"), 4);
    auto errors = lines_since(mark, "ERROR ");
    ASSERT_EQ(errors.size(), 2u);  // cannot open, then the write not saved
    EXPECT_NE(errors[0].find("plain-file"), std::string::npos) << errors[0];
    EXPECT_NE(errors[1].find("'level'"), std::string::npos) << errors[1];
}

// install_settings replaces the store that settings() returns. With nullptr it clears it, and the
// next settings() call makes a new one.
TEST(Settings, ProcessWideStore) {
    sw::log::set_quiet(true);
    sw::install_settings(nullptr);
    std::size_t mark = sw::log::line_count();
    sw::settings().set_int("x", 1);
    EXPECT_EQ(sw::settings().get_int("x"), 1);  // the same lazily made store
    // The warning comes at most once per run, and an earlier test in the same process may already
    // have caused it, so none is accepted too.
    EXPECT_LE(lines_since(mark, "WARNING ").size(), 1u);

    auto mine = SettingsStore::open_in_memory();
    mine->set_int("x", 2);
    // The address is taken before the move, because `mine` is null afterwards.
    SettingsStore* expected = mine.get();
    sw::install_settings(std::move(mine));
    EXPECT_EQ(&sw::settings(), expected);
    EXPECT_EQ(sw::settings().get_int("x"), 2);

    mark = sw::log::line_count();
    sw::install_settings(nullptr);
    // The installed store held x = 2, so finding no "x" shows that a new store was made.
    EXPECT_FALSE(sw::settings().has("x"));
    EXPECT_TRUE(lines_since(mark, "WARNING ").empty());  // warned once per run
    // Clears the store made by the call above, so later tests in this process do not inherit it.
    sw::install_settings(nullptr);
}

}  // namespace
