/*
 * Carries out a parsed script one command at a time against a running world, moving time on by
 * calling the host's run_frame. One switch handles the commands: some drive input, scenes, ads or
 * operations, others compare the state of the game with what the script expects. Targets written
 * in the script are first resolved to an object, a component or a field's value, and the handlers
 * work on that result. A failed command throws Failed, which the command loop catches, prints and
 * answers by stopping. A log cursor carried from command to command keeps log checks in order.
 */
#include "app/script_runner.hpp"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <vector>

#include <glm/geometric.hpp>

#include "platform/core/input.hpp"
#include "platform/core/log.hpp"
#include "platform/core/world.hpp"
#include "platform/data/registry.hpp"
#include "platform/services/ads.hpp"
#include "platform/store/settings_store.hpp"
#include "platform/ui/layout_check.hpp"
#include "platform/ui/ui.hpp"

namespace sw::app {

namespace {

using script::Command;
using script::Target;

constexpr long kMaxFrames = INT_MAX;  // as many as `frames` takes

// Thrown by Runner::fail from any depth of a command and caught in Runner::run, so helpers can
// return plain results without error codes.
struct Failed {
    std::string message;
};

// What a target names: an object, a component, or a plain value.
struct Resolved {
    // Stays null when the target is a field holding a plain value or an empty reference, so
    // callers must check it before use.
    SceneObject* object = nullptr;
    Component* component = nullptr;
    // Set only for field targets; this is how expect_field tells a field from a path or a type.
    std::optional<FieldValue> value;
};

// Goes through float so that the shortest text that reads back as the same float is chosen. A
// float field set to 0.65 widens to about 0.64999998 as a double, yet prints as 0.65.
std::string format_number(double d) {
    char buf[64];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, static_cast<float>(d));
    return ec == std::errc() ? std::string(buf, p) : std::to_string(d);
}

// Gives a field's value as the text a script is compared with and shown in a mismatch. Lists,
// action lists and colours yield only a summary, so their contents cannot be checked this way; a
// single list entry can, through an indexed target.
std::string value_text(const FieldValue& v) {
    switch (v.kind) {
        case Kind::boolean:
            return v.b ? "true" : "false";
        case Kind::integer:
            return std::to_string(v.i);
        case Kind::number:
            return format_number(v.d);
        case Kind::text:
            return v.s;
        case Kind::choice:
            return v.s;
        // Vectors are joined by commas without spaces. Such text does not parse as one number, so
        // same_value compares it character by character, and a script must write 1,2 and not 1, 2.
        case Kind::vec2:
            return format_number(v.v2.x) + "," + format_number(v.v2.y);
        case Kind::vec3:
            return format_number(v.v3.x) + "," + format_number(v.v3.y) + "," +
                   format_number(v.v3.z);
        case Kind::object:
            return v.object ? v.object->path() : "null";
        case Kind::component:
            return v.component
                       ? v.component->object().path() + "#" + std::string(v.component->type_name())
                       : "null";
        case Kind::list:
            return "a list of " + std::to_string(v.list.size());
        case Kind::actions:
            return "an action list of " + std::to_string(v.actions.size());
        case Kind::color:
            return "a colour";
        case Kind::none:
            break;
    }
    return "nothing";
}

std::string triple(float x, float y, float z) {
    return "(" + format_number(x) + ", " + format_number(y) + ", " + format_number(z) + ")";
}

// The whole string has to be a number: "12px" stops before the end and is refused, as is an empty
// string.
bool parse_double(const std::string& s, double& out) {
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, out);
    return ec == std::errc() && p == end;
}

// Numbers compare by value (so 0.65 matches a float field), all else as text.
bool same_value(const std::string& expected, const std::string& actual) {
    double a, b;
    // The tolerance is 0.00001 up to a magnitude of 1 and grows with the expected value beyond
    // that: for 2000 it is 0.02. The equality test comes first because two equal infinities differ
    // by NaN, which would fail the tolerance test.
    if (parse_double(expected, a) && parse_double(actual, b))
        return a == b || std::fabs(a - b) <= 1e-5 * std::max(1.0, std::fabs(a));
    return expected == actual;
}

class Runner {
  public:
    // Keeps references only, so the script and the host must outlive the runner.
    Runner(const script::Script& s, const ScriptHost& host) : script_(s), host_(host) {}

