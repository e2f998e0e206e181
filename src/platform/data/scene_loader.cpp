/*
 * Builds scene objects from JSON in small steps, so a caller can spread a load over many frames or
 * run it to the end in one call. Object entries wait on a stack and are built depth first; field
 * values are queued meanwhile and set once the stack is empty, because a reference may name an
 * object that appears later in the file. A prefab puts two items on that stack, its own tree and a
 * finishing step that lays the instance's settings over it. Errors are thrown as Failure, caught
 * in step(), and end the job with its roots dropped. The scene list is read separately, in one
 * pass without exceptions.
 */
#include "platform/data/scene_loader.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/data/registry.hpp"
#include "platform/services/data_folders.hpp"

namespace sw {

using json = nlohmann::json;

// An empty pointer means the document as a whole and is shown as "/", so the three parts stay in
// place: "assets/scenes/a.json: /objects/0/name: reason".
std::string LoadError::message() const {
    return file + ": " + (pointer.empty() ? "/" : pointer) + ": " + reason;
}

namespace {

// Roots are at depth 0 and the test is "greater than", so depth 64 still builds and 65 fails. The
// prefab limit is tested with "at least", so 16 prefabs may nest and the next one fails.
constexpr int kMaxDepth = 64;
constexpr int kMaxPrefabDepth = 16;
// Far above the largest shipped scene (about 2,000 objects): a prefab
// fan-out stops here with an error instead of filling memory.
constexpr std::size_t kMaxObjects = 50000;

// Thrown by Builder::fail and caught in Builder::step. Any other exception type passes through
// step() to its caller, so checks must come before calls that could throw something else.
struct Failure {
    LoadError error;
};

// Escapes a key as JSON Pointer requires: "a/b~c" becomes "a~1b~0c". Working one character at a
// time keeps the '~' of a written "~1" from being escaped again.
std::string escape_pointer(std::string_view key) {
    std::string out;
    for (char c : key) {
        if (c == '~')
            out += "~0";
        else if (c == '/')
            out += "~1";
        else
            out += c;
    }
    return out;
}

// A file named by its path inside one folder: not empty, not absolute, no "..".
bool inside_folder(const std::string& name) {
    std::filesystem::path rel(name);
    if (name.empty() || rel.is_absolute()) return false;
    // Compares whole path parts, so "a/../b" is refused while a file called "a..b" passes.
    for (auto& part : rel)
        if (part == "..") return false;
    return true;
}

// The words carry their article so that they fit straight after "got " in a message.
std::string json_type(const json& v) {
    switch (v.type()) {
        case json::value_t::null:
            return "null";
        case json::value_t::boolean:
            return "a boolean";
        case json::value_t::number_integer:
        case json::value_t::number_unsigned:
            return "an integer";
        case json::value_t::number_float:
            return "a number";
        case json::value_t::string:
            return "text";
        case json::value_t::array:
            return "a list";
        case json::value_t::object:
            return "an object";
        default:
            return "something else";
    }
}

// A parsed file and where it came from, for error messages.
struct Doc {
    // Already passed through label(), so fail() prints it as it is.
    std::string file;
    // Items and assignments keep pointers into this tree, so it must not change once it has been
    // parsed.
    json root;
};

// One value waiting for the object tree to be complete.
struct Assignment {
    // Not owned: the component belongs to an object in the tree under roots_.
    Component* component;
    const FieldInfo* field;
    // Points into doc's parsed tree, which docs_ keeps alive for the whole job.
    const json* value;
    const Doc* doc;
    std::string pointer;
    // The object that relative reference paths start from. For a value given in a prefab override
    // it is the overridden child, not the instance.
    SceneObject* holder;
};

// One object entry (or a prefab's finishing step) waiting to be built.
struct Item {
    enum Kind { entry, prefab_finish } kind = entry;
    const json* value = nullptr;
    const Doc* doc = nullptr;
    std::string pointer;
    // Null for an entry that becomes a root of the scene.
    SceneObject* parent = nullptr;
    // Counts nesting in the finished tree, across prefab files, whereas prefab_depth counts how
    // many prefab files are open around this entry.
    int depth = 0;
    int prefab_depth = 0;
    // prefab_finish: the instance entry (in the outer file) and the built root
    const json* instance = nullptr;
    const Doc* instance_doc = nullptr;
    std::string instance_pointer;
    // For an entry, where build_entry writes the object it made, or null if nobody waits for it;
    // for prefab_finish, where that object is read back.
    SceneObject** root_slot = nullptr;
    SceneObject** outer_slot = nullptr;  // a prefab whose root is another prefab
};

// Owns the parsed documents and the unfinished tree together, since the queued work points into
// both. Nothing is read until the first step().
class Builder final : public SceneBuildJob {
  public:
    Builder(std::string file, std::optional<std::string> text, SceneSource source)
        : file_(std::move(file)), text_(std::move(text)), source_(std::move(source)) {}

    // Returns true once the job is over, whether it worked or failed; failed() tells which.
    // Calling it again after that does nothing.
    bool step() override {
        if (finished_) return true;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(4);
        const int budget = source_.items_per_step;
        try {
            // The limit is tested after a unit of work, so each call does at least one unit, and a
            // slow one, such as parsing a large file, may run past the 4 ms. With items_per_step
            // at 3 the loop stops when done reaches 3; at 0 or below the clock decides.
            for (int done = 1; advance(); ++done) {
                if (budget > 0 ? done >= budget : std::chrono::steady_clock::now() >= deadline)
                    break;
            }
        } catch (const Failure& f) {
            error_ = f.error;
            // Destroys the half-built tree. Queued assignments may still point into it, but
            // finished_ makes later steps return before they touch them.
            roots_.clear();
            finished_ = true;
        }
        return finished_;
    }

