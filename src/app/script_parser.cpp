/*
 * Turns script text into commands and errors in one pass. Each line is cut into tokens, the first
 * token picks the command, and an argument reader takes the rest from left to right, so a line
 * yields a command, one error, or nothing when it is blank or a comment. Line numbers count from
 * 1; 0 marks an error about the script as a whole. Spelling, argument counts and ranges are
 * checked here, but not whether a target, scene or store key exists.
 */
#include "app/script.hpp"

#include <charconv>
#include <climits>
#include <cmath>
#include <exception>
#include <system_error>
#include <utility>

#include "platform/core/input.hpp"

namespace sw::script {
namespace {

struct Token {
    std::string text;
    bool quoted = false;
};

// Only blanks and tabs separate tokens; a tab inside quotes reaches the control-character check
// and is refused.
bool is_space(char c) {
    return c == ' ' || c == '\t';
}

bool is_control(unsigned char c) {
    return c < 0x20 || c == 0x7f;
}

bool is_word_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Length of the valid UTF-8 sequence at s[i], or 0 when it is not one
// (overlong forms, surrogates and values past U+10FFFF included).
std::size_t utf8_length(std::string_view s, std::size_t i) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = byte(i);
    if (c < 0x80) return 1;
    std::size_t len = 0;
    unsigned char lo = 0x80, hi = 0xbf;  // allowed range of the second byte
    // 0xc0 and 0xc1 are left out because they could only begin overlong two-byte forms; a lone
    // continuation byte (0x80 to 0xbf) likewise falls through to 0.
    if (c >= 0xc2 && c <= 0xdf) {
        len = 2;
    } else if (c >= 0xe0 && c <= 0xef) {
        len = 3;
        // After 0xe0 a second byte below 0xa0 would encode a value under U+0800, which has a
        // shorter form; after 0xed one above 0x9f would make a surrogate.
        if (c == 0xe0) lo = 0xa0;
        if (c == 0xed) hi = 0x9f;
    } else if (c >= 0xf0 && c <= 0xf4) {
        len = 4;
        // The same narrowing for four bytes: 0xf0 needs at least 0x90 to reach U+10000, and 0xf4
        // at most 0x8f to stay within U+10FFFF.
        if (c == 0xf0) lo = 0x90;
        if (c == 0xf4) hi = 0x8f;
    } else {
        return 0;
    }
    // Checked before the continuation bytes are read, so a sequence cut off by the end of the text
    // causes no read past it and counts as invalid.
    if (s.size() - i < len) return 0;
    if (byte(i + 1) < lo || byte(i + 1) > hi) return 0;
    for (std::size_t k = 2; k < len; ++k)
        if (byte(i + k) < 0x80 || byte(i + k) > 0xbf) return 0;
    return len;
}

bool valid_utf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        std::size_t len = utf8_length(s, i);
        if (len == 0) return false;
        i += len;
    }
    return true;
}

// A token as it may safely appear in a message: control bytes and broken
// UTF-8 escaped, long text cut short.
std::string show(std::string_view s) {
    constexpr std::size_t kMax = 60;
    static const char* hex = "0123456789abcdef";
    std::string out = "'";
    std::size_t shown = 0;
    for (std::size_t i = 0; i < s.size();) {
        // The limit counts characters and escaped bytes, not raw bytes, so the cut never lands
        // inside a UTF-8 sequence.
        if (shown >= kMax) {
            out += "...";
            break;
        }
        std::size_t len = utf8_length(s, i);
        auto c = static_cast<unsigned char>(s[i]);
        if (len == 0 || is_control(c)) {
            // One byte at a time, high half first: 0x1b becomes \x1b. Stepping by one lets valid
            // text after a broken byte still show as itself.
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
            i += 1;
        } else {
            out.append(s, i, len);
            i += len;
        }
        ++shown;
    }
    out += "'";
    return out;
}

