/*
 * Reads the game's links and advert timings from two JSON files in the assets folder, putting a
 * built-in value and a warning in place of whatever is absent or malformed. Both files pass
 * through FlatJson, which turns the text into a map of entries, from which take() and
 * take_seconds() pick and check the known names. The links are kept in one process-wide optional:
 * load_game_settings() or set_game_urls() fills it, and otherwise game_urls() does so on first
 * use. The timings are not kept here but go straight to the ads service.
 */
#include "frontend/game_settings.hpp"

#include <cctype>
#include <charconv>
#include <cmath>
#include <map>
#include <optional>
#include <sstream>
#include <system_error>

#include "platform/core/log.hpp"
#include "platform/services/ads.hpp"
#include "platform/services/data_folders.hpp"

namespace sw::game {

namespace {

constexpr const char* kSettingsFile = "settings/urls.json";
constexpr const char* kAdsFile = "settings/ads.json";

// The flag keeps a quoted "5" apart from a bare 5, as both have the value 5 here. take() accepts
// only the first kind, take_seconds() only the second.
struct Entry {
    bool is_text = false;
    std::string value;  // the text, or the value's JSON
};

// A reader for the one shape the settings file has: an object whose values
// are texts. Other values are read past so an unknown entry is no error.
class FlatJson {
  public:
    // Keeps a view, so the text must outlive the reader; the entries it returns are copies and may
    // outlive both. A reader is good for one read(), since its position only moves forward.
    explicit FlatJson(std::string_view text) : s_(text) {}

    // Entry name to value: a text, or the JSON of any other value as written.
    std::optional<std::map<std::string, Entry>> read(std::string& error) {
        std::map<std::string, Entry> out;
        ws();
        if (!eat('{')) return fail(error, "expected an object");
        ws();
        if (eat('}')) return finish(out, error);
        // A comma leads back to the demand for a name, so a trailing one, as in {"a":1,}, is an
        // error.
        for (;;) {
            ws();
            std::string key;
            if (!string(key)) return fail(error, "expected an entry name in quotes");
            ws();
            if (!eat(':')) return fail(error, "expected ':' after \"" + key + "\"");
            ws();
            if (peek() == '"') {
                std::string value;
                if (!string(value)) return fail(error, "bad text for \"" + key + "\"");
                // A name that appears twice keeps its last value.
                out[key] = {true, value};
            } else {
                // Blanks were skipped just before and skip_value() stops right after the value, so
                // the slice has none at either end. take_seconds() depends on that, as it wants
                // the whole slice to be a number.
                const std::size_t start = i_;
                if (!skip_value(0)) return fail(error, "bad value for \"" + key + "\"");
                out[key] = {false, std::string(s_.substr(start, i_ - start))};
            }
            ws();
            if (eat(',')) continue;
            if (eat('}')) return finish(out, error);
            return fail(error, "expected ',' or '}'");
        }
    }

