/*
 * Feeds script text to sw::script::parse and checks the commands and errors it hands back. For
 * good lines, describe flattens the parsed command into one string, which is compared with the
 * string beside the line in a table. For bad lines the table holds a piece of the expected
 * message, and the line must give one error and no command. Further tests cover what a single line
 * can't show, such as line numbers across a longer text, errors collected past the first one and
 * the fallback file name. No script is played here, so no scene is needed.
 */
#include "app/script.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

using namespace std::string_literals;
using sw::script::Command;
using sw::script::Target;
using Op = Command::Op;

// Every field that differs from its default, so one string checks a whole
// command and a stray field shows up as a mismatch.
std::string describe(const Command& c) {
    // The parts are appended in a fixed order that the expected strings in GoodLines rely on. A
    // new Command field needs a part here, or a parser that fills it wrongly would still pass.
    std::ostringstream o;
    o << sw::script::op_name(c.op);
    // The expected strings count on op_name giving "expect store" for both store checks, so this
    // word is what tells the two ops apart.
    if (c.op == Op::expect_store_absent) o << " absent";
    // Empty text marks a command without a target. Only the split parts are printed below, so the
    // raw spelling has its own test, TargetKeepsTextAsWritten.
    if (!c.target.text.empty()) {
        const Target& t = c.target;
        const char* kind = t.kind == Target::Kind::path   ? "path"
                           : t.kind == Target::Kind::type ? "type"
                                                          : "field";
        o << " target=" << kind << ":" << t.path_or_type;
        if (!t.field.empty()) o << "." << t.field;
        // The index is optional, so an index of 0 would print as [0] and stay distinct from having
        // no index.
        if (t.index) o << "[" << *t.index << "]";
    }
    // Zero counts as the default and is left out: "wait 0" describes as plain "wait", and "frames
    // 0" as plain "frames".
    if (c.seconds != 0) o << " seconds=" << c.seconds;
    if (c.count != 0) o << " count=" << c.count;
    // A touch prints its point even at the origin, so "touch 0 0 30" shows x=0 y=0. For other ops
    // one non-zero coordinate brings out both, as in "expect rotation @Crane.craneTop 0 -60 0",
    // which prints x=0 y=-60.
    if (c.op == Op::touch || c.x != 0 || c.y != 0) o << " x=" << c.x << " y=" << c.y;
    if (c.op == Op::touch2 || c.x2 != 0 || c.y2 != 0) o << " x2=" << c.x2 << " y2=" << c.y2;
    // These four checks print z and the tolerance even when zero, so a tolerance filled in by the
    // parser is visible. For other ops the pair appears only if one of them was set by mistake.
    if (c.op == Op::expect_position || c.op == Op::expect_local_position ||
        c.op == Op::expect_rotation || c.op == Op::expect_local_rotation || c.z != 0 ||
        c.within != 0)
        o << " z=" << c.z << " within=" << c.within;
    if (!c.name.empty()) o << " name=" << c.name;
    // An expected text may be empty, as in a check that a label is blank, so expect_text prints
    // text="" instead of dropping the part.
    if (!c.text.empty() || c.op == Op::expect_text) o << " text=\"" << c.text << "\"";
    // An index and a name are separate fields: "expect scene 2" fills scene_index, while "expect
    // scene \"3\"" fills name, because the quotes make it a name.
    if (c.scene_index) o << " scene=" << *c.scene_index;
    // The outcome is printed for ads alone, since an enum has no empty state that could mark it as
    // unset on other commands.
    if (c.op == Op::ads) {
        using sw::script::AdOutcome;
        o << " ad="
          << (c.ad == AdOutcome::skip   ? "skip"
              : c.ad == AdOutcome::hold ? "hold"
                                        : "complete");
    }
    if (c.op == Op::window) o << " event=" << sw::app_event_name(c.app_event);
    // Quotes are put back around a quoted argument, because the flag carries meaning: the value
    // "150" in quotes is text, and 150 without them is not the same Arg.
    auto arg = [](const sw::script::Arg& a) { return a.quoted ? "\"" + a.text + "\"" : a.text; };
    if (c.arg) o << " arg=" << arg(*c.arg);
    // The comparison with a default Arg covers the quoted flag too. That is why "expect field
    // @Player.name \"\"" still prints value=\"\": its text is empty but it was quoted.
    if (c.value != sw::script::Arg{}) o << " value=" << arg(c.value);
    return o.str();
}