// Splits one line into tokens; stops at a '#' outside quotes.
bool tokenize(std::string_view line, std::vector<Token>& out, std::string& error) {
    std::size_t i = 0;
    const std::size_t n = line.size();
    while (true) {
        while (i < n && is_space(line[i])) ++i;
        // True with an empty list too: that is a blank or comment-only line, which the caller
        // skips.
        if (i == n || line[i] == '#') return true;
        Token token;
        if (line[i] == '"') {
            // The flag is kept beside the text because the number readers refuse a quoted 5 and a
            // quoted scene is taken as a name.
            token.quoted = true;
            ++i;
            bool closed = false;
            while (i < n) {
                char c = line[i];
                if (c == '"') {
                    closed = true;
                    ++i;
                    break;
                }
                if (c == '\\') {
                    // A backslash as the last character has nothing to escape; leaving the loop
                    // unclosed reports the string as unterminated.
                    if (i + 1 >= n) break;
                    char e = line[i + 1];
                    if (e != '"' && e != '\\') {
                        error = "unknown escape " + show(line.substr(i, 2)) +
                                " in quoted string (only \\\" and \\\\ are allowed)";
                        return false;
                    }
                    token.text += e;
                    i += 2;
                    continue;
                }
                token.text += c;
                ++i;
            }
            if (!closed) {
                error = "unterminated quoted string";
                return false;
            }
            // Without this, "a"b would quietly become two tokens.
            if (i < n && !is_space(line[i]) && line[i] != '#') {
                error = "missing space after quoted string";
                return false;
            }
        } else {
            std::size_t start = i;
            // A '#' ends a bare word even with no space before it: down#x reads as down and a
            // comment.
            while (i < n && !is_space(line[i]) && line[i] != '#') {
                if (line[i] == '"') {
                    error = "unexpected '\"' inside " + show(line.substr(start, i - start + 1)) +
                            " (quote the whole word)";
                    return false;
                }
                ++i;
            }
            token.text.assign(line.substr(start, i - start));
        }
        // Runs on the text after escapes are resolved, for quoted and bare tokens alike. Comment
        // text never gets here, so it may hold any bytes.
        for (char c : token.text) {
            if (is_control(static_cast<unsigned char>(c))) {
                error = "control character " + show(std::string_view(&c, 1)) + " in line";
                return false;
            }
        }
        if (!valid_utf8(token.text)) {
            error = "invalid UTF-8 in " + show(token.text);
            return false;
        }
        out.push_back(std::move(token));
    }
}

// The whole token must be a finite number: 1.5x stops short of the end, and inf or nan, which
// from_chars accepts, fail the last test. A leading '+' is refused by from_chars itself.
// parse_float works alike for float.
bool parse_double(std::string_view s, double& out) {
    if (s.empty()) return false;
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, out);
    return ec == std::errc() && p == end && std::isfinite(out);
}

bool parse_float(std::string_view s, float& out) {
    if (s.empty()) return false;
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, out);
    return ec == std::errc() && p == end && std::isfinite(out);
}

enum class IntRead { ok, bad, too_large };

// from_chars moves past all the digits even when the value does not fit, so checking the end first
// tells 99999999999 (too_large) from 99999999999x (bad).
IntRead parse_int(std::string_view s, int& out) {
    if (s.empty()) return IntRead::bad;
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, out);
    if (p != end) return IntRead::bad;
    if (ec == std::errc::result_out_of_range) return IntRead::too_large;
    return ec == std::errc() ? IntRead::ok : IntRead::bad;
}

// About eleven days of game time: far past any real script, and a frame
// count that fits at any frame time a run accepts.
constexpr double kMaxWaitSeconds = 1e6;

// Compares the last four bytes with ASCII letters lowered by hand, so .PNG passes too and the
// locale plays no part.
bool ends_with_png(std::string_view s) {
    if (s.size() < 4) return false;
    std::string_view ext = s.substr(s.size() - 4);
    const char* want = ".png";
    for (std::size_t i = 0; i < 4; ++i) {
        char c = ext[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != want[i]) return false;
    }
    return true;
}