  private:
    // Gives '\0' at the end of the text, which matches nothing the grammar asks for, so eat() and
    // its callers need no range check of their own.
    char peek() const { return i_ < s_.size() ? s_[i_] : '\0'; }
    bool eat(char c) {
        if (peek() != c) return false;
        ++i_;
        return true;
    }
    void ws() {
        while (i_ < s_.size() &&
               (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r'))
            ++i_;
    }
    // Plain escapes only; \u of ASCII characters (links need nothing else).
    bool string(std::string& out) {
        if (!eat('"')) return false;
        while (i_ < s_.size()) {
            char c = s_[i_++];
            if (c == '"') return true;
            // A raw line break or other control character inside quotes is refused, as JSON
            // demands. The cast matters: where char is signed, UTF-8 bytes would be negative and
            // be refused too, while here they pass through unchanged.
            if (static_cast<unsigned char>(c) < 0x20) return false;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (i_ >= s_.size()) return false;
            char e = s_[i_++];
            switch (e) {
                case '"':
                    out += '"';
                    break;
                case '\\':
                    out += '\\';
                    break;
                case '/':
                    out += '/';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'u': {
                    // All four digits must be there before the loop reads them unchecked.
                    if (i_ + 4 > s_.size()) return false;
                    unsigned v = 0;
                    for (int k = 0; k < 4; ++k) {
                        char h = s_[i_++];
                        // Each digit pushes the earlier ones up by four bits: 0041 goes 0, 0, 4,
                        // 0x41, which is "A".
                        v <<= 4;
                        if (h >= '0' && h <= '9')
                            v |= static_cast<unsigned>(h - '0');
                        else if (h >= 'a' && h <= 'f')
                            v |= static_cast<unsigned>(h - 'a' + 10);
                        else if (h >= 'A' && h <= 'F')
                            v |= static_cast<unsigned>(h - 'A' + 10);
                        else
                            return false;
                    }
                    // A higher code would need several UTF-8 bytes, and only one is appended
                    // below, so the text is refused rather than garbled.
                    if (v >= 0x80) return false;
                    out += static_cast<char>(v);
                    break;
                }
                default:
                    return false;
            }
        }
        return false;
    }
    // Moves past one value of any kind without keeping it, calling itself for nested ones. The
    // depth limit keeps a deeply nested file from using up the stack: the outermost value is at
    // depth 0, and one at depth 33 fails.
    bool skip_value(int depth) {
        if (depth > 32) return false;
        ws();
        char c = peek();
        if (c == '"') {
            std::string ignored;
            return string(ignored);
        }
        if (c == '{' || c == '[') {
            char close = c == '{' ? '}' : ']';
            ++i_;
            ws();
            if (eat(close)) return true;
            for (;;) {
                if (c == '{') {
                    std::string key;
                    ws();
                    if (!string(key)) return false;
                    ws();
                    if (!eat(':')) return false;
                }
                if (!skip_value(depth + 1)) return false;
                ws();
                if (eat(',')) continue;
                return eat(close);
            }
        }
        std::size_t start = i_;
        while (i_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[i_])) ||
                                  s_[i_] == '-' || s_[i_] == '+' || s_[i_] == '.'))
            ++i_;
        std::string_view word = s_.substr(start, i_ - start);
        if (word == "true" || word == "false" || word == "null") return true;
        if (word.empty()) return false;
        // Only the first character is checked, so 1.2.3 passes as a value to skip. Code that needs
        // a real number must parse it in full, as take_seconds() does.
        return word[0] == '-' || std::isdigit(static_cast<unsigned char>(word[0]));
    }
    // Only blanks may follow the closing brace; anything else makes the whole read fail, although
    // the entries were already collected.
    template <class T>
    std::optional<T> finish(T& out, std::string& error) {
        ws();
        if (i_ != s_.size()) return fail(error, "text after the object");
        return out;
    }
    std::nullopt_t fail(std::string& error, const std::string& what) {
        std::size_t line = 1, column = 1;
        for (std::size_t k = 0; k < i_ && k < s_.size(); ++k) {
            if (s_[k] == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
        error = "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + what;
        return std::nullopt;
    }

    std::string_view s_;
    std::size_t i_ = 0;
};

// Empty means that no links have been loaded or set yet. Being local to the function, the static
// is made on first use, whatever order other globals start in. Changes to its content are not
// locked.
std::optional<GameUrls>& current() {
    static std::optional<GameUrls> urls;
    return urls;
}

// Writes to `value` only when the entry is a text, so the caller must put the default there
// beforehand.
void take(const std::map<std::string, Entry>& entries, const char* name, std::string& value,
          std::string_view label) {
    auto it = entries.find(name);
    if (it == entries.end()) {
        log::warning(std::string(label) + ": no \"" + name + "\"; using the built-in link");
    } else if (!it->second.is_text) {
        log::warning(std::string(label) + ": \"" + name +
                     "\" is not a text; using the built-in link");
    } else {
        value = it->second.value;
    }
}

// The label of a settings file in log lines: as the assets folder holds it.
std::string label_of(const std::filesystem::path& assets_folder, const char* file) {
    // A folder /data/assets gives assets/settings/urls.json, with forward slashes on every
    // platform.
    return (assets_folder.filename() / file).generic_string();
}

std::string seconds_text(double seconds) {
    std::ostringstream out;
    // A stream drops trailing zeros: 45.0 gives "45 s", where std::to_string would give 45.000000.
    out << seconds << " s";
    return out.str();
}

GameUrls read_settings(const std::filesystem::path& assets_folder) {
    std::string label = label_of(assets_folder, kSettingsFile);
    auto text = read_asset(assets_folder / kSettingsFile);
    if (!text) {
        log::warning(label + ": cannot be read; using the built-in links");
        return default_game_urls();
    }
    GameUrls urls = parse_game_urls(*text, label);
    log::info("settings: links from " + label);
    return urls;
}

std::optional<std::filesystem::path> find_assets_folder() {
    if (auto folder = find_data_folder("assets", kSettingsFile)) return folder;
    std::error_code ec;
    // The second try is relative to the working directory. Passing ec makes a file system error
    // count as not found instead of throwing.
    if (std::filesystem::exists(std::filesystem::path("assets") / kSettingsFile, ec))
        return std::filesystem::path("assets");
    return std::nullopt;
}

}  // namespace

GameUrls default_game_urls() {
    return {"https://sitework.example.com/privacy-policy",
            "https://play.example.com/store/apps/details?id=com.example.sitework", ""};
}

GameUrls parse_game_urls(std::string_view text, std::string_view label) {
    GameUrls urls = default_game_urls();
    std::string error;
    auto entries = FlatJson(text).read(error);
    // A syntax error anywhere drops the whole file, including entries read before it. A missing or
    // mistyped entry costs only that one link.
    if (!entries) {
        log::warning(std::string(label) + ": " + error + "; using the built-in links");
        return urls;
    }
    take(*entries, "privacyPolicy", urls.privacyPolicy, label);
    take(*entries, "storePage", urls.storePage, label);
    take(*entries, "moreApps", urls.moreApps, label);
    return urls;
}

namespace {

// One entry of ads.json: a number of seconds, 0 or more.
double take_seconds(const std::map<std::string, Entry>& entries, const char* key, double fallback,
                    std::string_view label) {
    const std::string use = "; using " + seconds_text(fallback);
    auto it = entries.find(key);
    if (it == entries.end()) {
        log::warning(std::string(label) + ": no \"" + key + "\"" + use);
        return fallback;
    }
    const std::string& v = it->second.value;
    double seconds = -1;
    // from_chars ignores the locale and stops at the first character that does not fit. Comparing
    // `end` with the end of the value therefore refuses 1.2.3, which stops after 1.2. A number too
    // large for a double comes back as an error in ec.
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), seconds);
    if (it->second.is_text || ec != std::errc() || end != v.data() + v.size() ||
        !std::isfinite(seconds) || seconds < 0) {
        log::warning(std::string(label) + ": \"" + key +
                     "\" is not a number of seconds, 0 or more" + use);
        return fallback;
    }
    return seconds;
}

}  // namespace