struct GoodCase {
    std::string line;
    std::string expected;
};

TEST(ScriptParser, GoodLines) {
    // Defaults supplied by the parser show up on the right-hand side: "touch 100 200.5" gets
    // count=1, and a rotation check with three numbers gets within=0.1. Some pairs differ only in
    // quoting, such as absent, which picks another op, and "absent" in quotes, which is a value to
    // compare with.
    const GoodCase cases[] = {
        {"wait 1.5", "wait seconds=1.5"},
        {"wait 0", "wait"},
        {"wait 2e-1", "wait seconds=0.2"},
        {"frames 10", "frames count=10"},
        {"frames 0", "frames"},
        {"click /UI/Play", "click target=path:/UI/Play"},
        {"down @Joystick", "down target=type:Joystick"},
        {"up \"/UI/Play Button\"", "up target=path:/UI/Play Button"},
        {"touch 100 200.5", "touch count=1 x=100 y=200.5"},
        {"touch 0 0 30", "touch count=30 x=0 y=0"},
        {"touch2 10 20 30.5 40", "touch2 count=1 x=10 y=20 x2=30.5 y2=40"},
        {"touch2 10 20 30 40 12", "touch2 count=12 x=10 y=20 x2=30 y2=40"},
        // Tolerances left out: a centimetre, a tenth of a degree.
        {"expect local-position /Crane/Hook -15 -2 0",
         "expect local-position target=path:/Crane/Hook x=-15 y=-2 z=0 within=0.01"},
        {"expect local-position /Crane/Hook -15 -2 0 0.5",
         "expect local-position target=path:/Crane/Hook x=-15 y=-2 z=0 within=0.5"},
        {"expect rotation @Crane.craneTop 0 -60 0",
         "expect rotation target=field:Crane.craneTop x=0 y=-60 z=0 within=0.1"},
        {"expect local-rotation /Top 10 350 0 2",
         "expect local-rotation target=path:/Top x=10 y=350 z=0 within=2"},
        {"expect layout-fits", "expect layout-fits"},
        {"expect layout-sizes", "expect layout-sizes"},
        {"key Escape", "key count=1 name=Escape"},
        {"key Space 5", "key count=5 name=Space"},
        {"call @Level.stars[2] reset", "call target=field:Level.stars[2] name=reset"},
        {"call @Level_2.best_time reset", "call target=field:Level_2.best_time name=reset"},
        {"call /Game start_level 3", "call target=path:/Game name=start_level arg=3"},
        {"call /Game rename \"Big Dig\"", "call target=path:/Game name=rename arg=\"Big Dig\""},
        {"call /Game select @Machine.id", "call target=path:/Game name=select arg=@Machine.id"},
        {"call /Game mute true", "call target=path:/Game name=mute arg=true"},
        {"ads rewarded complete", "ads ad=complete"},
        {"ads rewarded skip", "ads ad=skip"},
        {"ads rewarded hold", "ads ad=hold"},
        {"load 1", "load scene=1"},
        {"load MainMenu", "load name=MainMenu"},
        {"expect scene 2", "expect scene scene=2"},
        {"expect scene MainMenu", "expect scene name=MainMenu"},
        {"expect scene \"Level 1\"", "expect scene name=Level 1"},
        {"expect scene \"3\"", "expect scene name=3"},
        {"expect active /UI/Pause", "expect active target=path:/UI/Pause"},
        {"expect inactive @Hud", "expect inactive target=type:Hud"},
        {"expect text /UI/Coins \"1 200\"", "expect text target=path:/UI/Coins text=\"1 200\""},
        {"expect text /UI/Label \"\"", "expect text target=path:/UI/Label text=\"\""},
        {"expect field @Player.coins 150", "expect field target=field:Player.coins value=150"},
        {"expect field @Player.name \"\"", "expect field target=field:Player.name value=\"\""},
        {"expect field @Player.sound false", "expect field target=field:Player.sound value=false"},
        {"expect store coins 10", "expect store name=coins value=10"},
        {"expect store \"best time\" 12.5", "expect store name=best time value=12.5"},
        {"expect store coins absent", "expect store absent name=coins"},
        {"expect store coins \"absent\"", "expect store name=coins value=\"absent\""},
        {"expect log \"level 3 started\"", "expect log text=\"level 3 started\""},
        {"expect position /Car -40.5 0 71.7 1.5",
         "expect position target=path:/Car x=-40.5 y=0 z=71.7 within=1.5"},
        {"expect no-cut-text", "expect no-cut-text"},
        {"screenshot shots/menu.png", "screenshot name=shots/menu.png"},
        {"window minimize", "window event=minimize"},
        {"window focus-gained", "window event=focus-gained"},
        {"window background", "window event=background"},
        {"screenshot \"my shot.PNG\"", "screenshot name=my shot.PNG"},
        // Layout, comments and quoting.
        {"\t  wait   1  ", "wait seconds=1"},
        {"wait 1 # half a beat", "wait seconds=1"},
        {"click /UI/Play#go", "click target=path:/UI/Play"},
        {"click /UI/Play\r", "click target=path:/UI/Play"},
        {"expect text /UI/T \"a # b\"", "expect text target=path:/UI/T text=\"a # b\""},
        {"expect text /UI/T \"x\"# after", "expect text target=path:/UI/T text=\"x\""},
        {R"(expect text /UI/T "say \"hi\" \\ done")",
         "expect text target=path:/UI/T text=\"say \"hi\" \\ done\""},
        {"expect text /UI/T \"Größe\"", "expect text target=path:/UI/T text=\"Größe\""},
    };
    for (const GoodCase& c : cases) {
        SCOPED_TRACE(c.line);
        // The trace names the script line in a failure, as the loop's own source position is the
        // same for each row.
        sw::script::Script s = sw::script::parse(c.line, "t.script");
        // Parse errors are reported before the size check, so a good line that is refused shows
        // the parser's reason as well as the wrong count.
        for (const auto& e : s.errors) ADD_FAILURE() << e.message;
        // ASSERT leaves the whole test, which keeps commands[0] from being read when the list is
        // empty; rows after the failing one are then not tried.
        ASSERT_EQ(s.commands.size(), 1u);
        EXPECT_EQ(s.commands[0].line, 1);
        EXPECT_EQ(describe(s.commands[0]), c.expected);
    }
}