// The arguments of one command, read left to right. The first failure is
// kept; later reads then fail quietly.
class Args {
  public:
    // Keeps a reference to the token list, and take() hands out pointers into it, so the list must
    // outlive the reader and not change while it reads. first skips the command words: 1 for plain
    // commands, 2 after expect.
    Args(std::vector<Token>& tokens, std::size_t first, std::string command)
        : tokens_(tokens), next_(first), command_(std::move(command)) {}

    const std::string& error() const { return error_; }
    bool more() const { return next_ < tokens_.size(); }

    bool fail(const std::string& message) {
        if (error_.empty()) error_ = command_ + ": " + message;
        return false;
    }

    const Token* take(const char* what) {
        if (!more()) {
            fail(std::string("missing ") + what);
            return nullptr;
        }
        return &tokens_[next_++];
    }

    // Has to come last: it reports an earlier failure, or else any token left over, so wait 1 2 is
    // an error and not a silent wait of 1.
    bool finish() {
        if (!error_.empty()) return false;
        if (more()) return fail("unexpected extra argument " + show(tokens_[next_].text));
        return true;
    }

    bool number(const char* what, double& out) {
        const Token* t = take(what);
        if (!t) return false;
        if (t->quoted || !parse_double(t->text, out))
            return fail(std::string("bad number ") + show(t->text) + " for " + what);
        // The sign is tested as well because -0 parses to a zero that is not below 0.
        if (out < 0 || t->text[0] == '-') return fail(std::string(what) + " must not be negative");
        return true;
    }

    bool number(const char* what, float& out) {
        const Token* t = take(what);
        if (!t) return false;
        if (t->quoted || !parse_float(t->text, out))
            return fail(std::string("bad number ") + show(t->text) + " for " + what);
        if (out < 0 || t->text[0] == '-') return fail(std::string(what) + " must not be negative");
        return true;
    }

    // A number that may be negative (a coordinate).
    bool coordinate(const char* what, float& out) {
        const Token* t = take(what);
        if (!t) return false;
        if (t->quoted || !parse_float(t->text, out))
            return fail(std::string("bad number ") + show(t->text) + " for " + what);
        return true;
    }

    bool integer(const char* what, int min, int& out) {
        const Token* t = take(what);
        if (!t) return false;
        return integer_from(*t, what, min, out);
    }

    bool integer_from(const Token& t, const char* what, int min, int& out) {
        IntRead read = t.quoted ? IntRead::bad : parse_int(t.text, out);
        if (read == IntRead::too_large)
            return fail(std::string(what) + " " + show(t.text) + " is out of range (at most " +
                        std::to_string(INT_MAX) + ")");
        if (read != IntRead::ok)
            return fail(std::string("bad whole number ") + show(t.text) + " for " + what);
        if (out < min) {
            if (min == 0) return fail(std::string(what) + " must not be negative");
            return fail(std::string(what) + " must be at least " + std::to_string(min));
        }
        return true;
    }

    // An optional trailing frame count, 1 when left out.
    bool hold_frames(int& out) {
        out = 1;
        // touch 10 20 holds for one frame and touch 10 20 5 for five; a written 0 is refused by
        // the minimum of 1.
        if (!more()) return true;
        return integer("frames", 1, out);
    }

    bool target(Target& out) {
        const Token* t = take("target");
        if (!t) return false;
        std::string why;
        // Whether the token was quoted is not looked at, so a path with spaces can be written in
        // quotes.
        if (!parse_target(t->text, out, why))
            return fail("bad target " + show(t->text) + ": " + why);
        return true;
    }

    bool word(const char* what, std::string& out) {
        const Token* t = take(what);
        if (!t) return false;
        if (t->text.empty()) return fail(std::string(what) + " must not be empty");
        out = t->text;
        return true;
    }

    // Unlike word(), this accepts an empty string, so expect text can check for empty text; a
    // caller that needs some text tests for it itself.
    bool quoted(const char* what, std::string& out) {
        const Token* t = take(what);
        if (!t) return false;
        if (!t->quoted) return fail(std::string(what) + " must be a quoted string");
        out = t->text;
        return true;
    }