    int run() {
        // Log lines written before the script starts can't satisfy its expect_log commands.
        log_cursor_ = log::line_count();
        for (const Command& c : script_.commands) {
            line_ = c.line;
            try {
                // Only Failed is caught here; any other exception leaves run() and reaches the
                // caller of run_script.
                execute(c);
            } catch (const Failed& f) {
                std::string line = script_.file + ":" + std::to_string(c.line) + ": " + f.message;
                std::fprintf(stderr, "%s\n", line.c_str());
                log::error("script " + line);
                return 1;
            }
        }
        return 0;
    }

  private:
    // The host's world pointer defaults to null and is not checked here, so it must be set before
    // a script runs.
    World& world() { return *host_.world; }

    // Being noreturn lets callers use what they have just checked without an else branch, and lets
    // a switch case end in a failure without a break.
    [[noreturn]] void fail(std::string message) { throw Failed{std::move(message)}; }
    [[noreturn]] void mismatch(const std::string& expected, const std::string& got) {
        fail("expected " + expected + ", got " + got);
    }

    // The single place where script time passes. A count of zero or less runs nothing; run_frame
    // must be set, since calling an empty std::function throws.
    void frames(long n) {
        for (long i = 0; i < n; ++i) host_.run_frame();
    }

    // Turns a target into what it names. A path gives just the object, a type gives a live
    // component and its object, and a field gives the value, plus the object or component when the
    // value refers to one. Anything that can't be found fails the command, so a result always
    // means the target existed.
    Resolved resolve(const Target& t) {
        Resolved r;
        if (t.kind == Target::Kind::path) {
            r.object = world().find_path(t.path_or_type);
            if (!r.object) fail("no object at " + t.text);
            return r;
        }
        Component* c = world().find_component(t.path_or_type, true);
        if (!c) fail("no live " + t.path_or_type + " in the loaded scenes");
        if (t.kind == Target::Kind::type) {
            r.component = c;
            r.object = &c->object();
            return r;
        }
        // The field is looked up through the registered type information, so only fields a type
        // has described can be named.
        const TypeInfo* info = types().find(t.path_or_type);
        const FieldInfo* field = info ? info->field(t.field) : nullptr;
        if (!field) fail(t.path_or_type + " has no field '" + t.field + "'");
        FieldValue v = field->get(*c);
        if (t.index) {
            if (v.kind != Kind::list) fail(t.text + ": " + t.field + " is not a list");
            // Indexes count from zero: a list of 3 accepts 0, 1 and 2.
            if (*t.index >= v.list.size())
                fail(t.text + ": the list has " + std::to_string(v.list.size()) + " entries");
            // Copied out before assigning, because the entry lives inside v's own list and
            // assigning it directly would overwrite the list while reading from it.
            FieldValue e = v.list[*t.index];
            v = e;
        }
        if (v.kind == Kind::object) r.object = v.object;
        if (v.kind == Kind::component && v.component) {
            r.component = v.component;
            r.object = &v.component->object();
        }
        // Moved last, since the lines above still read v.
        r.value = std::move(v);
        return r;
    }

    // For commands that need an object whatever form the target takes. A field with an empty
    // reference resolves without error but names no object, and that is caught here.
    SceneObject& object_of(const Target& t) {
        Resolved r = resolve(t);
        if (!r.object) fail(t.text + " names no object");
        return *r.object;
    }