    float progress() const override {
        if (finished_) return 1.0f;
        if (!scene_) return 0.0f;
        // The estimate leaves out objects that come from prefab files, so created_ can exceed it
        // and is capped below. The extra 1 avoids dividing by zero for an empty scene.
        float total = static_cast<float>(estimate_) + 1.0f;
        float made = std::min(static_cast<float>(created_), total);
        float assigned = assignments_.empty() ? 0.0f
                                              : static_cast<float>(assigned_) /
                                                    static_cast<float>(assignments_.size());
        // Parsing counts for 0.1, and building and assigning for 0.45 each. With an estimate of 9
        // and 5 objects made, that is 0.1 + 0.45 * 5 / 10 = 0.325. A scene without assignments
        // jumps from at most 0.55 to 1 when it finishes.
        return 0.1f + 0.45f * made / total + 0.45f * assigned;
    }

    bool failed() const override { return error_.has_value(); }
    std::string failure() const override { return error_ ? error_->message() : std::string(); }
    // Hands over ownership; a second call gets an empty list.
    std::vector<std::unique_ptr<SceneObject>> take_roots() override { return std::move(roots_); }
    const std::optional<LoadError>& error() const { return error_; }

  private:
    // A null doc blames the scene file itself. Callers rely on this not returning: they use the
    // value they have just checked without an else branch.
    [[noreturn]] void fail(const Doc* doc, const std::string& pointer, std::string reason) {
        throw Failure{LoadError{doc ? doc->file : label(file_), pointer, std::move(reason)}};
    }

    // With an assets folder "/data/assets", "scenes/a.json" becomes "assets/scenes/a.json".
    std::string label(const std::string& file) const {
        // Messages name files as the assets folder holds them, never a full path.
        return (source_.assets.filename() / file).generic_string();
    }

    // `from` and `from_pointer` say who asked for the file. An unreadable prefab is reported at
    // the entry that names it, while the scene, which has no such place, is reported against
    // itself.
    const Doc* read_doc(const std::string& file, std::optional<std::string> text, const Doc* from,
                        const std::string& from_pointer) {
        // Each file is parsed once per job, so all instances of a prefab share one JSON tree. This
        // is also why building must not modify it.
        auto it = docs_.find(file);
        if (it != docs_.end()) return it->second.get();
        auto doc = std::make_unique<Doc>();
        doc->file = label(file);
        if (!text) {
            std::string why;
            text = read_asset(source_.assets / file, &why);
            if (!text) {
                if (from) fail(from, from_pointer, "cannot read '" + file + "': " + why);
                fail(doc.get(), "", "cannot read the file: " + why);
            }
        }
        try {
            doc->root = json::parse(*text);
        } catch (const json::exception& e) {
            // Byte offset into line and column, which an editor can jump to.
            auto* pe = dynamic_cast<const json::parse_error*>(&e);
            // Of the JSON exceptions only parse_error has a byte position; the others, such as a
            // number too large to hold, are reported by their text.
            if (!pe) fail(doc.get(), "", std::string("not valid JSON: ") + e.what());
            std::size_t line = 1, col = 1;
            for (std::size_t i = 0; i + 1 < pe->byte && i < text->size(); ++i) {
                if ((*text)[i] == '\n') {
                    ++line;
                    col = 1;
                } else {
                    ++col;
                }
            }
            fail(doc.get(), "",
                 "not valid JSON at line " + std::to_string(line) + ", column " +
                     std::to_string(col));
        }
        // Taken before the move below. The Doc stays at its heap address when the map takes
        // ownership, so the pointer remains good.
        const Doc* raw = doc.get();
        docs_[file] = std::move(doc);
        return raw;
    }

    // Returns false when there is nothing left to do.
    bool advance() {
        // The first call does nothing but parse the scene and queue its roots.
        if (!scene_) {
            start();
            return true;
        }
        if (!items_.empty()) {
            // Moved out before it is used, because building pushes more items, which may
            // reallocate the vector and would leave a reference dangling.
            Item item = std::move(items_.back());
            items_.pop_back();
            if (item.kind == Item::entry)
                build_entry(item);
            else
                finish_prefab(item);
            return true;
        }
        // Reached when the stack is empty, so the whole tree exists, prefabs included, and no more
        // assignments can be added while these run.
        if (assigned_ < assignments_.size()) {
            assign(assignments_[assigned_++]);
            return true;
        }
        finished_ = true;
        return false;
    }

    void start() {
        // Set before the checks below so that their errors name this document. text_ is moved from
        // here and must not be read again.
        scene_ = read_doc(file_, std::move(text_), nullptr, "");
        const json& root = scene_->root;
        if (!root.is_object()) fail(scene_, "", "a scene file must be a JSON object");
        for (auto& [key, value] : root.items())
            if (key != "objects")
                fail(scene_, "/" + escape_pointer(key), "unknown key '" + key + "'");
        auto objects = root.find("objects");
        if (objects == root.end()) fail(scene_, "", "missing 'objects'");
        if (!objects->is_array()) fail(scene_, "/objects", "expected a list of objects");
        estimate_ = count_entries(*objects);
        // Pushed last to first, so that entry 0 is on top of the stack. Its whole subtree is built
        // before entry 1 is popped, which keeps roots_ in file order. The `i-- > 0` form visits 2,
        // 1, 0 for three entries and nothing for an empty list.
        for (std::size_t i = objects->size(); i-- > 0;) {
            Item item;
            item.value = &(*objects)[i];
            item.doc = scene_;
            item.pointer = "/objects/" + std::to_string(i);
            items_.push_back(std::move(item));
        }
    }

