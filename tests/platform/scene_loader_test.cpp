/*
 * Feeds JSON scenes to the loader from fixture files, inline text and temporary folders, then
 * checks either the objects built or the file, pointer and reason of the error. Two probe
 * components supply the fields and operations that the JSON names; source() registers them and has
 * to run before a load that uses them. Successful loads are searched by path and their action
 * lists invoked to see that references reached the right objects. Malformed scenes sit in one
 * table run through a single parameterised test. The last tests step background jobs to the end
 * and check what a world logs when a load fails.
 */
#include "platform/data/scene_loader.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/core/log.hpp"
#include "platform/core/world.hpp"
#include "platform/data/registry.hpp"

namespace {

// The JSON cases name this type and set its fields, which cover plain values, references, lists
// and an action list.
struct LoaderProbe : sw::Behaviour {
    SW_COMPONENT(LoaderProbe)
  public:
    bool flag = false;
    int count = 0;
    float speed = 0;
    std::string label;
    glm::vec3 offset{0};
    sw::Color tint;
    // Takes the path of an object. A path with a component part, such as "/A#LoaderProbe", is
    // refused here.
    sw::Ref<sw::SceneObject> target;
    // Takes a component, written as an object path, '#' and the type name. The named component
    // must exist on that object.
    sw::Ref<LoaderProbe> other;
    std::vector<sw::Ref<sw::SceneObject>> items;
    std::vector<int> numbers;
    sw::ActionList onDone;
    // Left out of describe(), so JSON cannot set them. They change only through the operations,
    // which is how a test sees that an action list ran.
    int added = 0, hits = 0;

