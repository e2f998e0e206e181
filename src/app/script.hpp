#pragma once
// Scripted play: the parsed form of a script that drives the game as a player
// would and checks what it shows. Parsing only; running a script is elsewhere.
//
// One command a line, '#' starts a comment outside double quotes. A quoted
// token may hold spaces and the escapes \" and \\.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/app_state.hpp"

namespace sw::script {

// What a command acts on: "/UI/Play", "@Type", "@Type.field" or
// "@Type.field[i]".
struct Target {
    enum class Kind { path, type, field };
    Kind kind = Kind::path;
    std::string path_or_type;          // "/UI/Play" or "Type"
    std::string field;                 // kind == field only
    std::optional<std::size_t> index;  // kind == field only, "[i]"
    std::string text;                  // as written, for messages
};

// A loosely typed value (number, true/false, word or quoted string), kept as
// written; the runner interprets it against what it compares with.
struct Arg {
    std::string text;
    bool quoted = false;

    bool operator==(const Arg&) const = default;
};

// hold: the next videos stay up until a later complete or skip closes them.
enum class AdOutcome { complete, skip, hold };

struct Command {
    enum class Op {
        wait,
        frames,
        click,
        down,
        up,
        touch,
        touch2,
        key,
        call,
        ads,
        load,
        window,
        expect_scene,
        expect_active,
        expect_inactive,
        expect_text,
        expect_field,
        expect_store,
        expect_store_absent,
        expect_log,
        expect_position,
        expect_local_position,
        expect_rotation,
        expect_local_rotation,
        expect_no_cut_text,
        expect_layout_fits,
        expect_layout_sizes,
        screenshot,
    };

    Op op = Op::wait;
    int line = 0;

    // click, down, up, call, expect active/inactive/text/field/position/rotation.
    Target target;
    // wait: game-time seconds, >= 0.
    double seconds = 0;
    // frames: frames to run (>= 0); touch, key: frames to hold (>= 1).
    int count = 0;
    // touch, touch2: pixel position (touch2: the first finger); expect
    // position, rotation: the point or Euler angles, with z.
    float x = 0;
    float y = 0;
    float z = 0;
    // touch2: the second finger.
    float x2 = 0;
    float y2 = 0;
    // expect position: how far from that point the target may be; expect
    // rotation: degrees each angle may be off.
    float within = 0;
    // key: key name; call: operation; load, expect scene: scene name; expect
    // store: key; screenshot: file.
    std::string name;
    // expect text: the text; expect log: the line.
    std::string text;
    // load, expect scene: set when the scene is given by build index.
    std::optional<int> scene_index;
    // ads rewarded.
    AdOutcome ad = AdOutcome::complete;
    // window: what happens to the window or the app.
    AppEvent app_event = AppEvent::minimize;
    // call: the optional argument.
    std::optional<Arg> arg;
    // expect field, expect store: the expected value.
    Arg value;
};

struct ParseError {
    int line = 0;
    std::string message;
};

struct Script {
    std::string file;
    std::vector<Command> commands;
    std::vector<ParseError> errors;  // empty when the whole script is good
};

// Never throws and never stops early: every bad line gets one error and the
// good lines are still returned.
Script parse(std::string_view text, std::string file);

// "FILE:LINE: message".
std::string format_error(const Script& script, const ParseError& error);

// Parses one target. On failure returns false and sets error; out may then be
// half filled and must not be used.
bool parse_target(std::string_view text, Target& out, std::string& error);

// The command's name as written in a script ("wait", "expect store", ...).
std::string_view op_name(Command::Op op);

}  // namespace sw::script