    // A scene by index (digits) or by name.
    bool scene(Command& cmd) {
        const Token* t = take("scene");
        if (!t) return false;
        char first = t->text.empty() ? '\0' : t->text[0];
        // A bare token that starts like a number is held to be an index, so a slip such as -1 or
        // 3x gives a number error and is not taken as a name. A scene whose name starts with a
        // digit has to be quoted.
        bool numeric = !t->quoted && ((first >= '0' && first <= '9') || first == '-' ||
                                      first == '+' || first == '.');
        if (numeric) {
            int index = 0;
            if (!integer_from(*t, "scene index", 0, index)) return false;
            cmd.scene_index = index;
            return true;
        }
        if (t->text.empty()) return fail("scene name must not be empty");
        cmd.name = t->text;
        return true;
    }

    bool value(const char* what, Arg& out) {
        const Token* t = take(what);
        if (!t) return false;
        out = Arg{t->text, t->quoted};
        return true;
    }

  private:
    std::vector<Token>& tokens_;
    std::size_t next_;
    std::string command_;
    std::string error_;
};

// tokens[0] is expect and tokens[1] names the check, so the arguments start at 2. A missing or
// unknown check is written to error directly; argument failures are copied from the reader at the
// end.
bool parse_expect(std::vector<Token>& tokens, Command& cmd, std::string& error) {
    if (tokens.size() < 2) {
        error =
            "expect: missing check (scene, active, inactive, text, field, store, "
            "log, position, local-position, rotation, local-rotation, no-cut-text, layout-fits or "
            "layout-sizes)";
        return false;
    }
    const Token& check = tokens[1];
    const std::string& c = check.text;
    Args a(tokens, 2, "expect " + c);
    bool ok = true;
    if (check.quoted) {
        error = "expect: unknown check " + show(c);
        return false;
    } else if (c == "scene") {
        cmd.op = Command::Op::expect_scene;
        ok = a.scene(cmd);
    } else if (c == "active" || c == "inactive") {
        cmd.op = c == "active" ? Command::Op::expect_active : Command::Op::expect_inactive;
        ok = a.target(cmd.target);
    } else if (c == "text") {
        cmd.op = Command::Op::expect_text;
        ok = a.target(cmd.target) && a.quoted("text", cmd.text);
    } else if (c == "field") {
        cmd.op = Command::Op::expect_field;
        ok = a.target(cmd.target) && a.value("value", cmd.value);
    } else if (c == "store") {
        cmd.op = Command::Op::expect_store;
        ok = a.word("key", cmd.name) && a.value("value", cmd.value);
        // A bare absent asks for a missing key and becomes an operation of its own with the value
        // cleared; a quoted "absent" stays an ordinary text to compare.
        if (ok && !cmd.value.quoted && cmd.value.text == "absent") {
            cmd.op = Command::Op::expect_store_absent;
            cmd.value = Arg{};
        }
    } else if (c == "log") {
        cmd.op = Command::Op::expect_log;
        ok = a.quoted("log line", cmd.text);
        if (ok && cmd.text.empty()) ok = a.fail("log line must not be empty");
    } else if (c == "position") {
        cmd.op = Command::Op::expect_position;
        ok = a.target(cmd.target) && a.coordinate("x", cmd.x) && a.coordinate("y", cmd.y) &&
             a.coordinate("z", cmd.z) && a.number("distance", cmd.within);
    } else if (c == "local-position" || c == "rotation" || c == "local-rotation") {
        // The tolerance may be left out: metres, or degrees for an angle.
        cmd.op = c == "local-position" ? Command::Op::expect_local_position
                 : c == "rotation"     ? Command::Op::expect_rotation
                                       : Command::Op::expect_local_rotation;
        // Set before the arguments are read, so the default stands unless a fifth argument
        // replaces it: 0.01 for local-position, 0.1 for both rotations.
        cmd.within = cmd.op == Command::Op::expect_local_position ? 0.01f : 0.1f;
        ok = a.target(cmd.target) && a.coordinate("x", cmd.x) && a.coordinate("y", cmd.y) &&
             a.coordinate("z", cmd.z);
        if (ok && a.more()) ok = a.number("tolerance", cmd.within);
    } else if (c == "no-cut-text") {
        cmd.op = Command::Op::expect_no_cut_text;
    } else if (c == "layout-fits" || c == "layout-sizes") {
        cmd.op =
            c == "layout-fits" ? Command::Op::expect_layout_fits : Command::Op::expect_layout_sizes;
    } else {
        error = "expect: unknown check " + show(c) +
                " (scene, active, inactive, text, field, store, log, position, local-position, "
                "rotation, local-rotation, no-cut-text, layout-fits or layout-sizes)";
        return false;
    }
    ok = ok && a.finish();
    if (!ok) error = a.error();
    return ok;
}