    void Add(int n) { added += n; }
    void Hit() { ++hits; }
    // Does nothing with its argument; it gives the table an operation that takes text, so that a
    // number can be rejected.
    void Name(std::string) {}
    // The strings are the keys and call names that JSON must use. The argument an operation
    // expects follows from its method: Add takes an integer, Hit takes none.
    static void describe(sw::TypeBuilder<LoaderProbe>& t) {
        t.field("flag", &LoaderProbe::flag)
            .field("count", &LoaderProbe::count)
            .field("speed", &LoaderProbe::speed)
            .field("label", &LoaderProbe::label)
            .field("offset", &LoaderProbe::offset)
            .field("tint", &LoaderProbe::tint)
            .field("target", &LoaderProbe::target)
            .field("other", &LoaderProbe::other)
            .field("items", &LoaderProbe::items)
            .field("numbers", &LoaderProbe::numbers)
            .field("onDone", &LoaderProbe::onDone)
            .op("Add", &LoaderProbe::Add)
            .op("Hit", &LoaderProbe::Hit)
            .op("Name", &LoaderProbe::Name);
    }
};

// A second type, so a reference of the wrong type can be named.
struct OtherProbe : sw::Behaviour {
    SW_COMPONENT(OtherProbe)
  public:
    static void describe(sw::TypeBuilder<OtherProbe>&) {}
};

sw::SceneSource source() {
    // A static local is initialised once per process, so the types are added a single time however
    // many tests call this.
    static bool once = [] {
        sw::types().add<LoaderProbe>();
        sw::types().add<OtherProbe>();
        return true;
    }();
    (void)once;
    // The root folder is named "loader", which is why expected error files start with "loader/".
    // No world is given, so the objects are built on their own.
    return {std::string(SW_TEST_FIXTURES) + "/loader", nullptr};
}

// Looks up a path such as "/UI/Panel": "UI" is matched against the roots and "Panel" is searched
// below it. The result belongs to the load result and is valid only as long as that lives.
sw::SceneObject* find(const sw::SceneLoadResult& r, std::string_view path) {
    // Drops the leading '/', so the path must not be empty.
    path.remove_prefix(1);
    auto slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    // The first root with the right name decides. If the rest of the path is not found below it,
    // later roots of the same name are not tried.
    for (auto& root : r.roots)
        if (root->name() == first)
            return slash == std::string_view::npos ? root.get()
                                                   : root->find_path(path.substr(slash + 1));
    return nullptr;
}

TEST(SceneLoader, BuildsEveryKindOfValue) {
    auto r = sw::load_scene_file("scenes/good.json", source());
    // Stops here on failure, because a failed load has no roots to search.
    ASSERT_FALSE(r.error) << r.error->message();
    sw::SceneObject* c = find(r, "/Controller");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->tag(), "GameController");
    EXPECT_NEAR(c->transform().local_position().z, 3.0f, 1e-6);
    EXPECT_NEAR(c->transform().local_euler_angles().y, 270.0f, 1e-3);
    auto* p = c->get_component<LoaderProbe>();
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->flag);
    EXPECT_EQ(p->count, 7);
    EXPECT_FLOAT_EQ(p->speed, 2.5f);
    EXPECT_EQ(p->label, "hello");
    EXPECT_EQ(p->offset, glm::vec3(1, 0, -1));
    // A channel of 128 becomes 128/255, about 0.502, not 128/256 = 0.5.
    EXPECT_FLOAT_EQ(p->tint.g, 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(p->tint.a, 128.0f / 255.0f);
    sw::SceneObject* panel = find(r, "/UI/Panel");
    // Compares addresses, so the reference must point at the very object in the tree, not an equal
    // copy.
    EXPECT_EQ(p->target.get(), panel);
    EXPECT_EQ(p->other.get(), panel->get_component<LoaderProbe>());
    ASSERT_EQ(p->items.size(), 3u);
    EXPECT_EQ(p->items[0].get(), find(r, "/UI"));
    // An empty reference keeps its place in the list, which is why the size is still 3.
    EXPECT_FALSE(p->items[2]);
    EXPECT_EQ(p->numbers, (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(panel->active_self());
    EXPECT_FALSE(panel->get_component<LoaderProbe>()->enabled());

    // Panel is inactive and its probe disabled, as just checked, yet the calls still reach it.
    p->onDone.invoke();
    EXPECT_EQ(panel->get_component<LoaderProbe>()->added, 5);
    EXPECT_EQ(panel->get_component<LoaderProbe>()->hits, 1);
}

TEST(SceneLoader, PrefabsWithOverrides) {
    auto r = sw::load_scene_file("scenes/good.json", source());
    ASSERT_FALSE(r.error) << r.error->message();
    sw::SceneObject* crate = find(r, "/Crate2");
    ASSERT_NE(crate, nullptr);
    EXPECT_EQ(crate->tag(), "Cargo");
    EXPECT_EQ(crate->transform().local_position(), glm::vec3(5, 0, 0));
    ASSERT_EQ(crate->child_count(), 3u);  // Lid, Band, and the instance's Extra
    EXPECT_EQ(crate->child(2)->name(), "Extra");
    sw::SceneObject* lid = crate->find_child("Lid");
    EXPECT_EQ(lid->tag(), "Top");
    EXPECT_EQ(lid->get_component<LoaderProbe>()->count, 9);  // merged, not added
    EXPECT_EQ(lid->components().size(), 1u);
    // A relative reference inside the prefab points into the same instance.
    EXPECT_EQ(crate->get_component<LoaderProbe>()->target.get(), lid);

    // A prefab built from another prefab, with its own override.
    sw::SceneObject* pallet = find(r, "/Pallet");
    ASSERT_NE(pallet, nullptr);
    EXPECT_FALSE(pallet->find_child("Lid")->active_self());
    // The relative reference follows the outer instance: it finds the lid below Pallet, not one in
    // some other copy of the prefab.
    EXPECT_EQ(pallet->get_component<LoaderProbe>()->target.get(), pallet->find_child("Lid"));
}

// SetActive is not registered by the probe; it is an operation of the object itself. A also stands
// before B and C in the text, so paths must resolve to objects that come later.
TEST(SceneLoader, ActionListsCanShowAndHideObjects) {
    auto r = sw::load_scene_text(
        R"({"objects": [{"name": "A", "components": [{"type": "LoaderProbe", "onDone": [
              {"target": "/B", "call": "SetActive", "args": [false]},
              {"target": "/C", "call": "SetActive", "args": [true]}]}]},
            {"name": "B"}, {"name": "C", "active": false}]})",
        "scenes/inline.json", source());
    ASSERT_FALSE(r.error) << r.error->message();
    // B starts active and C inactive, so each call has to flip a state for the checks to pass.
    r.roots[0]->get_component<LoaderProbe>()->onDone.invoke();
    EXPECT_FALSE(r.roots[1]->active_self());
    EXPECT_TRUE(r.roots[2]->active_self());
}