// A target keeps its source spelling, "@" and index included, next to the split-up parts, so a
// message can quote what the script said.
TEST(ScriptParser, TargetKeepsTextAsWritten) {
    sw::script::Script s = sw::script::parse("click @Level.stars[12]", "t.script");
    ASSERT_EQ(s.commands.size(), 1u);
    EXPECT_EQ(s.commands[0].target.text, "@Level.stars[12]");
    EXPECT_EQ(s.commands[0].target.index, 12u);
}

// The line is a std::string rather than a C string because some rows contain a zero byte; those
// rows use the s suffix, which keeps the full length where a plain literal would be cut at the
// zero.
struct BadCase {
    std::string line;
    std::string word;  // must appear in the message
};

TEST(ScriptParser, BadLines) {
    // The rows pin down which complaint wins. A number that can't be held is "bad number" (1e999),
    // while one that reads well but exceeds the command's limit is "out of range" (1e18 against
    // 1000000). The sign itself is refused, so -0 is negative too. Key names are case-sensitive,
    // and quotes around a command word or a number make it something else, so "wait" in quotes is
    // unknown.
    const BadCase cases[] = {
        {"jump 1", "unknown command"},
        {"\"wait\" 1", "unknown command"},
        {"wait", "missing seconds"},
        {"wait 1 2", "extra argument '2'"},
        {"wait 1.5x", "bad number '1.5x'"},
        {"wait nan", "bad number"},
        {"wait inf", "bad number"},
        {"wait 1e999", "bad number"},
        {"wait 0x10", "bad number"},
        {"wait +1", "bad number"},
        {"wait \"1\"", "bad number"},
        {"wait -1", "negative"},
        {"wait -0", "negative"},
        {"frames 1.5", "whole number"},
        {"frames 99999999999",
         "frames: frame count '99999999999' is out of range (at most 2147483647)"},
        {"wait 1e18", "wait: seconds '1e18' is out of range (at most 1000000)"},
        {"wait 1000000.5", "out of range"},
        {"touch 1 2 3000000000", "frames '3000000000' is out of range"},
        {"key Space 99999999999", "frames '99999999999' is out of range"},
        {"key NoSuchKey", "key: unknown key 'NoSuchKey' (Escape, Home, End, Left, Right, Up,"},
        {"key escape", "unknown key 'escape'"},
        {"key LeftX", "unknown key 'LeftX'"},
        {"frames -3", "negative"},
        {"touch 1", "missing y"},
        {"touch -1 2", "negative"},
        {"touch 1 2 0", "at least 1"},
        {"touch 1 2 3 4", "extra"},
        {"key", "missing key name"},
        {"key \"\"", "empty"},
        {"key Space 0", "at least 1"},
        {"click", "missing target"},
        {"click UI/Play", "scene path"},
        {"click /", "path"},
        {"click //UI", "empty name"},
        {"click /UI//Play", "empty name"},
        {"click /UI/", "empty name"},
        {"click @", "missing type name"},
        {"click @.f", "missing type name"},
        {"click @1Type", "digit"},
        {"click @Type.", "missing field name"},
        {"click @T.f[", "index"},
        {"click @T.f[x]", "index"},
        {"click @T.f[-1]", "index"},
        {"click @T.f[1", "']'"},
        {"click @T.f[99999999999999999999999]", "too large"},
        {"click @T[0]", "unexpected '['"},
        {"click @T.f.g", "unexpected '.'"},
        {"click @T.f[1]x", "unexpected 'x'"},
        {"call /Game", "missing operation"},
        {"call /Game op a b", "extra"},
        {"ads rewarded", "missing outcome"},
        {"ads rewarded maybe", "unknown outcome"},
        {"ads banner complete", "ad kind"},
        {"expect", "missing check"},
        {"expect colour /x", "unknown check"},
        {"load", "load: missing scene"},
        {"load -2", "load: scene index must not be negative"},
        {"load 99999999999", "load: scene index '99999999999' is out of range"},
        {"expect scene", "missing scene"},
        {"expect scene -1", "negative"},
        {"expect scene 1.5", "whole number"},
        {"expect scene \"\"", "empty"},
        {"expect active", "missing target"},
        {"expect text /UI/T", "missing text"},
        {"expect text /UI/T hello", "quoted"},
        {"expect field @P.c", "missing value"},
        {"expect store coins", "missing value"},
        {"expect store coins 1 2", "extra"},
        {"expect log hello", "quoted"},
        {"expect log \"\"", "empty"},
        {"expect position /Car 1 2 3", "missing distance"},
        {"expect position /Car 1 2 3 -1", "negative"},
        {"expect position /Car 1 x 3 1", "bad number 'x' for y"},
        {"expect local-position /Car 1 2", "missing z"},
        {"expect local-position /Car 1 2 3 -1", "negative"},
        {"expect rotation /Car 1 2 3 4 5", "extra"},
        {"expect local-rotation /Car a 2 3", "bad number 'a' for x"},
        {"expect layout-fits /UI", "extra"},
        {"expect layout-fit", "unknown check"},
        {"expect rotation Car 1 2 3", "bad target"},
        {"touch2 1 2 3", "missing y2"},
        {"touch2 1 2 3 4 0", "at least 1"},
        {"touch2 1 2 -3 4", "negative"},
        {"expect no-cut-text /UI/T", "extra"},
        {"screenshot", "missing file"},
        {"window", "missing window event"},
        {"window minimise", "unknown window event 'minimise'"},
        {"window restore now", "unexpected"},
        {"screenshot shot.jpg", ".png"},
        {"screenshot .png", ".png"},
        {"screenshot shots/.png", ".png"},
        {"wait \"1", "unterminated"},
        {R"(expect text /a "abc\")", "unterminated"},
        {R"(expect text /a "abc\)", "unterminated"},
        {R"(expect text /a "a\nb")", "unknown escape"},
        {"expect text /a \"x\"y", "missing space"},
        {"click /UI/\"Play\"", "unexpected '\"'"},
        {"click /UI/\0Play"s, "control character '\\x00'"},
        {"wait\0 1"s, "control character"},
        {"expect text /a \"\x01\"", "control character"},
        {"wait 1\x0b", "control character"},
        {"expect text /a \"\xff\"", "invalid UTF-8"},
        {"expect text /a \"\xc3\"", "invalid UTF-8"},
        {"expect text /a \"\xed\xa0\x80\"", "invalid UTF-8"},  // a lone surrogate
        {"click /\xc0\xaf", "invalid UTF-8"},                  // an overlong '/'
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.line);
        sw::script::Script s = sw::script::parse(c.line, "t.script");
        // A refused line must leave no half-filled command behind, and must report one error
        // rather than a chain of follow-on complaints.
        EXPECT_TRUE(s.commands.empty());
        ASSERT_EQ(s.errors.size(), 1u);
        EXPECT_EQ(s.errors[0].line, 1);
        // Only a piece of the message is matched, so the wording around it may change without
        // touching the table.
        EXPECT_NE(s.errors[0].message.find(c.word), std::string::npos) << s.errors[0].message;
    }
}