    // Runs one command to completion, returning normally when it succeeds and throwing Failed
    // otherwise. Checks look at the state as it stands and run no frames, so a script has to wait
    // beforehand for anything that takes time.
    void execute(const Command& c) {
        switch (c.op) {
            // Rounds up to whole frames: at 1/60 s a frame, 0.51 s is 30.6 frames and runs 31. The
            // small amount taken off keeps rounding noise from turning 0.5 s, exactly 30 frames,
            // into 31.
            case Command::Op::wait: {
                // Checked before converting: a frame count past a long is undefined.
                double n = std::ceil(c.seconds / host_.frame_dt - 1e-6);
                // Negated so that a NaN, which fails every comparison, is refused as well.
                if (!(n <= kMaxFrames))
                    fail("wait " + format_number(c.seconds) + " is more than " +
                         std::to_string(kMaxFrames) + " frames at " +
                         format_number(host_.frame_dt) + " s a frame");
                frames(static_cast<long>(n));
                break;
            }
            case Command::Op::frames:
                frames(c.count);
                break;
            case Command::Op::click: {
                input().note_device(InputDevice::touch);  // a tap, as a player's
                std::string why;
                if (!event_system().click(object_of(c.target), why))
                    fail("expected " + c.target.text + " to take a click, got " + why);
                break;
            }
            // Leaves the pointer down; a later up command releases it, and the frames run in
            // between make up the length of the hold.
            case Command::Op::down: {
                input().note_device(InputDevice::touch);
                std::string why;
                if (!event_system().down(object_of(c.target), why))
                    fail("expected " + c.target.text + " to take a pointer, got " + why);
                break;
            }
            case Command::Op::up: {
                std::string why;
                if (!event_system().up(object_of(c.target), why))
                    fail("expected " + c.target.text + " to take a pointer, got " + why);
                break;
            }
            case Command::Op::touch:
                touch({{c.x, c.y}}, c.count);
                break;
            case Command::Op::touch2:
                touch({{c.x, c.y}, {c.x2, c.y2}}, c.count);
                break;
            // The key stays down for the given frames and no frame follows the release, unlike
            // touch().
            case Command::Op::key:
                input().note_device(InputDevice::keyboard);
                input().set_key(c.name, true);
                frames(c.count);
                input().set_key(c.name, false);
                break;
            case Command::Op::call:
                call(c);
                break;
            case Command::Op::ads:
                // An outcome also ends a hold: the held videos close with it.
                ads().hold_scripted_videos(c.ad == script::AdOutcome::hold);
                if (c.ad != script::AdOutcome::hold)
                    ads().queue_rewarded_outcome(c.ad == script::AdOutcome::complete);
                break;
            case Command::Op::load: {
                // A scene may be given by number or by name; both end up as an index that must
                // pass the same range check.
                int index = c.scene_index ? *c.scene_index : world().scene_index(c.name);
                const std::string what =
                    c.scene_index ? std::to_string(*c.scene_index) : "'" + c.name + "'";
                if (index < 0 || index >= static_cast<int>(world().scene_list().size()))
                    fail("load: no scene " + what + " in the scene list");
                world().load_scene(index);
                frames(1);
                // Compared only after a whole frame, so a load that takes effect during that frame
                // still counts, and one that left another scene active is reported.
                if (world().active_scene_index() != index)
                    fail("load: scene " + what + " did not load (see the log)");
                break;
            }
            case Command::Op::window:
                if (host_.app_event)
                    host_.app_event(c.app_event);
                else
                    report_app_event(c.app_event, app_event_name(c.app_event));
                frames(1);
                break;
            case Command::Op::expect_scene: {
                const std::string& name = world().active_scene_name();
                int index = world().active_scene_index();
                // Compares the index when the script gave a number, otherwise the name; the
                // message always shows both for the actual scene.
                if (c.scene_index ? *c.scene_index != index : c.name != name)
                    mismatch("scene " + (c.scene_index ? std::to_string(*c.scene_index) : c.name),
                             "scene " + std::to_string(index) + " (" + name + ")");
                break;
            }
            case Command::Op::expect_active:
            case Command::Op::expect_inactive: {
                bool want = c.op == Command::Op::expect_active;
                // A target that names no object fails here and does not pass as inactive.
                SceneObject& o = object_of(c.target);
                if (o.active_in_hierarchy() != want)
                    mismatch(c.target.text + (want ? " active" : " inactive"),
                             want ? "inactive" : "active");
                break;
            }
            case Command::Op::expect_text: {
                SceneObject& o = object_of(c.target);
                auto* text = o.get_component<Text>();
                if (!text) fail(c.target.text + " has no Text");
                // Exact text, without the numeric tolerance of same_value: "1.0" does not match
                // "1".
                if (text->text() != c.text)
                    mismatch("\"" + c.text + "\"", "\"" + text->text() + "\"");
                break;
            }
            case Command::Op::expect_field: {
                Resolved r = resolve(c.target);
                if (!r.value) fail(c.target.text + " is not a field");
                std::string got = value_text(*r.value);
                if (!same_value(c.value.text, got)) mismatch(c.value.text, got);
                break;
            }
            case Command::Op::expect_store: {
                auto got = settings().value_text(c.name);
                // mismatch() does not return, so the value is only read below when the key is
                // present.
                if (!got) mismatch("\"" + c.name + "\" = " + c.value.text, "absent");
                if (!same_value(c.value.text, *got))
                    mismatch("\"" + c.name + "\" = " + c.value.text, *got);
                break;
            }
            case Command::Op::expect_store_absent: {
                auto got = settings().value_text(c.name);
                if (got) mismatch("\"" + c.name + "\" absent", *got);
                break;
            }
            case Command::Op::expect_log: {
                auto lines = log::lines_since(log_cursor_);
                for (std::size_t i = 0; i < lines.size(); ++i) {
                    if (lines[i] == c.text) {
                        // Moves the cursor just past the matched line, so the next expect_log sees
                        // only later lines and one line can't satisfy two checks. With the cursor
                        // at 40, 50 lines in all and a match at i = 3 of 10, it becomes 50 - 6 =
                        // 44.
                        log_cursor_ = log::line_count() - (lines.size() - i - 1);
                        return;
                    }
                }
                // Reached only without a match. The cursor stays where it was, and the throw keeps
                // control from running on into the next case.
                mismatch("log line \"" + c.text + "\"",
                         lines.empty() ? "no new lines" : "\"" + lines.back() + "\" last");
            }
            case Command::Op::expect_position:
            case Command::Op::expect_local_position: {
                const bool local = c.op == Command::Op::expect_local_position;
                const Transform& t = object_of(c.target).transform();
                const glm::vec3 at = local ? t.local_position() : t.position();
                const std::string want = triple(c.x, c.y, c.z), within = format_number(c.within);
                // Straight-line distance, limit included: being off by 3 in x and 4 in y is a
                // distance of 5 and passes within 5.
                if (glm::length(at - glm::vec3(c.x, c.y, c.z)) > c.within)
                    mismatch(local ? c.target.text + " at local " + want + " within " + within
                                   : c.target.text + " within " + within + " of " + want,
                             triple(at.x, at.y, at.z));
                break;
            }
            case Command::Op::expect_rotation:
            case Command::Op::expect_local_rotation: {
                const bool local = c.op == Command::Op::expect_local_rotation;
                const Transform& t = object_of(c.target).transform();
                const glm::vec3 at = local ? t.local_euler_angles() : t.euler_angles();
                // Angles compare round the circle: -10 is 350.
                auto off = [](float a, float b) {
                    // The remainder removes full turns and the minimum takes the shorter way
                    // round: 355 against 5 differs by 350, which gives 10.
                    const float d = std::fmod(std::fabs(a - b), 360.0f);
                    return std::min(d, 360.0f - d);
                };
                // Each axis is held to the limit by itself, so the same orientation written with
                // different angles does not match.
                if (off(at.x, c.x) > c.within || off(at.y, c.y) > c.within ||
                    off(at.z, c.z) > c.within)
                    mismatch(c.target.text + (local ? " local" : "") + " rotation " +
                                 triple(c.x, c.y, c.z) + " within " + format_number(c.within),
                             triple(at.x, at.y, at.z));
                break;
            }
            case Command::Op::expect_no_cut_text: {
                // Without a window the check is logged as skipped and passes, so a headless run
                // can use the same script.
                if (!host_.cut_texts) {
                    log::info("expect no-cut-text skipped: no window");
                    break;
                }
                std::string got;
                for (const CutText& t : host_.cut_texts())
                    got += (got.empty() ? "" : ", ") + t.path + " \"" + t.text + "\"";
                if (!got.empty()) mismatch("no cut text", got);
                break;
            }
            case Command::Op::expect_layout_fits:
            case Command::Op::expect_layout_sizes: {
                const bool fits = c.op == Command::Op::expect_layout_fits;
                auto problems = layout_problems(world(), layout_rules(world()),
                                                fits ? LayoutCheck::fits : LayoutCheck::sizes);
                if (problems.empty()) break;
                // All problems go into one message, so a single run shows everything that has to
                // change.
                std::string got = problems.front();
                for (std::size_t i = 1; i < problems.size(); ++i) got += "; " + problems[i];
                mismatch(fits ? "the layout to fit the screen" : "texts and buttons big enough",
                         got);
            }
            case Command::Op::screenshot: {
                if (!host_.screenshot) {
                    log::info("screenshot " + c.name + " skipped: no window");
                    break;
                }
                std::string why;
                if (!host_.screenshot(c.name, why)) fail("screenshot " + c.name + ": " + why);
                break;
            }
        }
    }