TEST(SceneLoader, UnsetReferencesAreNamedInTheirError) {
    auto r = sw::load_scene_text(
        R"({"objects": [{"name": "A", "components": [{"type": "LoaderProbe"}]}]})",
        "scenes/inline.json", source());
    // Leaving a reference out is not a load error. It shows up only on use, when the arrow
    // operator throws with the field's name.
    ASSERT_FALSE(r.error);
    auto* p = r.roots[0]->get_component<LoaderProbe>();
    try {
        (void)p->target->name();
        FAIL() << "expected MissingReference";
    } catch (const sw::MissingReference& e) {
        EXPECT_STREQ(e.what(), "reference 'target' is not set");
    }
}

struct BadCase {
    const char* name;
    const char* text;
    // The path from the top of the document, compared in full. Empty means the document as a
    // whole, which is also what syntax errors give.
    const char* pointer;
    const char* reason;  // a part of the reason
};

// GoogleTest finds this by argument lookup when it prints a parameter. Without it, a failure would
// show the raw bytes of the struct.
void PrintTo(const BadCase& c, std::ostream* os) {
    *os << c.name;
}

class SceneLoaderRejects : public testing::TestWithParam<BadCase> {};

TEST_P(SceneLoaderRejects, WithFilePointerAndReason) {
    const BadCase& c = GetParam();
    auto r = sw::load_scene_text(c.text, "scenes/bad.json", source());
    ASSERT_TRUE(r.error) << c.name;
    EXPECT_TRUE(r.roots.empty());
    // The text is passed in directly; the name given with it is used for the error and no such
    // file is read.
    EXPECT_EQ(r.error->file, "loader/scenes/bad.json");
    EXPECT_EQ(r.error->pointer, c.pointer) << r.error->message();
    // Only a part of the reason is matched, so the wording around it may change without breaking
    // the table.
    EXPECT_NE(r.error->reason.find(c.reason), std::string::npos) << r.error->message();
}

// Joins adjacent literals, so the argument must itself be a string literal. The commas inside a
// raw string do not split it into several arguments. The component always lands at
// /objects/0/components/0 on an object named A, so "/A" in a case refers to its own object.
#define OBJ(components) R"({"objects": [{"name": "A", "components": [)" components R"(]}]})"