bool parse_command(std::vector<Token>& tokens, Command& cmd, std::string& error) {
    const Token& head = tokens[0];
    const std::string& name = head.text;
    // Quotes are put back for the message, so that it shows why a correctly spelt command was
    // refused.
    if (head.quoted) {
        error = "unknown command " + show("\"" + name + "\"") + " (commands are bare words)";
        return false;
    }
    if (name == "expect") return parse_expect(tokens, cmd, error);

    Args a(tokens, 1, name);
    bool ok = true;
    using Op = Command::Op;
    if (name == "wait") {
        cmd.op = Op::wait;
        ok = a.number("seconds", cmd.seconds);
        if (ok && cmd.seconds > kMaxWaitSeconds)
            ok = a.fail("seconds " + show(tokens[1].text) + " is out of range (at most " +
                        std::to_string(static_cast<long>(kMaxWaitSeconds)) + ")");
    } else if (name == "frames") {
        cmd.op = Op::frames;
        ok = a.integer("frame count", 0, cmd.count);
    } else if (name == "click" || name == "down" || name == "up") {
        cmd.op = name == "click" ? Op::click : name == "down" ? Op::down : Op::up;
        ok = a.target(cmd.target);
    } else if (name == "touch") {
        cmd.op = Op::touch;
        // Positions go through number(), so a negative pixel is an error, unlike the coordinates
        // that expect position takes.
        ok = a.number("x", cmd.x) && a.number("y", cmd.y) && a.hold_frames(cmd.count);
    } else if (name == "touch2") {
        cmd.op = Op::touch2;
        ok = a.number("x1", cmd.x) && a.number("y1", cmd.y) && a.number("x2", cmd.x2) &&
             a.number("y2", cmd.y2) && a.hold_frames(cmd.count);
    } else if (name == "key") {
        cmd.op = Op::key;
        ok = a.word("key name", cmd.name);
        if (ok && !known_key(cmd.name)) {
            std::string known;
            for (std::string_view k : kKeyNames)
                known += (known.empty() ? "" : ", ") + std::string(k);
            ok = a.fail("unknown key " + show(cmd.name) + " (" + known + ")");
        }
        ok = ok && a.hold_frames(cmd.count);
    } else if (name == "call") {
        cmd.op = Op::call;
        ok = a.target(cmd.target) && a.word("operation", cmd.name);
        if (ok && a.more()) {
            Arg arg;
            a.value("argument", arg);
            cmd.arg = std::move(arg);
        }
    } else if (name == "ads") {
        cmd.op = Op::ads;
        std::string kind, outcome;
        ok = a.word("ad kind", kind);
        // Only one kind is accepted, and it is not stored: the command keeps just the outcome.
        if (ok && kind != "rewarded") ok = a.fail("unknown ad kind " + show(kind) + " (rewarded)");
        ok = ok && a.word("outcome", outcome);
        if (ok) {
            if (outcome == "complete") {
                cmd.ad = AdOutcome::complete;
            } else if (outcome == "skip") {
                cmd.ad = AdOutcome::skip;
            } else if (outcome == "hold") {
                cmd.ad = AdOutcome::hold;
            } else {
                ok = a.fail("unknown outcome " + show(outcome) + " (complete, skip or hold)");
            }
        }
    } else if (name == "load") {
        cmd.op = Op::load;
        ok = a.scene(cmd);
    } else if (name == "window") {
        cmd.op = Op::window;
        std::string event;
        ok = a.word("window event", event);
        // The name is parsed even after a failed read, when event is empty; testing ok in both
        // branches keeps the read error and leaves app_event alone.
        if (auto e = parse_app_event(event); ok && e)
            cmd.app_event = *e;
        else if (ok)
            ok = a.fail("unknown window event " + show(event) +
                        " (minimize, restore, focus-lost, focus-gained, background or foreground)");
    } else if (name == "screenshot") {
        cmd.op = Op::screenshot;
        ok = a.word("file", cmd.name);
        // Refuses a bare extension, alone or after a slash: .png has size 4, and shots/.png has
        // '/' five from the end. The size test must come before that index, which would wrap
        // around at size 4.
        if (ok && (!ends_with_png(cmd.name) || cmd.name.size() == 4 ||
                   cmd.name[cmd.name.size() - 5] == '/'))
            ok = a.fail("file " + show(cmd.name) + " must be a name ending in .png");
    } else {
        error = "unknown command " + show(name);
        return false;
    }
    ok = ok && a.finish();
    if (!ok) error = a.error();
    return ok;
}