    // Fingers 1, 2, ... down at those pixels for `count` frames, then up.
    void touch(const std::vector<glm::vec2>& at, int count) {
        // All fingers go down before the first frame, so the game sees two fingers land together.
        // Each is recorded both as input state and as a pointer event, serving code that reads
        // either.
        input().note_device(InputDevice::touch);
        for (std::size_t i = 0; i < at.size(); ++i) {
            const int finger = static_cast<int>(i) + 1;
            input().set_touch(finger, at[i].x, at[i].y);
            event_system().pointer_down(finger, at[i].x, at[i].y);
        }
        frames(count);
        for (std::size_t i = 0; i < at.size(); ++i) {
            const int finger = static_cast<int>(i) + 1;
            input().release_touch(finger);
            event_system().pointer_up(finger, at[i].x, at[i].y);
        }
        // One more frame lets the game react to the release before the next command looks at it.
        frames(1);
    }

    // Invokes a named operation on the target. A target that names a component offers only that
    // component's operations; one that names just an object is searched component by component,
    // then for an operation of the object itself. The argument's text is converted to the kind the
    // operation declares before anything is invoked.
    void call(const Command& c) {
        Resolved r = resolve(c.target);
        Component* target = r.component;
        const OpInfo* op = nullptr;
        if (target) {
            const TypeInfo* info = types().find(target->type_name());
            op = info ? info->op(c.name) : nullptr;
        } else if (r.object) {
            for (auto& comp : r.object->components()) {
                const TypeInfo* info = types().find(comp->type_name());
                // The first component with the operation wins, so order matters when several on
                // one object share its name.
                if (info && (op = info->op(c.name))) {
                    target = comp.get();
                    break;
                }
            }
        }
        const OpInfo* own = !op && !r.component && r.object ? object_op(c.name) : nullptr;
        if (own) op = own;
        if (!op || (!target && !own)) fail(c.target.text + " has no operation '" + c.name + "'");
        OpArg arg;
        arg.kind = op->arg;
        // Fails when exactly one of the two sides has an argument: one given to an operation that
        // takes none, or one left out where it is needed.
        if ((op->arg == Kind::none) != !c.arg)
            fail("'" + c.name + "' takes " +
                 (op->arg == Kind::none ? std::string("no argument")
                                        : std::string(kind_name(op->arg))));
        if (c.arg) {
            const std::string& s = c.arg->text;
            double d = 0;
            switch (op->arg) {
                case Kind::boolean:
                    if (s != "true" && s != "false") fail("'" + c.name + "' takes true or false");
                    arg.b = s == "true";
                    break;
                case Kind::integer:
                    // Whole values written as decimals are accepted, so 3.0 gives 3 while 2.5 is
                    // refused. The range check comes before the cast, which is undefined for
                    // values an int can't hold.
                    if (!parse_double(s, d) || d != std::floor(d) || std::fabs(d) > 2147483647.0)
                        fail("'" + c.name + "' takes an integer, not " + s);
                    arg.i = static_cast<int>(d);
                    break;
                case Kind::number:
                    if (!parse_double(s, d)) fail("'" + c.name + "' takes a number, not " + s);
                    arg.f = static_cast<float>(d);
                    break;
                case Kind::text:
                    arg.s = s;
                    break;
                case Kind::object:
                // The argument is itself a target, resolved by the same rules as the command's
                // own.
                case Kind::component: {
                    Target t;
                    std::string error;
                    if (!script::parse_target(s, t, error)) fail(error);
                    Resolved a = resolve(t);
                    arg.object.reset(a.object);
                    Component* comp = a.component;
                    if (op->arg == Kind::component && a.object && op->arg_accepts &&
                        !(comp && op->arg_accepts(comp))) {
                        // The component named, if there is one, is not of a kind the operation
                        // accepts, so the others on its object are tried. The last one accepted is
                        // used, or null when none is.
                        comp = nullptr;
                        for (auto& candidate : a.object->components())
                            if (op->arg_accepts(candidate.get())) comp = candidate.get();
                    }
                    arg.component.reset(comp);
                    break;
                }
                default:
                    fail("'" + c.name + "' has an argument scripts cannot give");
            }
        }
        // Object operations have no component to act on, so they go to the object and target stays
        // null.
        if (own) {
            invoke_object_op(*r.object, *own, arg);
            return;
        }
        guarded_step(*target, op->name, [&] { op->invoke(*target, arg); });
    }

    const script::Script& script_;
    const ScriptHost& host_;
    int line_ = 0;
    // Log line count up to which expect_log has already looked; it only changes at the start and
    // on a match.
    std::size_t log_cursor_ = 0;
};

}  // namespace

// Each call builds a new runner, so no log position carries over from one script to the next.
int run_script(const script::Script& script, const ScriptHost& host) {
    return Runner(script, host).run();
}

}  // namespace sw::app