    // Counts the entries of this file for progress(): two roots, one of them with three children,
    // give 5. A prefab instance counts as one plus the children listed on it. Malformed parts are
    // skipped here because build_entry and push_children report them. The explicit stack keeps
    // deep nesting from using up the call stack.
    static std::size_t count_entries(const json& list) {
        std::size_t n = 0;
        std::vector<const json*> stack{&list};
        while (!stack.empty()) {
            const json* l = stack.back();
            stack.pop_back();
            if (!l->is_array()) continue;
            for (auto& e : *l) {
                ++n;
                if (e.is_object())
                    if (auto c = e.find("children"); c != e.end()) stack.push_back(&*c);
            }
        }
        return n;
    }

    // The new object belongs to its parent or, without one, to roots_. Each root is held by
    // pointer, so the reference returned stays valid when roots_ grows.
    SceneObject& place(std::unique_ptr<SceneObject> obj, SceneObject* parent) {
        if (parent) return parent->add_child(std::move(obj));
        roots_.push_back(std::move(obj));
        return *roots_.back();
    }

    void build_entry(const Item& item) {
        const json& e = *item.value;
        if (!e.is_object())
            fail(item.doc, item.pointer, "expected an object entry, got " + json_type(e));
        if (item.depth > kMaxDepth)
            fail(item.doc, item.pointer, "objects nested deeper than " + std::to_string(kMaxDepth));
        // Comes before the object count on purpose: an instance makes no object of its own, and
        // the prefab's root is counted when its entry comes through here.
        if (e.contains("prefab")) {
            start_prefab(item);
            return;
        }
        static const char* const kKeys[] = {"name",      "tag",        "active",
                                            "transform", "components", "children"};
        check_keys(e, kKeys, item);
        if (created_ >= kMaxObjects)
            fail(item.doc, item.pointer,
                 label(file_) + " has more than " + std::to_string(kMaxObjects) +
                     " objects with its prefabs expanded");
        auto obj = std::make_unique<SceneObject>("Object");
        // Placed before it is filled, so the tree owns the object if a later check throws.
        SceneObject& o = place(std::move(obj), item.parent);
        ++created_;
        apply_header(o, e, item.doc, item.pointer);
        add_components(o, e, item.doc, item.pointer);
        push_children(o, e, item.doc, item.pointer, item.depth, item.prefab_depth);
        // Tells the finish_prefab waiting further down the stack which object it is to finish.
        if (item.root_slot) *item.root_slot = &o;
    }

    // Refuses any key that is not listed, so a misspelt "componets" is an error instead of being
    // ignored. The array size is deduced, so each caller can pass its own table.
    template <std::size_t N>
    void check_keys(const json& e, const char* const (&keys)[N], const Item& item) {
        for (auto& [key, value] : e.items()) {
            bool known = false;
            for (const char* k : keys) known |= key == k;
            if (!known)
                fail(item.doc, item.pointer + "/" + escape_pointer(key),
                     "unknown key '" + key + "'");
        }
    }

    // Queues the children without building them. Last to first again, so they are added to `o` in
    // file order, and the parent's own components are attached before any child exists.
    void push_children(SceneObject& o, const json& e, const Doc* doc, const std::string& pointer,
                       int depth, int prefab_depth) {
        auto children = e.find("children");
        if (children == e.end()) return;
        if (!children->is_array()) fail(doc, pointer + "/children", "expected a list of objects");
        for (std::size_t i = children->size(); i-- > 0;) {
            Item child;
            child.value = &(*children)[i];
            child.doc = doc;
            child.pointer = pointer + "/children/" + std::to_string(i);
            child.parent = &o;
            child.depth = depth + 1;
            child.prefab_depth = prefab_depth;
            items_.push_back(std::move(child));
        }
    }

    // Used for plain entries, prefab instances and overrides alike. A key that is absent leaves
    // the object as it is, so an instance that gives just "name" keeps the prefab's tag, active
    // state and transform.
    void apply_header(SceneObject& o, const json& e, const Doc* doc, const std::string& pointer) {
        if (auto v = e.find("name"); v != e.end()) {
            // References use '/' between names and '#' before a component type, so an object with
            // either in its name could not be addressed.
            if (!v->is_string() || v->get_ref<const std::string&>().empty() ||
                v->get_ref<const std::string&>().find_first_of("/#") != std::string::npos)
                fail(doc, pointer + "/name", "a name must be non-empty text without '/' or '#'");
            o.set_name(v->get<std::string>());
        }
        if (auto v = e.find("tag"); v != e.end()) {
            if (!v->is_string()) fail(doc, pointer + "/tag", "expected text, got " + json_type(*v));
            o.set_tag(v->get<std::string>());
        }
        if (auto v = e.find("active"); v != e.end()) {
            if (!v->is_boolean())
                fail(doc, pointer + "/active", "expected a boolean, got " + json_type(*v));
            o.set_active(v->get<bool>());
        }
        if (auto t = e.find("transform"); t != e.end()) {
            std::string tp = pointer + "/transform";
            if (!t->is_object()) fail(doc, tp, "expected an object, got " + json_type(*t));
            // check_keys looks at the entry's own keys and not inside "transform", so unknown keys
            // here are caught by the last branch.
            for (auto& [key, value] : t->items()) {
                std::string p = tp + "/" + escape_pointer(key);
                if (key == "position")
                    o.transform().set_local_position(vec3_of(value, doc, p));
                else if (key == "euler")
                    o.transform().set_local_euler_angles(vec3_of(value, doc, p));
                else if (key == "scale")
                    o.transform().set_local_scale(vec3_of(value, doc, p));
                else
                    fail(doc, p, "unknown key '" + key + "' (position, euler or scale)");
            }
        }
    }

