#pragma once
// Persistent per-install key-value store: 32-bit ints, 32-bit floats and
// UTF-8 text under case-sensitive keys. All game progress lives here.
//
// Reads come from memory (loaded once at open) and never touch disk. Every
// set_* updates memory and writes through to disk before it returns, so a
// crash of the game process loses no write that returned; flush() also
// protects them against power loss. Not thread-safe: use it from the main
// thread.

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace sw {

class SettingsStore {
  public:
    // Opens (or creates) `dir`/settings.sqlite, creating `dir` if missing.
    // Never throws and never returns null: a file that is not a usable
    // settings database is moved aside to settings.sqlite.corrupt-<time> and
    // a fresh store starts; a file that cannot be opened at all leaves a
    // store that keeps values in memory only. Both cases are logged.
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
    // disk write is logged and the new value stays in memory. A NaN float is
    // refused with a warning (it cannot be stored) and the key keeps its value.
    void set_int(std::string_view key, int value);
    void set_float(std::string_view key, float value);
    void set_text(std::string_view key, std::string_view value);

    bool has(std::string_view key) const;
    // The stored value as text: ints in decimal, floats in shortest
    // round-trip form, text as is; nullopt when absent.
    std::optional<std::string> value_text(std::string_view key) const;

    // Makes every write so far durable against power loss.
    void flush();

    // The database file; empty for an in-memory store.
    const std::filesystem::path& file() const { return file_; }

  private:
    using Value = std::variant<int, float, std::string>;
    struct Db;  // the open database, kept out of this header

    SettingsStore();
    void write_through(std::string_view key, const Value& value);

    std::map<std::string, Value, std::less<>> values_;
    std::filesystem::path file_;
    std::unique_ptr<Db> db_;
};

// The process-wide store the game uses. If none was installed, an in-memory
// one is created on first use (with a warning: nothing will be saved).
// Installing a new store destroys the previous one; references to it dangle.
SettingsStore& settings();
void install_settings(std::unique_ptr<SettingsStore> store);

}  // namespace sw