void parse_lines(std::string_view text, Script& script) {
    std::vector<Token> tokens;
    std::string error;
    int line_number = 0;
    std::size_t pos = 0;
    // The test is <= because pos passes the size only after the last line: for a, newline, b (size
    // 3) it goes 0, 2, 4. A final newline just adds an empty line, which yields nothing.
    while (pos <= text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        // Tested before the increment, since going past INT_MAX would be signed overflow.
        if (line_number == INT_MAX) {
            script.errors.push_back({line_number, "script has too many lines"});
            return;
        }
        ++line_number;
        // Accepts CRLF files: without this a '\r' would join the last token and fail as a control
        // character.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

        tokens.clear();
        error.clear();
        if (!tokenize(line, tokens, error)) {
            script.errors.push_back({line_number, std::move(error)});
            continue;
        }
        if (tokens.empty()) continue;
        // A fresh command for each line, as parse_command may fill part of it before failing; it
        // is stored only on success.
        Command cmd;
        cmd.line = line_number;
        if (parse_command(tokens, cmd, error)) {
            script.commands.push_back(std::move(cmd));
        } else {
            script.errors.push_back({line_number, std::move(error)});
        }
    }
}

}  // namespace

bool parse_target(std::string_view s, Target& out, std::string& error) {
    // Clears leftovers from an earlier target and records the text before any check, so it is
    // there even when parsing fails.
    out = Target{};
    out.text.assign(s);
    if (s.empty()) {
        error = "empty target";
        return false;
    }
    // tokenize() has already refused control characters, but this function can also be called
    // directly with any text.
    for (char c : s) {
        if (is_control(static_cast<unsigned char>(c))) {
            error = "control character in target";
            return false;
        }
    }
    if (s[0] == '/') {
        if (s.size() == 1) {
            error = "path needs a name after '/'";
            return false;
        }
        // Goes one step past the last character so that a trailing slash is seen: for /UI/ the
        // scan starts at 1, then at 4, finds nothing to read and reports an empty name. Spaces and
        // other characters within a name are allowed.
        for (std::size_t i = 1; i <= s.size();) {
            std::size_t slash = s.find('/', i);
            if (slash == std::string_view::npos) slash = s.size();
            if (slash == i) {
                error = "empty name in path (\"//\" or a '/' at the end)";
                return false;
            }
            i = slash + 1;
        }
        out.kind = Target::Kind::path;
        out.path_or_type.assign(s);
        return true;
    }
    if (s[0] != '@') {
        error = "a target is a scene path starting with '/' or @Type";
        return false;
    }

    // Reads letters, digits and underscores from i and leaves i on the first character after them,
    // so the caller can go on from there. Type and field names share it.
    auto read_name = [&](std::size_t& i, const char* what, std::string& name) {
        std::size_t start = i;
        while (i < s.size() && is_word_char(s[i])) ++i;
        if (i == start) {
            error = std::string("missing ") + what + " name";
            return false;
        }
        if (s[start] >= '0' && s[start] <= '9') {
            error = std::string(what) + " name must not start with a digit";
            return false;
        }
        name.assign(s.substr(start, i - start));
        return true;
    };

    std::size_t i = 1;
    if (!read_name(i, "type", out.path_or_type)) return false;
    // The kind moves on to field only when a '.' follows, and an index is possible only after a
    // field: @Type[0] fails at the check for leftover text below.
    out.kind = Target::Kind::type;
    if (i < s.size() && s[i] == '.') {
        ++i;
        if (!read_name(i, "field", out.field)) return false;
        out.kind = Target::Kind::field;
        if (i < s.size() && s[i] == '[') {
            ++i;
            std::size_t start = i;
            while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
            // Only digits were collected, so a sign or an empty [] leaves nothing and ends here.
            if (i == start) {
                error = "index must be a non-negative whole number";
                return false;
            }
            std::size_t index = 0;
            auto [p, ec] = std::from_chars(s.data() + start, s.data() + i, index);
            if (ec != std::errc() || p != s.data() + i) {
                error = "index is too large";
                return false;
            }
            if (i >= s.size() || s[i] != ']') {
                error = "missing ']' after index";
                return false;
            }
            ++i;
            out.index = index;
        }
    }
    // Everything must be used up: @Type.field[2]x stops at the x.
    if (i != s.size()) {
        error = "unexpected " + show(s.substr(i, 1)) + " in target (@Type, @Type.field or " +
                "@Type.field[i])";
        return false;
    }
    return true;
}