    // Scene values are single precision: anything a float cannot hold is an error,
    // not a silent infinity.
    float float_of(const json& v, const Doc* doc, const std::string& pointer) {
        if (!v.is_number()) fail(doc, pointer, "expected a number, got " + json_type(v));
        double d = v.get<double>();
        // Tested as a double, before the cast, because converting a value outside float's range is
        // undefined. 1e39 is refused, since the largest float is about 3.4e38.
        if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max())
            fail(doc, pointer, "number out of range");
        return static_cast<float>(d);
    }

    glm::vec3 vec3_of(const json& v, const Doc* doc, const std::string& pointer) {
        if (!v.is_array() || v.size() != 3)
            fail(doc, pointer, "expected [x, y, z], got " + json_type(v));
        glm::vec3 out;
        // Each number is reported by its own place: a bad y in a position ends in "/position/1".
        for (int i = 0; i < 3; ++i) {
            if (!v[static_cast<std::size_t>(i)].is_number())
                fail(doc, pointer + "/" + std::to_string(i), "expected a number");
            out[i] = v[static_cast<std::size_t>(i)].get<float>();
            if (!std::isfinite(out[i]))
                fail(doc, pointer + "/" + std::to_string(i), "not a finite number");
        }
        return out;
    }

    // Without `merge` each entry attaches a new component, so listing a type twice gives two. With
    // it, as for instances and overrides, an entry changes the component of that type already on
    // the object, and attaches one if there is none.
    void add_components(SceneObject& o, const json& e, const Doc* doc, const std::string& pointer,
                        bool merge = false) {
        auto list = e.find("components");
        if (list == e.end()) return;
        std::string lp = pointer + "/components";
        if (!list->is_array()) fail(doc, lp, "expected a list of components");
        for (std::size_t i = 0; i < list->size(); ++i) {
            const json& c = (*list)[i];
            std::string cp = lp + "/" + std::to_string(i);
            if (!c.is_object()) fail(doc, cp, "expected a component object, got " + json_type(c));
            auto type = c.find("type");
            if (type == c.end() || !type->is_string()) fail(doc, cp, "a component needs a 'type'");
            const std::string& type_name = type->get_ref<const std::string&>();
            const TypeInfo* info = types().find(type_name);
            if (!info) fail(doc, cp + "/type", "unknown type '" + type_name + "'");
            Component* comp = merge ? o.get_component(type_name) : nullptr;
            if (!comp) comp = o.attach(types().create(type_name));
            for (auto& [key, value] : c.items()) {
                if (key == "type") continue;
                std::string fp = cp + "/" + escape_pointer(key);
                // "enabled" belongs to Behaviour and is no registered field. It needs no other
                // object, so it is applied at once; the is_behaviour test is what makes the
                // static_cast below valid.
                if (key == "enabled") {
                    if (!comp->is_behaviour()) fail(doc, fp, "only behaviours can be disabled");
                    if (!value.is_boolean())
                        fail(doc, fp, "expected a boolean, got " + json_type(value));
                    static_cast<Behaviour*>(comp)->set_enabled(value.get<bool>());
                    continue;
                }
                // Looked up now, so an unknown field fails while building; its value is converted
                // in the later pass.
                const FieldInfo* field = info->field(key);
                if (!field) fail(doc, fp, "type '" + type_name + "' has no field '" + key + "'");
                // Order matters: assignments run as queued, and an instance's come after those of
                // the prefab it changes. If the prefab says speed 2 and the instance speed 5, the
                // setter gets 2 and then 5, and the last one stays. A list is replaced, not
                // extended.
                assignments_.push_back(Assignment{comp, field, &value, doc, fp, &o});
            }
        }
    }

