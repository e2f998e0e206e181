#pragma once
// Persistent per-install key-value store: 32-bit ints, 32-bit floats and
// UTF-8 text under case-sensitive keys. All game progress lives here.
//
// Reads come from memory (loaded once at open) and never touch disk. Every
// set_* updates memory and writes through to disk before it returns, so a
// crash of the game process loses no write that returned; flush() also
// protects them against power loss. Changes that belong together (a
// purchase, a level's payment) go in a Batch: they reach the file in one
// transaction, all or none. Not thread-safe: use it from the main thread.
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>

namespace sw {

class SettingsStore {
  public:
    // Opens (or creates) `dir`/settings.sqlite, creating `dir` if missing.
    // Never throws and never returns null. One writer per folder: the store
    // holds an exclusive lock on `dir`/settings.lock for its life; while
    // another copy of the game holds it, what is stored is loaded read-only
    // (held_by_another_copy()). A file that is not a usable settings
    // database, or whose table refuses a trial write, is moved aside to
    // settings.sqlite.corrupt-<time> and a fresh store starts. A file or
    // folder that cannot be written (read-only, full) is loaded read-only:
    // read_only() is true and changes stay in memory. Nothing is opened
    // through a link: a symbolic link (or anything but a plain file) in place
    // of settings.sqlite, its -wal, -shm or -journal, or the lock file leaves
    // an empty read-only store and the link's target untouched. `dir` itself
    // may be a link. Every such case is logged.
    static std::unique_ptr<SettingsStore> open(const std::filesystem::path& dir);
    // Same behaviour, nothing on disk; file() is empty.
    static std::unique_ptr<SettingsStore> open_in_memory();

    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // A key that is absent or stored with another type yields `def`.
    int get_int(std::string_view key, int def = 0) const;
    float get_float(std::string_view key, float def = 0.0f) const;
    std::string get_text(std::string_view key, std::string_view def = {}) const;

    // Writing a key with another type replaces its type and value. A failed
    // disk write is logged and the new value stays in memory, marked unsaved:
    // every later write and flush() saves it again together with their own
    // change, so the file never holds a change without the ones before it.
    // A NaN float is refused with a warning (it cannot be stored) and the
    // key keeps its value.
    void set_int(std::string_view key, int value);
    void set_float(std::string_view key, float value);
    void set_text(std::string_view key, std::string_view value);

    bool has(std::string_view key) const;
    // The stored value as text: ints in decimal, floats in shortest
    // round-trip form, text as is; nullopt when absent.
    std::optional<std::string> value_text(std::string_view key) const;

    // Makes every write so far durable against power loss, saving unsaved
    // changes first.
    void flush();

    // Changes made while a Batch lives are saved when the outermost one
    // ends, in one transaction. If that fails, memory goes back to what it
    // was when the outermost batch began and the log says what was undone;
    // the same happens when the batch ends by an exception. Reads inside the
    // batch see its changes.
    class Batch {
      public:
        explicit Batch(SettingsStore& store);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

      private:
        SettingsStore& store_;
        int exceptions_;
    };

    // The last outermost batch was undone (the file refused it): a screen
    // that showed its change can say it did not last.
    bool last_batch_undone() const { return last_batch_undone_; }

    // Nothing is written to disk this session: the file or its folder could
    // not be written at open, or another copy writes it. What was stored is
    // still loaded. Fixed at open: a read-only store never becomes a writer.
    bool read_only() const { return read_only_; }
    // Read-only because another copy of the game holds the data folder.
    bool held_by_another_copy() const { return held_elsewhere_; }
    // Some change is held in memory only: it could not be written.
    bool has_unsaved_changes() const { return read_only_ ? changed_ : !dirty_.empty(); }

    // The database file; empty for an in-memory store.
    const std::filesystem::path& file() const { return file_; }

  private:
    using Value = std::variant<int, float, std::string>;
    struct Db;  // the open database, kept out of this header

    SettingsStore();
    void set(std::string_view key, Value value);
    // Writes every unsaved key in one transaction; false (and `error`) when
    // the file refused it.
    bool save_unsaved(std::string& error);
    void end_batch(bool abandoned);

    std::map<std::string, Value, std::less<>> values_;
    // Keys whose value in memory is not yet in the file.
    std::set<std::string, std::less<>> dirty_;
    // Inside a batch: each touched key's value and unsaved mark before it.
    struct Before {
        std::optional<Value> value;
        bool dirty;
    };
    std::map<std::string, Before, std::less<>> undo_;
    int batch_depth_ = 0;
    bool batch_abandoned_ = false;
    bool last_batch_undone_ = false;
    bool read_only_ = false;
    bool changed_ = false;  // a change made while read-only
    bool held_elsewhere_ = false;
    std::filesystem::path file_;
    std::unique_ptr<Db> db_;
};

// The process-wide store the game uses. If none was installed, an in-memory
// one is created on first use (with a warning: nothing will be saved).
// Installing a new store destroys the previous one; references to it dangle.
// A store opened on the folder the installed one holds is read-only: install
// nullptr first to reopen the same folder.
SettingsStore& settings();
void install_settings(std::unique_ptr<SettingsStore> store);

}  // namespace sw
