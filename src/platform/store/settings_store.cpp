#include "platform/store/settings_store.hpp"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <limits>
#include <system_error>

#include "platform/core/log.hpp"

namespace sw {
namespace fs = std::filesystem;

namespace {

using Value = std::variant<int, float, std::string>;
using Values = std::map<std::string, Value, std::less<>>;

constexpr const char* kFileName = "settings.sqlite";
constexpr const char* kLockName = "settings.lock";
constexpr const char* kCreateTable =
    "CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL CHECK(type IN "
    "('int','float','text')), value NOT NULL)";
constexpr const char* kUpsert =
    "INSERT INTO settings(key, type, value) VALUES(?1, ?2, ?3) "
    "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value";
constexpr const char* kSelectAll = "SELECT key, type, value FROM settings";
// Only a second copy of the game could hold the file; give it a moment.
constexpr int kBusyTimeoutMs = 1000;

// Keys may hold any byte; control characters must not break the log line.
std::string printable(std::string_view s) {
    std::string out;
    for (unsigned char c : s) {
        if (c < 0x20 || c == 0x7f) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string in_quotes(std::string_view key) {
    std::string out = "'";
    out += printable(key);
    out += '\'';
    return out;
}

std::string float_text(float f) {
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, f);
    return ec == std::errc() ? std::string(buf, end) : std::string("?");
}

int bind_text(sqlite3_stmt* st, int index, std::string_view s) {
    // A null pointer binds SQL NULL; an empty view must bind ''.
    return sqlite3_bind_text64(st, index, s.empty() ? "" : s.data(), s.size(), SQLITE_STATIC,
                               SQLITE_UTF8);
}

std::string column_string(sqlite3_stmt* st, int col) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
    int n = sqlite3_column_bytes(st, col);
    return p ? std::string(p, static_cast<std::size_t>(n)) : std::string();
}

struct Stmt {
    sqlite3_stmt* st = nullptr;
    Stmt() = default;
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    ~Stmt() { sqlite3_finalize(st); }
};

struct Connection {
    sqlite3* db = nullptr;
    // Kept prepared for every write.
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* begin = nullptr;
    sqlite3_stmt* commit = nullptr;
    Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() { close(); }
    int prepare_writes() {
        int rc = sqlite3_prepare_v2(db, kUpsert, -1, &upsert, nullptr);
        if (rc == SQLITE_OK) rc = sqlite3_prepare_v2(db, "BEGIN IMMEDIATE", -1, &begin, nullptr);
        if (rc == SQLITE_OK) rc = sqlite3_prepare_v2(db, "COMMIT", -1, &commit, nullptr);
        return rc;
    }
    void close() {
        for (sqlite3_stmt** st : {&upsert, &begin, &commit}) {
            sqlite3_finalize(*st);
            *st = nullptr;
        }
        if (db) sqlite3_close(db);
        db = nullptr;
    }
};

// What trying the file found.
struct Attempt {
    enum Kind { ok, corrupt, failed } kind = ok;
    std::string reason;
};

Attempt corrupt(std::string reason) {
    return {Attempt::corrupt, std::move(reason)};
}

// Only damage to the file itself earns moving it aside; a busy or
// unreachable file is left alone.
Attempt from_error(sqlite3* db, int rc, const std::string& what) {
    std::string reason = what + ": " + sqlite3_errmsg(db);
    int primary = rc & 0xff;
    if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB) return corrupt(std::move(reason));
    return {Attempt::failed, std::move(reason)};
}

// Turns one stored row into a value; returns why not when it cannot.
std::string parse_row(sqlite3_stmt* st, Value& out) {
    std::string type = column_string(st, 1);
    int storage = sqlite3_column_type(st, 2);
    if (type == "int") {
        if (storage != SQLITE_INTEGER) return "type 'int' but the value is not an integer";
        sqlite3_int64 v = sqlite3_column_int64(st, 2);
        if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
            return "type 'int' but " + std::to_string(v) + " does not fit 32 bits";
        out = static_cast<int>(v);
        return {};
    }
    if (type == "float") {
        if (storage != SQLITE_FLOAT && storage != SQLITE_INTEGER)
            return "type 'float' but the value is not a number";
        double d = sqlite3_column_double(st, 2);
        auto f = static_cast<float>(d);
        if (std::isnan(d) || (std::isinf(f) && !std::isinf(d)))
            return "type 'float' but the value is out of range";
        out = f;
        return {};
    }
    if (type == "text") {
        if (storage != SQLITE_TEXT) return "type 'text' but the value is not text";
        out = column_string(st, 2);
        return {};
    }
    return "unknown type " + in_quotes(type);
}

const char* type_name(const Value& v) {
    switch (v.index()) {
        case 0:
            return "int";
        case 1:
            return "float";
        default:
            return "text";
    }
}

// Runs a prepared statement that returns no rows.
int run(sqlite3_stmt* st) {
    int rc = sqlite3_step(st);
    sqlite3_reset(st);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// One row through the prepared upsert; the statement is ready again after.
int upsert(Connection& conn, std::string_view key, const Value& value) {
    sqlite3_stmt* st = conn.upsert;
    bind_text(st, 1, key);
    bind_text(st, 2, type_name(value));
    if (const int* i = std::get_if<int>(&value)) {
        sqlite3_bind_int64(st, 3, *i);
    } else if (const float* f = std::get_if<float>(&value)) {
        sqlite3_bind_double(st, 3, static_cast<double>(*f));
    } else {
        bind_text(st, 3, std::get<std::string>(value));
    }
    int rc = sqlite3_step(st);
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// A table can look right and still refuse every write (an extra NOT NULL
// column, a trigger that raises or ignores): insert and update a trial row,
// read it back, and roll it all back. Such a table is as good as damaged; a
// file or folder that cannot be written is not.
Attempt try_write(Connection& conn) {
    constexpr std::string_view kKey = "settings.write-check";
    sqlite3* db = conn.db;
    int rc = run(conn.begin);
    if (rc != SQLITE_OK) return from_error(db, rc, "cannot write");
    std::string refused;
    rc = upsert(conn, kKey, Value(1));
    if (rc == SQLITE_OK) rc = upsert(conn, kKey, Value(2));
    if (rc != SQLITE_OK) {
        refused = sqlite3_errmsg(db);
    } else {
        Stmt back;
        rc = sqlite3_prepare_v2(db, "SELECT value FROM settings WHERE key = ?1", -1, &back.st,
                                nullptr);
        if (rc == SQLITE_OK) {
            bind_text(back.st, 1, kKey);
            rc = sqlite3_step(back.st);
            if (rc != SQLITE_ROW || sqlite3_column_int(back.st, 0) != 2) {
                refused = "a written row does not read back";
                rc = SQLITE_CONSTRAINT;
            } else {
                rc = SQLITE_OK;
            }
        }
    }
    Attempt got;
    if (rc != SQLITE_OK) {
        int primary = rc & 0xff;
        if (primary == SQLITE_CONSTRAINT || primary == SQLITE_ERROR || primary == SQLITE_MISMATCH)
            got = corrupt("settings table refuses writes: " + refused);
        else
            got = from_error(db, rc, "cannot write");
    }
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return got;
}

// Opens `file` into `conn` and loads its rows into `values`. The file is only
// read until it has proved usable.
Attempt try_open(const fs::path& file, Connection& conn, Values& values) {
    const std::string name = file.string();
    int rc =
        sqlite3_open_v2(name.c_str(), &conn.db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW, nullptr);
    if (rc != SQLITE_OK) {
        std::string reason =
            std::string("cannot open: ") + (conn.db ? sqlite3_errmsg(conn.db) : sqlite3_errstr(rc));
        return {Attempt::failed, reason};
    }
    sqlite3_extended_result_codes(conn.db, 1);
    sqlite3_busy_timeout(conn.db, kBusyTimeoutMs);
    // A file that is moved aside must keep the bytes it was found with, so
    // closing must not checkpoint a WAL into it until it has been checked.
    sqlite3_db_config(conn.db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    // The CHECK on `type` guards the file against other writers; this
    // connection only ever binds one of the three names, and checking the
    // IN list would build a temporary index on every write (half its cost).
    sqlite3_exec(conn.db, "PRAGMA ignore_check_constraints=ON", nullptr, nullptr, nullptr);

    {
        Stmt check;
        rc = sqlite3_prepare_v2(conn.db, "PRAGMA quick_check", -1, &check.st, nullptr);
        if (rc != SQLITE_OK) return from_error(conn.db, rc, "cannot read it");
        std::string first;
        while ((rc = sqlite3_step(check.st)) == SQLITE_ROW)
            if (first.empty()) first = column_string(check.st, 0);
        if (rc != SQLITE_DONE) return from_error(conn.db, rc, "cannot read it");
        if (first != "ok") return corrupt("integrity check: " + first);
    }

    bool has_table = false;
    std::string other_table;
    {
        Stmt tables;
        rc = sqlite3_prepare_v2(conn.db,
                                "SELECT name FROM sqlite_schema WHERE type = 'table' "
                                "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'",
                                -1, &tables.st, nullptr);
        if (rc != SQLITE_OK) return from_error(conn.db, rc, "cannot list tables");
        while ((rc = sqlite3_step(tables.st)) == SQLITE_ROW) {
            std::string table = column_string(tables.st, 0);
            if (table == "settings") {
                has_table = true;
            } else if (other_table.empty()) {
                other_table = table;
            }
        }
        if (rc != SQLITE_DONE) return from_error(conn.db, rc, "cannot list tables");
    }
    // Someone else's database: not ours to add a table to.
    if (!has_table && !other_table.empty())
        return corrupt("no settings table, but a table " + in_quotes(other_table));

    if (has_table) {
        // A layout these statements cannot use (missing columns, no unique
        // key) is as good as damaged.
        Stmt select;
        rc = sqlite3_prepare_v2(conn.db, kSelectAll, -1, &select.st, nullptr);
        if ((rc & 0xff) == SQLITE_ERROR)
            return corrupt(std::string("settings table cannot be read: ") +
                           sqlite3_errmsg(conn.db));
        if (rc != SQLITE_OK) return from_error(conn.db, rc, "cannot read settings");
        rc = conn.prepare_writes();
        if ((rc & 0xff) == SQLITE_ERROR)
            return corrupt(std::string("settings table cannot be written: ") +
                           sqlite3_errmsg(conn.db));
        if (rc != SQLITE_OK) return from_error(conn.db, rc, "cannot prepare writes");

        while ((rc = sqlite3_step(select.st)) == SQLITE_ROW) {
            std::string key = column_string(select.st, 0);
            Value value;
            std::string why = parse_row(select.st, value);
            if (!why.empty()) {
                // The row stays in the file as it is; only this session skips it.
                log::warning("settings: " + name + ": skipped key " + in_quotes(key) + " (" + why +
                             ")");
                continue;
            }
            values.insert_or_assign(std::move(key), std::move(value));
        }
        if (rc != SQLITE_DONE) {
            values.clear();
            return from_error(conn.db, rc, "cannot read settings");
        }
        // Before the file is changed in any way: it may yet be moved aside.
        Attempt wrote = try_write(conn);
        if (wrote.kind != Attempt::ok) return wrote;
    }

    sqlite3_db_config(conn.db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    if (sqlite3_db_readonly(conn.db, "main") == 1)
        return {Attempt::failed, "the file is read-only"};

    // WAL with synchronous=NORMAL: a commit reaches the OS before the write
    // returns (safe against a crash of the game) without a sync per write.
    {
        Stmt mode;
        std::string got;
        rc = sqlite3_prepare_v2(conn.db, "PRAGMA journal_mode=WAL", -1, &mode.st, nullptr);
        if (rc == SQLITE_OK && sqlite3_step(mode.st) == SQLITE_ROW) got = column_string(mode.st, 0);
        if (got != "wal")
            log::warning("settings: " + name + ": cannot use a write-ahead log (" +
                         sqlite3_errmsg(conn.db) + "); writes will be slower");
    }
    sqlite3_exec(conn.db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);

    if (!has_table) {
        rc = sqlite3_exec(conn.db, kCreateTable, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) return from_error(conn.db, rc, "cannot create the settings table");
        rc = conn.prepare_writes();
        if (rc != SQLITE_OK) return from_error(conn.db, rc, "cannot prepare writes");
    }
    return {};
}

// `file` as a URI, so that open flags can ride along.
std::string file_uri(const fs::path& file, const char* query) {
    std::string out = "file:";
    for (unsigned char c : file.string()) {
        if (c == '%' || c == '?' || c == '#' || c < 0x20 || c >= 0x7f) {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "?" + query;
}

// Loads `file` without ever writing to it or beside it. A folder that cannot
// be written also cannot take the write-ahead log's index file, which
// reading normally needs; then the file is read as it is (immutable).
Attempt load_read_only(const fs::path& file, Values& values) {
    std::error_code ec;
    if (!fs::exists(file, ec)) return {};
    Attempt got;
    for (const char* query : {"mode=ro", "mode=ro&immutable=1"}) {
        Connection conn;
        values.clear();
        int rc =
            sqlite3_open_v2(file_uri(file, query).c_str(), &conn.db,
                            SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOFOLLOW, nullptr);
        if (rc != SQLITE_OK) {
            got = {Attempt::failed, std::string("cannot open: ") +
                                        (conn.db ? sqlite3_errmsg(conn.db) : sqlite3_errstr(rc))};
            continue;
        }
        sqlite3_extended_result_codes(conn.db, 1);
        sqlite3_busy_timeout(conn.db, kBusyTimeoutMs);
        Stmt select;
        rc = sqlite3_prepare_v2(conn.db, kSelectAll, -1, &select.st, nullptr);
        while (rc == SQLITE_OK && (rc = sqlite3_step(select.st)) == SQLITE_ROW) {
            Value value;
            if (parse_row(select.st, value).empty())
                values.insert_or_assign(column_string(select.st, 0), std::move(value));
            rc = SQLITE_OK;
        }
        if (rc == SQLITE_DONE) return {};
        got = from_error(conn.db, rc, "cannot read it");
    }
    values.clear();
    return got;
}

bool path_taken(const fs::path& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

fs::path with_suffix(const fs::path& p, const char* suffix) {
    fs::path out = p;
    out += suffix;
    return out;
}

constexpr const char* kCompanions[] = {"-wal", "-shm", "-journal"};

// settings.sqlite.corrupt-<YYYYMMDD-HHMMSS>, with -1, -2... when taken.
fs::path aside_name(const fs::path& file) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    fs::path base = with_suffix(file, ".corrupt-");
    base += stamp;
    for (int n = 0;; ++n) {
        fs::path candidate = base;
        if (n > 0) {
            candidate += "-";
            candidate += std::to_string(n);
        }
        bool taken = path_taken(candidate);
        for (const char* c : kCompanions) taken = taken || path_taken(with_suffix(candidate, c));
        if (!taken) return candidate;
    }
}

// Moves the file and its journal files; a stale journal left beside a fresh
// database would be replayed into it.
bool move_aside(const fs::path& file, const fs::path& aside, std::string& error) {
    std::error_code ec;
    fs::rename(file, aside, ec);
    if (ec) {
        error = ec.message();
        return false;
    }
    for (const char* c : kCompanions) {
        fs::path from = with_suffix(file, c);
        if (!path_taken(from)) continue;
        fs::rename(from, with_suffix(aside, c), ec);
        if (ec) {
            error = from.string() + ": " + ec.message();
            return false;
        }
    }
    return true;
}

// The store's own entries in the data folder. A link among them would carry
// reads and writes to some other file (another store, a file it would turn
// into a database, a target a dangling link would create), and anything but
// a plain file cannot hold a database (a FIFO would hang the open). Returns
// what is wrong with the first such entry.
std::string odd_entry(const fs::path& dir) {
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        const fs::path p = with_suffix(dir / kFileName, suffix);
        std::error_code ec;
        const fs::file_status st = fs::symlink_status(p, ec);
        if (st.type() == fs::file_type::symlink) return p.string() + " is a symbolic link";
        if (fs::exists(st) && st.type() != fs::file_type::regular)
            return p.string() + " is not a regular file";
    }
    return {};
}

// Held while this copy writes the folder: one writer per data folder. The
// kernel drops it when the process ends however it ends, so a killed game
// never leaves the folder locked. Close-on-exec: a helper the game starts
// (the browser) must not keep it after the game has gone.
struct FolderLock {
    int fd = -1;
    FolderLock() = default;
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    ~FolderLock() {
        if (fd >= 0) ::close(fd);
    }
};

struct Locking {
    enum Kind { held, other_copy, refused, failed } kind = held;
    std::string reason;
};

std::string errno_text(int e) {
    return std::error_code(e, std::generic_category()).message();
}

Locking take_lock(const fs::path& path, FolderLock& lock) {
    const std::string name = path.string();
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd < 0) {
        const int e = errno;
        if (e == ELOOP) return {Locking::refused, name + " is a symbolic link"};
        return {Locking::failed, "cannot open the lock file " + name + ": " + errno_text(e)};
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return {Locking::refused, name + " is not a regular file"};
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int e = errno;
        ::close(fd);
        if (e == EWOULDBLOCK) return {Locking::other_copy, {}};
        return {Locking::failed, "cannot lock " + name + ": " + errno_text(e)};
    }
    lock.fd = fd;
    return {};
}

template <class T>
const T* find(const Values& values, std::string_view key) {
    auto it = values.find(key);
    return it == values.end() ? nullptr : std::get_if<T>(&it->second);
}

}  // namespace

struct SettingsStore::Db {
    FolderLock lock;  // declared first: released only after the connection closes
    Connection conn;
};

SettingsStore::SettingsStore() = default;
SettingsStore::~SettingsStore() {
    std::string error;
    if (!save_unsaved(error))
        log::error("settings: " + file_.string() + ": " + std::to_string(dirty_.size()) +
                   " changes lost at close (" + error + ")");
}

std::unique_ptr<SettingsStore> SettingsStore::open_in_memory() {
    return std::unique_ptr<SettingsStore>(new SettingsStore());
}

std::unique_ptr<SettingsStore> SettingsStore::open(const fs::path& dir) {
    auto store = std::unique_ptr<SettingsStore>(new SettingsStore());
    store->file_ = dir / kFileName;
    const std::string name = store->file_.string();
    const std::string unsaved = "; settings will not be saved this session";
    // Until a connection proves it can write, nothing is.
    store->read_only_ = true;

    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
        log::error("settings: cannot create the data directory " + dir.string() + " (" +
                   ec.message() + ")" + unsaved);
        return store;
    }
    // The folder itself may sit behind a link (the player's choice of disk).
    // SQLite's no-follow refuses a link anywhere on the path, so it gets the
    // real path and refuses only a link in place of one of its own files.
    fs::path real_dir = fs::canonical(dir, ec);
    if (ec) real_dir = dir;
    const fs::path real = real_dir / kFileName;

    auto db = std::make_unique<Db>();
    std::string odd = odd_entry(real_dir);
    Locking locking =
        odd.empty() ? take_lock(real_dir / kLockName, db->lock) : Locking{Locking::refused, odd};
    if (locking.kind == Locking::refused) {
        // Not even read: reading a live database puts its index file beside
        // the link's target, and a FIFO would never answer.
        log::error("settings: " + locking.reason +
                   "; the store does not open or follow it and starts empty" + unsaved);
        return store;
    }
    if (locking.kind != Locking::held) {
        // Never a second writer: the copy that holds the folder saves, this one shows.
        Attempt read = load_read_only(real, store->values_);
        const std::string loaded =
            read.kind == Attempt::ok
                ? "loaded " + std::to_string(store->values_.size()) + " keys read-only"
                : "cannot read " + name + " either (" + read.reason + ")";
        if (locking.kind == Locking::other_copy) {
            store->held_elsewhere_ = true;
            log::error("settings: another copy of the game is using the data folder " +
                       dir.string() + "; " + loaded + "; this copy will not save");
        } else {
            log::error("settings: cannot write " + name + " (" + locking.reason + "); " + loaded +
                       unsaved);
        }
        return store;
    }

    Attempt got = try_open(real, db->conn, store->values_);
    if (got.kind == Attempt::corrupt) {
        db->conn.close();
        store->values_.clear();
        fs::path aside = aside_name(real);
        std::string move_error;
        if (!move_aside(real, aside, move_error)) {
            log::error("settings: " + name + " is not a usable settings database (" + got.reason +
                       ") and could not be moved aside (" + move_error + ")" + unsaved);
            return store;
        }
        log::error("settings: " + name + " is not a usable settings database (" + got.reason +
                   "); moved it to " + aside.string() + " and started with empty settings");
        got = try_open(real, db->conn, store->values_);
    }
    if (got.kind != Attempt::ok) {
        // The progress in it is still the player's: show it, keep changes in memory.
        db->conn.close();
        Attempt read = load_read_only(real, store->values_);
        if (read.kind != Attempt::ok) {
            log::error("settings: cannot use " + name + " (" + got.reason + "; " + read.reason +
                       ")" + unsaved);
        } else {
            log::error("settings: cannot write " + name + " (" + got.reason + "); loaded " +
                       std::to_string(store->values_.size()) + " keys read-only" + unsaved);
        }
        return store;
    }
    store->read_only_ = false;
    store->db_ = std::move(db);
    return store;
}

int SettingsStore::get_int(std::string_view key, int def) const {
    const int* v = find<int>(values_, key);
    return v ? *v : def;
}

float SettingsStore::get_float(std::string_view key, float def) const {
    const float* v = find<float>(values_, key);
    return v ? *v : def;
}

std::string SettingsStore::get_text(std::string_view key, std::string_view def) const {
    const std::string* v = find<std::string>(values_, key);
    return v ? *v : std::string(def);
}

bool SettingsStore::has(std::string_view key) const {
    return values_.find(key) != values_.end();
}

std::optional<std::string> SettingsStore::value_text(std::string_view key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    const Value& v = it->second;
    if (const int* i = std::get_if<int>(&v)) return std::to_string(*i);
    if (const float* f = std::get_if<float>(&v)) return float_text(*f);
    return std::get<std::string>(v);
}

void SettingsStore::set_int(std::string_view key, int value) {
    set(key, value);
}

void SettingsStore::set_float(std::string_view key, float value) {
    if (std::isnan(value)) {
        // SQLite cannot hold a NaN; refuse it rather than keep memory and disk apart.
        log::warning("settings: " + (file_.empty() ? std::string() : file_.string() + ": ") +
                     in_quotes(key) + " set to NaN; kept its previous value");
        return;
    }
    set(key, value);
}

void SettingsStore::set_text(std::string_view key, std::string_view value) {
    set(key, std::string(value));
}

void SettingsStore::set(std::string_view key, Value value) {
    if (batch_depth_ > 0 && undo_.find(key) == undo_.end()) {
        auto it = values_.find(key);
        undo_.emplace(std::string(key),
                      Before{it == values_.end() ? std::nullopt : std::optional<Value>(it->second),
                             dirty_.count(key) > 0});
    }
    values_.insert_or_assign(std::string(key), std::move(value));
    if (file_.empty()) return;  // in memory by design
    if (read_only_) {
        if (!changed_)
            log::error("settings: " + file_.string() + ": " + in_quotes(key) +
                       " and later changes are kept in memory only (read-only this session)");
        changed_ = true;
        return;
    }
    dirty_.emplace(key);
    if (batch_depth_ > 0) return;
    std::string error;
    if (save_unsaved(error)) return;
    log::error("settings: " + file_.string() + ": could not save " + in_quotes(key) + " (" + error +
               "); kept in memory, saved again with the next write");
}

bool SettingsStore::save_unsaved(std::string& error) {
    if (dirty_.empty() || !db_) return dirty_.empty();
    Connection& conn = db_->conn;
    int rc = run(conn.begin);
    for (auto it = dirty_.begin(); rc == SQLITE_OK && it != dirty_.end(); ++it)
        rc = upsert(conn, *it, values_.find(*it)->second);
    if (rc == SQLITE_OK) rc = run(conn.commit);
    if (rc == SQLITE_OK) {
        dirty_.clear();
        return true;
    }
    error = sqlite3_errmsg(conn.db);
    // A failed statement or commit can leave the transaction open; the next
    // write must start clean.
    if (!sqlite3_get_autocommit(conn.db))
        sqlite3_exec(conn.db, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
}

SettingsStore::Batch::Batch(SettingsStore& store)
    : store_(store), exceptions_(std::uncaught_exceptions()) {
    if (store_.batch_depth_++ == 0) {
        store_.undo_.clear();
        store_.batch_abandoned_ = false;
        store_.last_batch_undone_ = false;
    }
}

SettingsStore::Batch::~Batch() {
    store_.end_batch(std::uncaught_exceptions() > exceptions_);
}

void SettingsStore::end_batch(bool abandoned) {
    batch_abandoned_ = batch_abandoned_ || abandoned;
    if (--batch_depth_ > 0) return;
    std::map<std::string, Before, std::less<>> undo;
    undo.swap(undo_);
    if (undo.empty()) return;
    std::string why = "it ended by an error";
    if (!batch_abandoned_ && (read_only_ || file_.empty() || save_unsaved(why))) return;
    last_batch_undone_ = true;
    std::string keys;
    for (auto& [key, before] : undo) {
        if (before.value)
            values_.insert_or_assign(key, *before.value);
        else
            values_.erase(key);
        if (!before.dirty) dirty_.erase(key);
        keys += (keys.empty() ? "" : ", ") + in_quotes(key);
    }
    log::error("settings: " + (file_.empty() ? std::string() : file_.string() + ": ") +
               "changes to " + keys + " not saved (" + why + "); undone in memory");
}

void SettingsStore::flush() {
    if (!db_) return;
    std::string error;
    // A batch still open saves when it ends, never by halves.
    if (batch_depth_ == 0 && !save_unsaved(error))
        log::error("settings: " + file_.string() + ": " + std::to_string(dirty_.size()) +
                   " changes still not saved (" + error + ")");
    // With synchronous=NORMAL a checkpoint syncs the WAL before copying it
    // and the database file after, so a full checkpoint makes every write so
    // far survive power loss.
    int log_frames = 0;
    int done_frames = 0;
    int rc = sqlite3_wal_checkpoint_v2(db_->conn.db, nullptr, SQLITE_CHECKPOINT_FULL, &log_frames,
                                       &done_frames);
    if (rc != SQLITE_OK || done_frames < log_frames)
        log::warning("settings: " + file_.string() + ": flush did not complete a checkpoint (" +
                     sqlite3_errmsg(db_->conn.db) + ")");
    else
        log::info("settings: flushed");
}

namespace {

std::unique_ptr<SettingsStore>& installed() {
    static std::unique_ptr<SettingsStore> store;
    return store;
}

}  // namespace

SettingsStore& settings() {
    static bool warned = false;
    auto& store = installed();
    if (!store) {
        if (!warned)
            log::warning(
                "settings: no settings store installed; using one in memory, nothing "
                "will be saved");
        warned = true;
        store = SettingsStore::open_in_memory();
    }
    return *store;
}

void install_settings(std::unique_ptr<SettingsStore> store) {
    installed() = std::move(store);
}

}  // namespace sw