    // Replaces one instance entry with two items, the finishing step below and the prefab's root
    // above it, so the root and everything it pushes are built first.
    void start_prefab(const Item& item) {
        const json& e = *item.value;
        static const char* const kKeys[] = {"prefab",    "name",       "tag",      "active",
                                            "transform", "components", "children", "overrides"};
        check_keys(e, kKeys, item);
        std::string pp = item.pointer + "/prefab";
        const json& p = e["prefab"];
        if (!p.is_string()) fail(item.doc, pp, "expected a prefab file name");
        std::string name = p.get<std::string>();
        if (!inside_folder(name))
            fail(item.doc, pp, "a prefab is named by its path inside prefabs/");
        // This limit is what stops a prefab that contains itself. The document cache does not: it
        // saves parsing the file again, but the entries would still expand without end.
        if (item.prefab_depth >= kMaxPrefabDepth)
            fail(item.doc, pp,
                 "prefabs nested deeper than " + std::to_string(kMaxPrefabDepth) +
                     " (a prefab that contains itself?)");
        // Parsed as a file of its own, so errors inside it name the prefab file, while errors in
        // the instance's settings name the file that holds the instance.
        const Doc* doc = read_doc("prefabs/" + name, std::nullopt, item.doc, pp);
        if (!doc->root.is_object()) fail(doc, "", "a prefab file must be one object entry");

        // The instance's own settings and overrides apply once the prefab's
        // whole tree exists; the stack runs that step after the subtree.
        auto slot = std::make_unique<SceneObject*>(nullptr);
        Item finish;
        finish.kind = Item::prefab_finish;
        finish.instance = &e;
        finish.instance_doc = item.doc;
        finish.instance_pointer = item.pointer;
        finish.root_slot = slot.get();
        finish.depth = item.depth;
        finish.prefab_depth = item.prefab_depth;
        // Set when this instance is itself the root of another prefab, whose finishing step also
        // waits for the object.
        finish.outer_slot = item.root_slot;
        items_.push_back(std::move(finish));

        Item root;
        root.value = &doc->root;
        root.doc = doc;
        root.pointer = "";
        root.parent = item.parent;
        // Same depth as the instance, because the prefab's root takes its place in the tree rather
        // than hanging below it. The prefab depth does go up by one.
        root.depth = item.depth;
        root.prefab_depth = item.prefab_depth + 1;
        root.root_slot = slot.get();
        items_.push_back(std::move(root));
        // Moving the owner leaves the slot at its address, so both items stay valid; slots_ keeps
        // it until the job is destroyed.
        slots_.push_back(std::move(slot));
    }

    void finish_prefab(const Item& item) {
        SceneObject* root = *item.root_slot;
        const json& e = *item.instance;
        const Doc* doc = item.instance_doc;
        const std::string& pointer = item.instance_pointer;
        if (!root) fail(doc, pointer + "/prefab", "the prefab built no object");
        // If prefab A's root is an instance of prefab B, build_entry fills B's slot and this line
        // passes the object on to A's slot. It must happen here, since A's finishing step is still
        // below on the stack and runs later.
        if (item.outer_slot) *item.outer_slot = root;
        // The instance's header and components go over what the prefab set, with merging on, so
        // that giving one field does not add a second component.
        apply_header(*root, e, doc, pointer);
        add_components(*root, e, doc, pointer, true);
        if (auto ov = e.find("overrides"); ov != e.end()) {
            std::string op = pointer + "/overrides";
            if (!ov->is_object()) fail(doc, op, "expected an object of child paths");
            // The paths come in sorted key order and each override takes effect at once, so a path
            // has to use the names as earlier overrides left them.
            for (auto& [path, entry] : ov->items()) {
                std::string ep = op + "/" + escape_pointer(path);
                SceneObject* target = root->find_path(path);
                if (!target) fail(doc, ep, "the prefab has no child '" + path + "'");
                if (!entry.is_object())
                    fail(doc, ep, "expected an object, got " + json_type(entry));
                // No "children" here: an override changes a child that the prefab has, and cannot
                // add objects below it.
                static const char* const kKeys[] = {"name", "tag", "active", "transform",
                                                    "components"};
                // Carries just the document and pointer that check_keys needs for its messages; it
                // is never queued.
                Item fake;
                fake.doc = doc;
                fake.pointer = ep;
                check_keys(entry, kKeys, fake);
                apply_header(*target, entry, doc, ep);
                add_components(*target, entry, doc, ep, true);
            }
        }
        // Last, so the instance's own children follow the prefab's. They are not built yet while
        // overrides are resolved, so an override cannot name them. They belong to the outer file,
        // hence its prefab depth.
        push_children(*root, e, doc, pointer, item.depth, item.prefab_depth);
    }

    // ---- values -----------------------------------------------------------

    SceneObject* resolve_object(std::string_view path, SceneObject* holder) {
        // An empty path means the object that holds the value, so "#Crane" names a component on
        // that same object.
        if (path.empty() || path == ".") return holder;
        if (path.front() != '/') return holder->find_path(path);
        // "/Yard/Arm/Hook" splits into root "Yard" and tail "Arm/Hook". With no second slash the
        // tail is empty.
        std::string_view rest = path.substr(1);
        auto slash = rest.find('/');
        std::string_view first = rest.substr(0, slash);
        std::string_view tail = slash == std::string_view::npos ? "" : rest.substr(slash + 1);
        // Goes on after a root whose name matches but which lacks the rest of the path, since
        // several roots may share a name. The new scene's roots are tried before the world, so
        // they win over loaded objects of the same path.
        for (auto& r : roots_)
            if (r->name() == first)
                if (SceneObject* found = r->find_path(tail)) return found;
        if (source_.world) return source_.world->find_path(path);
        return nullptr;
    }