Script parse(std::string_view text, std::string file) {
    Script script;
    script.file = std::move(file);
    // parse_lines writes straight into script, so what was read before an exception is still
    // returned.
    try {
        parse_lines(text, script);
    } catch (const std::exception& e) {
        // Out of memory on absurd input: report it rather than take the game down.
        try {
            // Adding this entry may itself run out of memory, in which case it is dropped and the
            // exception still does not reach the caller.
            script.errors.push_back({0, std::string("script could not be read: ") + e.what()});
        } catch (...) {
        }
    }
    return script;
}

std::string format_error(const Script& script, const ParseError& error) {
    // An empty file name becomes the word script, giving for example script:3: wait: missing
    // seconds.
    return (script.file.empty() ? std::string("script") : script.file) + ":" +
           std::to_string(error.line) + ": " + error.message;
}

std::string_view op_name(Command::Op op) {
    using Op = Command::Op;
    // The switch has no default, so a compiler can warn when a new operation has no name here; the
    // return after it covers values outside the enum.
    switch (op) {
        case Op::wait:
            return "wait";
        case Op::frames:
            return "frames";
        case Op::click:
            return "click";
        case Op::down:
            return "down";
        case Op::up:
            return "up";
        case Op::touch:
            return "touch";
        case Op::touch2:
            return "touch2";
        case Op::key:
            return "key";
        case Op::call:
            return "call";
        case Op::ads:
            return "ads";
        case Op::load:
            return "load";
        case Op::window:
            return "window";
        case Op::expect_scene:
            return "expect scene";
        case Op::expect_active:
            return "expect active";
        case Op::expect_inactive:
            return "expect inactive";
        case Op::expect_text:
            return "expect text";
        case Op::expect_field:
            return "expect field";
        // Both are written expect store in a script; only the bare value absent tells them apart.
        case Op::expect_store:
        case Op::expect_store_absent:
            return "expect store";
        case Op::expect_log:
            return "expect log";
        case Op::expect_position:
            return "expect position";
        case Op::expect_local_position:
            return "expect local-position";
        case Op::expect_rotation:
            return "expect rotation";
        case Op::expect_local_rotation:
            return "expect local-rotation";
        case Op::expect_no_cut_text:
            return "expect no-cut-text";
        case Op::expect_layout_fits:
            return "expect layout-fits";
        case Op::expect_layout_sizes:
            return "expect layout-sizes";
        case Op::screenshot:
            return "screenshot";
    }
    return "?";
}

}  // namespace sw::script