AdTimings parse_ad_timings(std::string_view text, std::string_view label) {
    AdTimings t;
    std::string error;
    auto entries = FlatJson(text).read(error);
    if (!entries) {
        log::warning(std::string(label) + ": " + error + "; using " +
                     seconds_text(t.interstitialMinSeconds) + " for \"" + kInterstitialMinSeconds +
                     "\" and " + seconds_text(t.firstInterstitialAfterSeconds) + " for \"" +
                     kFirstInterstitialAfterSeconds + "\"");
        return t;
    }
    // The field still holds its built-in time when it is passed as the fallback, so a bad entry
    // simply puts the same value back.
    t.interstitialMinSeconds =
        take_seconds(*entries, kInterstitialMinSeconds, t.interstitialMinSeconds, label);
    t.firstInterstitialAfterSeconds = take_seconds(*entries, kFirstInterstitialAfterSeconds,
                                                   t.firstInterstitialAfterSeconds, label);
    return t;
}

// Replaces any links held before, so it can be called again. A fault in one file does not affect
// the other.
void load_game_settings(const std::filesystem::path& assets_folder) {
    current() = read_settings(assets_folder);
    const std::string label = label_of(assets_folder, kAdsFile);
    auto text = read_asset(assets_folder / kAdsFile);
    AdTimings t;
    if (text)
        t = parse_ad_timings(*text, label);
    else
        log::warning(label + ": cannot be read; using the built-in interstitial times (\"" +
                     kInterstitialMinSeconds + "\" " + seconds_text(t.interstitialMinSeconds) +
                     ", \"" + kFirstInterstitialAfterSeconds + "\" " +
                     seconds_text(t.firstInterstitialAfterSeconds) + ")");
    // Set in every case, so the built-in times also reach the ads service when the file could not
    // be read.
    sw::ads().set_interstitial_min_seconds(t.interstitialMinSeconds);
    sw::ads().set_quiet_start_seconds(t.firstInterstitialAfterSeconds);
    log::info("settings: interstitials at most every " + seconds_text(t.interstitialMinSeconds) +
              ", none in the first " + seconds_text(t.firstInterstitialAfterSeconds));
}

// The result, built-in links included, is stored, so the search and its warning happen once until
// reset_game_urls(). The reference points into the shared optional: set_game_urls() changes what
// it shows and reset_game_urls() ends its life, so do not hold it across either.
const GameUrls& game_urls() {
    auto& urls = current();
    if (!urls) {
        if (auto folder = find_assets_folder()) {
            urls = read_settings(*folder);
        } else {
            log::warning(std::string("assets/") + kSettingsFile +
                         ": not found; using the built-in links");
            urls = default_game_urls();
        }
    }
    return *urls;
}

// Replaces the whole set with no merging, and keeps game_urls() from looking for the file.
void set_game_urls(GameUrls urls) {
    current() = std::move(urls);
}
// The next game_urls() looks for the file again. The advert times already handed to the ads
// service stay as they are.
void reset_game_urls() {
    current().reset();
}

}  // namespace sw::game