    Component* resolve_component(const std::string& ref, SceneObject* holder,
                                 const FieldInfo& field,
                                 const std::function<bool(const Component*)>& accepts,
                                 const std::string& wanted, const Assignment& a,
                                 const std::string& p) {
        // Without '#' the position is npos, and substr then takes the whole text as the path.
        auto hash = ref.find('#');
        std::string path = ref.substr(0, hash);
        SceneObject* obj = resolve_object(path, holder);
        if (!obj) fail(a.doc, p, "no object at '" + path + "'");
        (void)field;
        if (hash != std::string::npos) {
            std::string type = ref.substr(hash + 1);
            Component* c = obj->get_component(type);
            if (!c) fail(a.doc, p, "object '" + path + "' has no " + type);
            // The named type must also suit the field. The test is a dynamic_cast, so a component
            // derived from the wanted type passes.
            if (accepts && !accepts(c))
                fail(a.doc, p, "'" + ref + "' is a " + type + ", " + wanted + " is needed");
            return c;
        }
        // With no type named, the first suitable component in the object's order is taken, so
        // attach order matters when there are several.
        for (auto& c : obj->components())
            if (accepts(c.get())) return c.get();
        fail(a.doc, p, "object '" + path + "' has no " + wanted);
    }

    // Checks one JSON value against a field's kind and fills the member of FieldValue that belongs
    // to it. It may resolve references, so it must not run before the tree is complete.
    FieldValue convert(const json& v, Kind kind, const FieldInfo& field, const Assignment& a,
                       const std::string& p) {
        FieldValue out;
        out.kind = kind;
        // Never returns, as fail() throws; the cases below go on as if the type were right.
        auto expect = [&](std::string_view what) {
            fail(a.doc, p, "expected " + std::string(what) + ", got " + json_type(v));
        };
        switch (kind) {
            case Kind::boolean:
                if (!v.is_boolean()) expect("a boolean");
                out.b = v.get<bool>();
                break;
            case Kind::integer: {
                if (!v.is_number()) expect("an integer");
                double d = v.get<double>();
                // A number written as 3.0 is accepted for an integer and 3.5 is not.
                if (v.is_number_float() && d != std::floor(d)) expect("an integer");
                // Limits the value to 32 bits, whose bounds a double holds exactly. It comes
                // before the cast because casting a double that is too large is undefined.
                if (d < -2147483648.0 || d > 2147483647.0) fail(a.doc, p, "integer out of range");
                out.i = v.is_number_float() ? static_cast<long long>(d) : v.get<long long>();
                break;
            }
            case Kind::number:
                out.d = float_of(v, a.doc, p);
                break;
            case Kind::text:
                if (!v.is_string()) expect("text");
                out.s = v.get<std::string>();
                // Also runs on each element of a list of texts, since the list case passes the
                // same field on.
                if (field.check)
                    if (std::string why = field.check(out.s); !why.empty()) fail(a.doc, p, why);
                break;
            case Kind::choice: {
                if (!v.is_string()) expect("text");
                const auto& words = field.choices;
                // The word's position is the enum value: with the words "up" and "down", "down"
                // gives 1. The field's choices must therefore follow the order of the enum.
                auto it = std::find(words.begin(), words.end(), v.get_ref<const std::string&>());
                if (it == words.end()) {
                    std::string known;
                    for (auto& w : words) known += (known.empty() ? "" : ", ") + w;
                    fail(a.doc, p, "unknown value '" + v.get<std::string>() + "' (" + known + ")");
                }
                out.i = it - words.begin();
                out.s = *it;
                break;
            }
            case Kind::vec2:
                if (!v.is_array() || v.size() != 2)
                    fail(a.doc, p, "expected [x, y], got " + json_type(v));
                out.v2 = {float_of(v[0], a.doc, p + "/0"), float_of(v[1], a.doc, p + "/1")};
                break;
            case Kind::vec3:
                out.v3 = vec3_of(v, a.doc, p);
                break;
            case Kind::color:
                out.color = color_of(v, a, p);
                break;
            case Kind::object:
                // Null is a legal value: the pointer stays null and the setter clears the
                // reference. A path that finds nothing is an error instead.
                if (v.is_null()) break;
                if (!v.is_string()) expect("an object path");
                if (v.get_ref<const std::string&>().find('#') != std::string::npos)
                    fail(a.doc, p, "expected an object path, got a component path");
                out.object = resolve_object(v.get_ref<const std::string&>(), a.holder);
                if (!out.object) fail(a.doc, p, "no object at '" + v.get<std::string>() + "'");
                break;
            case Kind::component:
                if (v.is_null()) break;
                if (!v.is_string()) expect("a component path");
                out.component = resolve_component(v.get<std::string>(), a.holder, field,
                                                  field.accepts, field.component_type, a, p);
                break;
            case Kind::list:
                if (!v.is_array()) expect("a list");
                // Elements use the field's element kind and its choices, check and accepted type.
                // A null in a list of references keeps its place as an empty reference, so
                // positions match the file.
                for (std::size_t i = 0; i < v.size(); ++i)
                    out.list.push_back(
                        convert(v[i], field.element, field, a, p + "/" + std::to_string(i)));
                break;
            case Kind::actions:
                out.actions = actions_of(v, a, p);
                break;
            case Kind::none:
                fail(a.doc, p, "field has no type");
        }
        return out;
    }