const BadCase kBad[] = {
    {"not json", R"({"objects": [)", "", "not valid JSON at line 1"},
    {"json on line 3", "{\n\"objects\": [\n  {\"name\": }]}", "", "line 3, column 12"},
    {"not an object", "[1, 2]", "", "must be a JSON object"},
    {"no objects", "{}", "", "missing 'objects'"},
    {"unknown top key", R"({"objects": [], "extra": 1})", "/extra", "unknown key 'extra'"},
    {"entry not object", R"({"objects": [3]})", "/objects/0", "expected an object entry"},
    {"unknown entry key", R"({"objects": [{"nmae": "A"}]})", "/objects/0/nmae",
     "unknown key 'nmae'"},
    {"name with slash", R"({"objects": [{"name": "A/B"}]})", "/objects/0/name", "without '/'"},
    {"bad active", R"({"objects": [{"active": 1}]})", "/objects/0/active", "expected a boolean"},
    {"short vector", R"({"objects": [{"transform": {"position": [1, 2]}}]})",
     "/objects/0/transform/position", "expected [x, y, z]"},
    {"unknown transform key", R"({"objects": [{"transform": {"rot": [0,0,0]}}]})",
     "/objects/0/transform/rot", "unknown key 'rot'"},
    {"unknown type", OBJ(R"({"type": "Nope"})"), "/objects/0/components/0/type",
     "unknown type 'Nope'"},
    {"no type", OBJ(R"({"count": 1})"), "/objects/0/components/0", "needs a 'type'"},
    {"unknown field", OBJ(R"({"type": "LoaderProbe", "cuont": 1})"),
     "/objects/0/components/0/cuont", "has no field 'cuont'"},
    {"int as text", OBJ(R"({"type": "LoaderProbe", "count": "7"})"),
     "/objects/0/components/0/count", "expected an integer, got text"},
    {"int with fraction", OBJ(R"({"type": "LoaderProbe", "count": 1.5})"),
     "/objects/0/components/0/count", "expected an integer"},
    {"int too big", OBJ(R"({"type": "LoaderProbe", "count": 3000000000})"),
     "/objects/0/components/0/count", "out of range"},
    {"number past double", OBJ(R"({"type": "LoaderProbe", "speed": 1e999})"), "", "not valid JSON"},
    {"number past float", OBJ(R"({"type": "LoaderProbe", "speed": 1e39})"),
     "/objects/0/components/0/speed", "number out of range"},
    {"bool as int", OBJ(R"({"type": "LoaderProbe", "flag": 1})"), "/objects/0/components/0/flag",
     "expected a boolean"},
    {"bad colour", OBJ(R"({"type": "LoaderProbe", "tint": "#12345"})"),
     "/objects/0/components/0/tint", "expected a colour"},
    {"colour out of range", OBJ(R"({"type": "LoaderProbe", "tint": [2, 0, 0]})"),
     "/objects/0/components/0/tint/0", "from 0 to 1"},
    {"dangling path", OBJ(R"({"type": "LoaderProbe", "target": "/Nowhere"})"),
     "/objects/0/components/0/target", "no object at '/Nowhere'"},
    {"component path for object", OBJ(R"({"type": "LoaderProbe", "target": "/A#LoaderProbe"})"),
     "/objects/0/components/0/target", "got a component path"},
    {"missing component", OBJ(R"({"type": "LoaderProbe", "other": "/A#OtherProbe"})"),
     "/objects/0/components/0/other", "has no OtherProbe"},
    {"wrong list element", OBJ(R"({"type": "LoaderProbe", "numbers": [1, "two"]})"),
     "/objects/0/components/0/numbers/1", "expected an integer"},
    {"unknown operation",
     OBJ(R"({"type": "LoaderProbe", "onDone": [{"target": "/A", "call": "Nope"}]})"),
     "/objects/0/components/0/onDone/0/call", "no component of '/A' has an operation 'Nope'"},
    {"unknown operation of type",
     OBJ(R"({"type": "LoaderProbe", "onDone": [{"target": "/A#LoaderProbe", "call": "Nope"}]})"),
     "/objects/0/components/0/onDone/0/call", "type 'LoaderProbe' has no operation 'Nope'"},
    {"missing argument",
     OBJ(R"({"type": "LoaderProbe", "onDone": [{"target": "/A", "call": "Add"}]})"),
     "/objects/0/components/0/onDone/0/args", "takes an integer"},
    {"extra argument",
     OBJ(R"({"type": "LoaderProbe", "onDone": [{"target": "/A", "call": "Hit", "args": [1]}]})"),
     "/objects/0/components/0/onDone/0/args", "takes no argument"},
    {"wrong argument",
     OBJ(R"({"type": "LoaderProbe", "onDone": [{"target": "/A", "call": "Name", "args": [1]}]})"),
     "/objects/0/components/0/onDone/0/args/0", "expected text"},
    {"object operation needs its argument",
     OBJ(R"({"type": "LoaderProbe", "onDone": [{"target": "/A", "call": "SetActive"}]})"),
     "/objects/0/components/0/onDone/0/args", "takes a boolean"},
    {"action target missing",
     OBJ(R"({"type": "LoaderProbe", "onDone": [{"target": "/B", "call": "Hit"}]})"),
     "/objects/0/components/0/onDone/0/target", "no object at '/B'"},
    {"unknown prefab", R"({"objects": [{"prefab": "nope.json"}]})", "/objects/0/prefab",
     "cannot read 'prefabs/nope.json'"},
    {"prefab outside prefabs", R"({"objects": [{"prefab": "../scenes/good.json"}]})",
     "/objects/0/prefab", "inside prefabs/"},
    {"override of no child",
     R"({"objects": [{"prefab": "crate.json", "overrides": {"Nope": {}}}]})",
     "/objects/0/overrides/Nope", "has no child 'Nope'"},
    {"enabled on behaviour only", OBJ(R"({"type": "LoaderProbe", "enabled": "no"})"),
     "/objects/0/components/0/enabled", "expected a boolean"},
};

// Turns each case name into a test name, "int too big" becoming "int_too_big". Test names must be
// unique, so two cases may not differ in punctuation alone.
INSTANTIATE_TEST_SUITE_P(Table, SceneLoaderRejects, testing::ValuesIn(kBad), [](const auto& info) {
    std::string n = info.param.name;
    // The cast matters because isalnum is undefined for negative char values.
    for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
});

TEST(SceneLoader, ErrorInPrefabNamesThePrefabFile) {
    // A prefab that contains itself: the error points into that prefab.
    auto r =
        sw::load_scene_text(R"({"objects": [{"prefab": "loop.json"}]})", "scenes/x.json", source());
    ASSERT_TRUE(r.error);
    EXPECT_EQ(r.error->file, "loader/prefabs/loop.json");
    // Searching backwards from position 0 can match only at the start, so this is a test for a
    // prefix. The pointer is counted from the prefab's root, not from the scene entry that placed
    // it.
    EXPECT_EQ(r.error->message().rfind("loader/prefabs/loop.json: /prefab: ", 0), 0u)
        << r.error->message();
    // The loop is ended by the nesting limit, so that is the reason reported.
    EXPECT_NE(r.error->reason.find("nested deeper"), std::string::npos);
}

TEST(SceneLoader, DeepNestingIsRejectedNotOverflowed) {
    std::string text = R"({"objects": [)";
    for (int i = 0; i < 200; ++i) text += R"({"children": [)";
    // Every opened level is closed again, so the text is valid JSON and only its depth can be the
    // cause of the error.
    for (int i = 0; i < 200; ++i) text += "]}";
    text += "]}";
    auto r = sw::load_scene_text(text, "scenes/deep.json", source());
    ASSERT_TRUE(r.error);
    EXPECT_NE(r.error->reason.find("nested deeper"), std::string::npos);
}

TEST(SceneLoader, BackgroundJobReportsRisingProgress) {
    std::string text = R"({"objects": [)";
    // The target "." is the object itself, which gives the job 3000 references to resolve as well
    // as objects to build.
    for (int i = 0; i < 3000; ++i)
        text += std::string(i ? "," : "") + R"({"name": "O)" + std::to_string(i) +
                R"(", "components": [{"type": "LoaderProbe", "count": 1, "target": "."}]})";
    text += "]}";
    // Called so that the probe types are registered; the job below reads from its own folder.
    auto src = source();
    // Written to disk so the job reads it as the world would.
    auto dir = std::filesystem::temp_directory_path() / "sw-loader-job";
    std::filesystem::create_directories(dir / "scenes");
    { std::ofstream(dir / "scenes" / "big.json") << text; }
    // The inner block above has closed the file, so the whole text is on disk before the job opens
    // it.
    auto job = sw::make_scene_job("scenes/big.json", {dir, nullptr});
    float last = 0;
    int steps = 0;
    // step() returns true when the job has ended, which does not say whether it succeeded;
    // failed() is asked afterwards.
    while (!job->step()) {
        // Progress may stand still between steps but must not drop.
        EXPECT_GE(job->progress(), last);
        last = job->progress();
        ++steps;
    }
    EXPECT_FALSE(job->failed());
    EXPECT_EQ(job->take_roots().size(), 3000u);
    EXPECT_EQ(job->progress(), 1.0f);
    std::filesystem::remove_all(dir);
}

TEST(SceneLoader, BackgroundJobWithAWorkBudgetTakesTheSameStepsEveryTime) {
    std::string text = R"({"objects": [)";
    for (int i = 0; i < 2000; ++i)
        text += std::string(i ? "," : "") + R"({"name": "O)" + std::to_string(i) + R"("})";
    text += "]}";
    auto dir = std::filesystem::temp_directory_path() / "sw-loader-budget";
    std::filesystem::create_directories(dir / "scenes");
    { std::ofstream(dir / "scenes" / "many.json") << text; }
    source();  // registers the types
    // Runs a fresh job over the same file with the given budget and returns the number of steps it
    // took.
    auto steps = [&](int budget) {
        auto job = sw::make_scene_job("scenes/many.json", {dir, nullptr, budget});
        // Starts at 1 because the loop counts only the steps that return false, and the last one
        // did work too.
        int n = 1;
        while (!job->step()) ++n;
        EXPECT_FALSE(job->failed());
        EXPECT_EQ(job->take_roots().size(), 2000u);
        return n;
    };
    const int small = steps(100);
    // The budget measures work, not time, so the count must not vary with the speed of the
    // machine.
    EXPECT_EQ(steps(100), small);
    EXPECT_GE(small, 20);  // 2000 objects, 100 a step
    // Leaves room for two steps beyond the twenty that the objects need.
    EXPECT_LE(small, 22);
    // With small from 20 to 22, the integer division gives 4, so a budget of 1000 must finish in
    // at most 3 steps.
    EXPECT_LT(steps(1000), small / 5);
    std::filesystem::remove_all(dir);
}

TEST(SceneLoader, WorldLogsWhyASceneFailedToLoad) {
    auto dir = std::filesystem::temp_directory_path() / "sw-loader-bad";
    std::filesystem::create_directories(dir / "scenes");
    { std::ofstream(dir / "scenes" / "bad.json") << R"({"objects": [{"nmae": "A"}]})"; }
    sw::World world;
    // Here the source does get a world, which must outlive it because only its address is held.
    sw::SceneSource src{dir, &world};
    // The world calls this to make the job when scene 0 is loaded. The source is captured by copy,
    // so the callback does not depend on the local variable.
    world.set_scene_list({{0, "Bad", "scenes/bad.json"}}, [src](const sw::SceneInfo& info) {
        return sw::make_scene_job(info.file, src);
    });
    // Taken just before the load, so that lines logged earlier cannot satisfy the checks.
    const std::size_t from = sw::log::line_count();
    EXPECT_FALSE(world.load_scene_now(0));
    const auto lines = sw::log::lines_since(from);
    ASSERT_FALSE(lines.empty());
    // The failure must be the last line logged. This matches the start of the pointer, and the
    // next check finds the misspelt key.
    EXPECT_NE(lines.back().find("scenes/bad.json: /objects/0"), std::string::npos) << lines.back();
    EXPECT_NE(lines.back().find("nmae"), std::string::npos) << lines.back();
    std::filesystem::remove_all(dir);
}

}  // namespace