TEST(ScriptParser, LineNumbersAndAllErrorsCollected) {
    const std::string text =
        "#! --level 3\n"
        "\n"
        "wait 1\n"
        "   \n"
        "  # a comment \"with an odd quote\n"
        "bogus\n"
        "click /UI/Play # go\r\n"
        "\r\n"
        "wait -1\n"
        "frames 2";
    sw::script::Script s = sw::script::parse(text, "levels/first.script");
    ASSERT_EQ(s.commands.size(), 3u);
    EXPECT_EQ(s.commands[0].line, 3);
    EXPECT_EQ(s.commands[1].line, 7);
    EXPECT_EQ(s.commands[2].line, 10);
    EXPECT_EQ(s.commands[2].op, Op::frames);
    ASSERT_EQ(s.errors.size(), 2u);
    EXPECT_EQ(s.errors[0].line, 6);
    EXPECT_EQ(s.errors[1].line, 9);
    // The file name comes from the Script, which keeps what was given to parse, and the line from
    // the error.
    EXPECT_EQ(sw::script::format_error(s, s.errors[0]),
              "levels/first.script:6: unknown command 'bogus'");
}

TEST(ScriptParser, MessagesEscapeUnprintableBytes) {
    // Messages end up in the log: raw control bytes or broken UTF-8 from a
    // bad file must not be copied into it.
    sw::script::Script s = sw::script::parse("bogus\x1b[2J\xfe", "t.script");
    // The line has an unknown command, a control character and a broken UTF-8 byte, yet gives one
    // error, for the control character, which is shown as four printable characters.
    ASSERT_EQ(s.errors.size(), 1u);
    EXPECT_EQ(s.errors[0].message, "control character '\\x1b' in line");
    // With no control character in the line, the message quotes the word at fault, and the stray
    // byte appears in it as \xfe.
    s = sw::script::parse("wait 1\xfe", "t.script");
    ASSERT_EQ(s.errors.size(), 1u);
    EXPECT_EQ(s.errors[0].message, "invalid UTF-8 in '1\\xfe'");
}

// Empty input is valid for the parser and gives neither commands nor errors; refusing a script
// with nothing to play is left to the program. With an empty file name, format_error puts "script"
// in its place.
TEST(ScriptParser, EmptyInputAndEmptyFileName) {
    sw::script::Script s = sw::script::parse("", "");
    EXPECT_TRUE(s.commands.empty());
    EXPECT_TRUE(s.errors.empty());
    s = sw::script::parse("\n\nnope\n", "");
    ASSERT_EQ(s.errors.size(), 1u);
    EXPECT_EQ(sw::script::format_error(s, s.errors[0]), "script:3: unknown command 'nope'");
}

}  // namespace