    Color color_of(const json& v, const Assignment& a, const std::string& p) {
        Color c;
        if (v.is_string()) {
            const std::string& s = v.get_ref<const std::string&>();
            // Checks length and digits first, so that stoi below cannot throw; its exception is
            // not a Failure and would escape step().
            bool ok = (s.size() == 7 || s.size() == 9) && s[0] == '#' &&
                      s.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos;
            if (!ok) fail(a.doc, p, "expected a colour \"#rrggbb\" or \"#rrggbbaa\"");
            auto byte = [&](std::size_t at) {
                return static_cast<float>(std::stoi(s.substr(at, 2), nullptr, 16)) / 255.0f;
            };
            // "#ff8000" gives 255/255 = 1, 128/255, or about 0.502, and 0. Six digits leave alpha
            // at 1.
            c = {byte(1), byte(3), byte(5), s.size() == 9 ? byte(7) : 1.0f};
            return c;
        }
        if (!v.is_array() || (v.size() != 3 && v.size() != 4))
            fail(a.doc, p, "expected a colour \"#rrggbb\" or [r, g, b(, a)], got " + json_type(v));
        // Starts at 1 so that a list of three leaves alpha opaque: [1, 0.5, 0] becomes (1, 0.5, 0,
        // 1).
        float ch[4] = {1, 1, 1, 1};
        for (std::size_t i = 0; i < v.size(); ++i) {
            ch[i] = float_of(v[i], a.doc, p + "/" + std::to_string(i));
            if (!(ch[i] >= 0.0f && ch[i] <= 1.0f))
                fail(a.doc, p + "/" + std::to_string(i), "colour channels run from 0 to 1");
        }
        return {ch[0], ch[1], ch[2], ch[3]};
    }

    // Resolves each call to its operation while loading, so a wrong target or name is a load error
    // and does not wait until the action fires.
    ActionList actions_of(const json& v, const Assignment& a, const std::string& p) {
        ActionList list;
        if (!v.is_array()) fail(a.doc, p, "expected a list of calls, got " + json_type(v));
        for (std::size_t i = 0; i < v.size(); ++i) {
            const json& c = v[i];
            std::string cp = p + "/" + std::to_string(i);
            if (!c.is_object()) fail(a.doc, cp, "expected {\"target\", \"call\", \"args\"}");
            for (auto& [key, value] : c.items())
                if (key != "target" && key != "call" && key != "args")
                    fail(a.doc, cp + "/" + escape_pointer(key), "unknown key '" + key + "'");
            auto target = c.find("target");
            auto call = c.find("call");
            if (target == c.end() || !target->is_string())
                fail(a.doc, cp, "a call needs a 'target' path");
            if (call == c.end() || !call->is_string())
                fail(a.doc, cp, "a call needs a 'call' name");
            const std::string& ref = target->get_ref<const std::string&>();
            const std::string& op_name = call->get_ref<const std::string&>();
            auto hash = ref.find('#');
            std::string path = ref.substr(0, hash);
            // Relative targets start from the object that holds the list, as other references do.
            SceneObject* obj = resolve_object(path, a.holder);
            if (!obj) fail(a.doc, cp + "/target", "no object at '" + path + "'");
            Component* comp = nullptr;
            const OpInfo* op = nullptr;
            if (hash != std::string::npos) {
                std::string type = ref.substr(hash + 1);
                comp = obj->get_component(type);
                if (!comp) fail(a.doc, cp + "/target", "object '" + path + "' has no " + type);
                op = types().find(type)->op(op_name);
                if (!op)
                    fail(a.doc, cp + "/call",
                         "type '" + type + "' has no operation '" + op_name + "'");
            } else {
                // No type named: the first component with such an operation takes the call. `op`
                // is assigned inside the condition and is still null after the loop if none
                // matched.
                for (auto& candidate : obj->components()) {
                    const TypeInfo* info = types().find(candidate->type_name());
                    if (info && (op = info->op(op_name))) {
                        comp = candidate.get();
                        break;
                    }
                }
                // Tried after the components, so a component's operation hides an object operation
                // of the same name. The call then carries `object` and leaves `target` unset.
                if (!op && (op = object_op(op_name))) {
                    BoundCall bound;
                    bound.object.reset(obj);
                    bound.op = op;
                    bound.arg = arg_of(c, *op, a, cp);
                    list.add(std::move(bound));
                    continue;
                }
                if (!op)
                    fail(a.doc, cp + "/call",
                         "no component of '" + path + "' has an operation '" + op_name + "'");
            }
            BoundCall bound;
            bound.target.reset(comp);
            bound.op = op;
            bound.arg = arg_of(c, *op, a, cp);
            list.add(std::move(bound));
        }
        return list;
    }

    OpArg arg_of(const json& c, const OpInfo& op, const Assignment& a, const std::string& cp) {
        OpArg arg;
        arg.kind = op.arg;
        auto args = c.find("args");
        // A value that is not a list counts as 1 for the moment; the next line refuses it. Leaving
        // "args" out and writing an empty list both count as no argument.
        std::size_t count = args == c.end() ? 0 : (args->is_array() ? args->size() : 1);
        if (args != c.end() && !args->is_array()) fail(a.doc, cp + "/args", "expected a list");
        std::size_t wanted = op.arg == Kind::none ? 0 : 1;
        if (count != wanted)
            fail(a.doc, cp + "/args",
                 "'" + op.name + "' takes " +
                     (wanted ? std::string(kind_name(op.arg)) : "no argument"));
        if (!wanted) return arg;
        const json& v = (*args)[0];
        std::string ap = cp + "/args/0";
        // Lends convert() the operation's accepted type, so arguments follow the same rules as
        // fields. Their paths start from the object holding the action list, not from the call's
        // target.
        FieldInfo scratch;
        scratch.accepts = op.arg_accepts;
        scratch.component_type = op.arg_type;
        FieldValue fv = convert(v, op.arg, scratch, a, ap);
        // Copies every member; arg.kind says which one counts. The narrowing casts lose no range,
        // as convert() has already held integers to 32 bits and numbers to float.
        arg.b = fv.b;
        arg.i = static_cast<int>(fv.i);
        arg.f = static_cast<float>(fv.d);
        arg.s = fv.s;
        arg.object.reset(fv.object);
        arg.component.reset(fv.component);
        return arg;
    }

    // Sets one queued field. The setter writes the member or calls the property's set function, so
    // properties see their values in queue order, after every component is attached.
    void assign(const Assignment& a) {
        FieldValue value = convert(*a.value, a.field->kind, *a.field, a, a.pointer);
        a.field->set(*a.component, value);
    }

    std::string file_;
    // Empty means the file is read from disk by start().
    std::optional<std::string> text_;
    SceneSource source_;
    // Owns all the JSON that items_ and assignments_ point into, so entries are not removed during
    // the job.
    std::map<std::string, std::unique_ptr<Doc>> docs_;
    const Doc* scene_ = nullptr;
    // Used as a stack: the last item runs first, and prefab finishing relies on that.
    std::vector<Item> items_;
    std::vector<std::unique_ptr<SceneObject*>> slots_;
    std::vector<Assignment> assignments_;
    std::size_t assigned_ = 0;
    // Includes objects made from prefabs; it is the number held against kMaxObjects.
    std::size_t created_ = 0;
    std::size_t estimate_ = 0;
    std::vector<std::unique_ptr<SceneObject>> roots_;
    std::optional<LoadError> error_;
    bool finished_ = false;
};

// Steps without a pause until the job ends. On an error the result has no roots, so a caller never
// gets part of a scene.
SceneLoadResult run_to_end(Builder& b) {
    while (!b.step()) {
    }
    SceneLoadResult out;
    out.error = b.error();
    if (!out.error) out.roots = b.take_roots();
    return out;
}

}  // namespace

// `file` is relative to the assets folder.
SceneLoadResult load_scene_file(const std::string& file, const SceneSource& source) {
    Builder b(file, std::nullopt, source);
    return run_to_end(b);
}

// `label` stands where the file name would and appears in messages below the assets folder's name.
// Prefabs named in the text are still read from `source`.
SceneLoadResult load_scene_text(std::string text, const std::string& label,
                                const SceneSource& source) {
    Builder b(label, std::move(text), source);
    return run_to_end(b);
}

// Returns at once without touching the disk; a missing file shows up as a failure after the first
// step().
std::unique_ptr<SceneBuildJob> make_scene_job(const std::string& file, const SceneSource& source) {
    return std::make_unique<Builder>(file, std::nullopt, source);
}

// `error` is filled in ahead of each check and is not cleared on success, so judge the outcome by
// the returned optional and not by `error`.
std::optional<SceneList> load_scene_list(const SceneSource& source, LoadError& error) {
    const std::string file = "scenes/scenes.json";
    const char* kInsideScenes = "a scene file is named by its path inside scenes/";
    error = LoadError{(source.assets.filename() / file).generic_string(), "", ""};
    if (source.assets.empty()) {
        error.reason = "no assets folder";
        return std::nullopt;
    }
    auto text = read_asset(source.assets / file);
    if (!text) {
        error.reason = "cannot read the file";
        return std::nullopt;
    }
    // With exceptions turned off a syntax error yields a discarded value, which the next test
    // catches first; is_object must also come before the key lookups.
    json root = json::parse(*text, nullptr, false);
    if (root.is_discarded() || !root.is_object() || !root.contains("scenes") ||
        !root["scenes"].is_array()) {
        error.reason = "expected {\"scenes\": [{\"name\": ..., \"file\": ...}]}";
        return std::nullopt;
    }
    SceneList out;
    for (auto& [key, value] : root.items()) {
        if (key == "scenes") continue;
        // Set before the checks, so each return below already names the key at fault.
        error.pointer = "/" + escape_pointer(key);
        if (key != "persistent") {
            error.reason = "unknown key '" + key + "'";
            return std::nullopt;
        }
        if (!value.is_string()) {
            error.reason = "expected a scene file name";
            return std::nullopt;
        }
        if (!inside_folder(value.get<std::string>())) {
            error.reason = kInsideScenes;
            return std::nullopt;
        }
        // Stored relative to the assets folder, the form load_scene_file takes.
        out.persistent = "scenes/" + value.get<std::string>();
    }
    // Scene 0 is where the game starts: a list without it cannot run.
    if (root["scenes"].empty()) {
        error.pointer = "/scenes";
        error.reason = "the list has no scenes";
        return std::nullopt;
    }
    for (std::size_t i = 0; i < root["scenes"].size(); ++i) {
        const json& s = root["scenes"][i];
        error.pointer = "/scenes/" + std::to_string(i);
        if (!s.is_object() || !s.contains("name") || !s["name"].is_string() ||
            !s.contains("file") || !s["file"].is_string()) {
            error.reason = "expected {\"name\": text, \"file\": text}";
            return std::nullopt;
        }
        if (!inside_folder(s["file"].get<std::string>())) {
            error.pointer += "/file";
            error.reason = kInsideScenes;
            return std::nullopt;
        }
        // The index is the position in the list, so reordering the file renumbers the scenes.
        out.scenes.push_back({static_cast<int>(i), s["name"].get<std::string>(),
                              "scenes/" + s["file"].get<std::string>()});
    }
    return out;
}

}  // namespace sw
