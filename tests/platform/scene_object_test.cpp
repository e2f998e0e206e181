#include "platform/core/scene_object.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/log.hpp"
#include "platform/core/world.hpp"

namespace {

using Trace = std::vector<std::string>;

struct Marker : sw::Behaviour {
    SW_COMPONENT(Marker)
  public:
    // Where new markers write: a component added to a live object is awake
    // before the caller can set anything on it.
    static Trace* sink;
    Trace* trace = sink;
    void awake() override { note("awake"); }
    void on_enable() override { note("on_enable"); }
    void start() override { note("start"); }
    void update() override { note("update"); }
    void on_disable() override { note("on_disable"); }
    void note(const char* step) {
        if (trace) trace->push_back(object().name() + "." + step);
    }
};

// A second type, derived, to check lookups by type and by name.
Trace* Marker::sink = nullptr;

struct DerivedMarker : Marker {
    SW_COMPONENT(DerivedMarker)
};

struct Plain : sw::Component {
    SW_COMPONENT(Plain)
};

class SceneObjectTest : public ::testing::Test {
  protected:
    void SetUp() override {
        sw::log::set_quiet(true);
        Marker::sink = &trace;
    }
    void TearDown() override { sw::log::set_quiet(false); }

    Marker& marker(sw::SceneObject& o) { return *o.add_component<Marker>(); }
    Trace take() {
        Trace t = std::move(trace);
        trace.clear();
        return t;
    }

    Trace trace;  // outlives the world, whose teardown still reports steps
    sw::World world;
};

// Root
//   Body
//     Arm
//       Bucket
//   Cab
TEST_F(SceneObjectTest, FindChildAndPath) {
    auto& root = world.create_object("Root");
    auto& body = world.create_object("Body", &root);
    auto& arm = world.create_object("Arm", &body);
    auto& bucket = world.create_object("Bucket", &arm);
    auto& cab = world.create_object("Cab", &root);

    EXPECT_EQ(root.find_child("Body"), &body);
    EXPECT_EQ(root.find_child("Arm"), nullptr);   // direct children only
    EXPECT_EQ(root.find_child("body"), nullptr);  // exact name

    struct Case {
        const sw::SceneObject* from;
        const char* path;
        const sw::SceneObject* want;
    };
    const Case cases[] = {
        {&root, "Body/Arm", &arm},
        {&root, "Body/Arm/Bucket", &bucket},
        {&root, "", &root},
        {&root, ".", &root},
        {&root, "./Cab", &cab},
        {&arm, "..", &body},
        {&arm, "../..", &root},
        {&arm, "../../Cab", &cab},
        {&bucket, "../../Arm/./Bucket", &bucket},
        {&root, "..", nullptr},  // above a root is nothing
        {&root, "Body/Missing", nullptr},
        {&root, "Arm", nullptr},
        {&root, "Body/Arm/Bucket/Deeper", nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.from->find_path(c.path), c.want) << c.from->name() << " " << c.path;

    EXPECT_EQ(bucket.path(), "/Root/Body/Arm/Bucket");
    EXPECT_EQ(root.path(), "/Root");
    EXPECT_EQ(world.find_path("/Root/Body/Arm"), &arm);
    EXPECT_EQ(world.find_path("/Root"), &root);
    EXPECT_EQ(world.find_path("Root/Body"), nullptr);  // scene paths start at the root
    EXPECT_EQ(world.find_path("/Nope"), nullptr);
}

TEST_F(SceneObjectTest, WorldFindPathLooksAtEveryRootOfThatName) {
    auto& first = world.create_object("UI");
    auto& second = world.create_object("UI");
    auto& pause = world.create_object("Pause", &second);
    (void)first;
    EXPECT_EQ(world.find_path("/UI/Pause"), &pause);
}

TEST_F(SceneObjectTest, SetActivePropagatesToChildren) {
    auto& root = world.create_object("Root");
    auto& child = world.create_object("Child", &root);
    auto& leaf = world.create_object("Leaf", &child);
    auto& off = world.create_object("Off", &root);
    off.set_active(false);
    for (auto* o : {&root, &child, &leaf, &off}) marker(*o);
    world.run_frame(1.0 / 60.0);
    take();

    root.set_active(false);
    EXPECT_EQ(take(), (Trace{"Root.on_disable", "Child.on_disable", "Leaf.on_disable"}));
    EXPECT_FALSE(leaf.active_in_hierarchy());
    EXPECT_TRUE(leaf.active_self());
    EXPECT_FALSE(root.active_self());

    // Nothing runs under an inactive root.
    world.run_frame(1.0 / 60.0);
    EXPECT_TRUE(take().empty());

    // A child switched off while its parent is off changes nothing now, and
    // stays off when the parent comes back.
    child.set_active(false);
    EXPECT_TRUE(take().empty());
    root.set_active(true);
    EXPECT_EQ(take(), (Trace{"Root.on_enable"}));
    EXPECT_FALSE(child.active_in_hierarchy());
    EXPECT_FALSE(leaf.active_in_hierarchy());
    EXPECT_FALSE(off.active_in_hierarchy());

    child.set_active(true);
    EXPECT_EQ(take(), (Trace{"Child.on_enable", "Leaf.on_enable"}));
    EXPECT_TRUE(leaf.active_in_hierarchy());

    // Setting the flag it already has is not a change.
    child.set_active(true);
    EXPECT_TRUE(take().empty());
}

TEST_F(SceneObjectTest, SetParentKeepsWorldPose) {
    auto& base = world.create_object("Base");
    base.transform().set_position({10.0f, 0.0f, 0.0f});
    auto& kept = world.create_object("Kept");
    kept.transform().set_position({1.0f, 2.0f, 3.0f});
    auto& moved = world.create_object("Moved");
    moved.transform().set_position({1.0f, 2.0f, 3.0f});

    kept.set_parent(&base, true);
    moved.set_parent(&base, false);

    EXPECT_EQ(kept.parent(), &base);
    EXPECT_EQ(base.find_child("Kept"), &kept);
    EXPECT_EQ(kept.path(), "/Base/Kept");
    EXPECT_NEAR(kept.transform().position().x, 1.0f, 1e-5f);
    EXPECT_NEAR(kept.transform().local_position().x, -9.0f, 1e-5f);
    EXPECT_NEAR(moved.transform().position().x, 11.0f, 1e-5f);
    EXPECT_NEAR(moved.transform().local_position().x, 1.0f, 1e-5f);

    // Back to a root: the world keeps it, under the scene's roots.
    kept.set_parent(nullptr, true);
    EXPECT_EQ(kept.parent(), nullptr);
    EXPECT_EQ(base.find_child("Kept"), nullptr);
    EXPECT_EQ(world.find_path("/Kept"), &kept);
    EXPECT_NEAR(kept.transform().position().x, 1.0f, 1e-5f);

    // A parent below itself would make a loop: refused, nothing moves.
    auto& below = world.create_object("Below", &base);
    base.set_parent(&below, true);
    EXPECT_EQ(base.parent(), nullptr);
    EXPECT_EQ(below.parent(), &base);
}

TEST_F(SceneObjectTest, SetParentUnderInactiveParentDisables) {
    auto& hidden = world.create_object("Hidden");
    hidden.set_active(false);
    auto& item = world.create_object("Item");
    marker(item);
    world.run_frame(1.0 / 60.0);
    take();

    item.set_parent(&hidden, true);
    EXPECT_EQ(take(), (Trace{"Item.on_disable"}));
    EXPECT_FALSE(item.active_in_hierarchy());
    item.set_parent(nullptr, true);
    EXPECT_EQ(take(), (Trace{"Item.on_enable"}));
}

// A disable step that hides a later sibling while their parent goes inactive
// must not leave that sibling's behaviours running.
struct HidesSibling : sw::Behaviour {
    SW_COMPONENT(HidesSibling)
  public:
    sw::SceneObject* sibling = nullptr;
    void on_disable() override { sibling->set_active(false); }
};

TEST_F(SceneObjectTest, ChildHiddenWhileItsParentGoesInactiveIsDisabled) {
    auto& parent = world.create_object("Parent");
    auto& first = world.create_object("First", &parent);
    auto& second = world.create_object("Second", &parent);
    first.add_component<HidesSibling>()->sibling = &second;
    marker(second);
    world.run_frame(1.0 / 60.0);
    take();

    parent.set_active(false);
    EXPECT_EQ(take(), (Trace{"Second.on_disable"}));
    world.run_frame(1.0 / 60.0);
    EXPECT_EQ(take(), Trace{});  // no update
}

TEST_F(SceneObjectTest, Tags) {
    auto& o = world.create_object("Truck");
    EXPECT_EQ(o.tag(), "Untagged");
    o.set_tag("Player");
    EXPECT_TRUE(o.compare_tag("Player"));
    EXPECT_FALSE(o.compare_tag("player"));
    EXPECT_FALSE(o.compare_tag("Untagged"));
}

TEST_F(SceneObjectTest, GetComponent) {
    auto& root = world.create_object("Root");
    auto& child = world.create_object("Child", &root);
    auto* plain = root.add_component<Plain>();
    auto* derived = child.add_component<DerivedMarker>();

    EXPECT_EQ(root.get_component<Plain>(), plain);
    EXPECT_EQ(root.get_component<Marker>(), nullptr);
    EXPECT_EQ(child.get_component<Marker>(), derived);  // a derived type counts
    EXPECT_EQ(child.get_component<DerivedMarker>(), derived);
    EXPECT_EQ(child.get_component("DerivedMarker"), derived);
    EXPECT_EQ(child.get_component("Marker"), nullptr);  // by name: exact type only
    EXPECT_EQ(root.get_component("Plain"), plain);
    EXPECT_EQ(root.get_component_in_children<Marker>(), derived);
    EXPECT_EQ(child.get_component_in_children<Plain>(), nullptr);
    EXPECT_EQ(world.find<DerivedMarker>(), derived);
    EXPECT_EQ(world.find_component("Plain"), plain);
    EXPECT_EQ(&derived->object(), &child);
    EXPECT_EQ(&derived->transform(), &child.transform());
}

TEST_F(SceneObjectTest, FindLiveComponentSkipsHiddenObjectsAndDisabledBehaviours) {
    auto& hidden = world.create_object("Hidden");
    hidden.set_active(false);
    hidden.add_component<Marker>();
    hidden.add_component<Plain>();
    auto& off = world.create_object("Off");
    off.add_component<Marker>()->set_enabled(false);
    auto& live = world.create_object("Live");
    auto* marker = live.add_component<Marker>();
    auto* plain = live.add_component<Plain>();
    world.run_frame(1.0 / 60.0);

    EXPECT_EQ(world.find_component("Marker", true), marker);
    EXPECT_EQ(world.find_component("Plain", true), plain);
    live.set_active(false);
    EXPECT_EQ(world.find_component("Marker", true), nullptr);
    EXPECT_NE(world.find_component("Marker"), nullptr);  // any, live or not
}

TEST_F(SceneObjectTest, ComponentAddedToLiveObjectStartsLiving) {
    auto& o = world.create_object("Late");
    world.run_frame(1.0 / 60.0);

    marker(o);
    EXPECT_EQ(take(), (Trace{"Late.awake", "Late.on_enable"}));
    world.run_frame(1.0 / 60.0);
    EXPECT_EQ(take(), (Trace{"Late.start", "Late.update"}));

    // On an inactive object it waits for the object.
    auto& off = world.create_object("Off");
    off.set_active(false);
    world.run_frame(1.0 / 60.0);
    take();
    marker(off);
    world.run_frame(1.0 / 60.0);
    EXPECT_EQ(take(), (Trace{"Late.update"}));
}

TEST_F(SceneObjectTest, BehaviourOutsideAnyObjectIsHarmless) {
    // The loader may make a component and drop it before attaching it.
    auto loose = std::make_unique<Marker>();
    loose->set_enabled(false);
    loose.reset();

    // Objects not in a world: built, changed and dropped with no steps run.
    auto detached = std::make_unique<sw::SceneObject>("Detached");
    marker(*detached);
    detached->create_child("Child");
    detached->set_active(false);
    detached->set_active(true);
    detached.reset();
    EXPECT_TRUE(take().empty());
}

TEST_F(SceneObjectTest, RefKnowsWhenItsTargetIsGone) {
    auto& a = world.create_object("A");
    auto& b = world.create_object("B");
    sw::Ref<sw::SceneObject> field;
    field.set_field_name("target");
    EXPECT_FALSE(field);
    EXPECT_EQ(field.get(), nullptr);

    // Assigning changes the target, not the field: the log still names it.
    field = &a;
    EXPECT_EQ(field.get(), &a);
    EXPECT_EQ(&*field, &a);
    EXPECT_STREQ(field.field_name(), "target");
    sw::Ref<sw::SceneObject> other(&b);
    field = other;
    EXPECT_EQ(field.get(), &b);
    EXPECT_STREQ(field.field_name(), "target");
    EXPECT_TRUE(field == other);
    EXPECT_TRUE(field == &b);

    // A moved-from reference is empty, not a crash.
    sw::Ref<sw::SceneObject> taken(std::move(other));
    EXPECT_EQ(taken.get(), &b);
    EXPECT_FALSE(other.alive());  // NOLINT: use after move on purpose
    EXPECT_THROW(other->name(), sw::MissingReference);
    sw::Ref<sw::SceneObject> moved_into;
    moved_into = std::move(taken);
    EXPECT_FALSE(taken);  // NOLINT: use after move on purpose
    EXPECT_EQ(moved_into.get(), &b);

    world.destroy(b);
    world.run_frame(1.0 / 60.0);
    EXPECT_FALSE(field.alive());
    EXPECT_EQ(field.get(), nullptr);
    try {
        field->name();
        ADD_FAILURE() << "no throw";
    } catch (const sw::MissingReference& e) {
        EXPECT_STREQ(e.what(), "reference 'target' points to a destroyed object");
    }
    field = nullptr;
    EXPECT_THROW(*field, sw::MissingReference);
    EXPECT_STREQ(field.field_name(), "target");
}

TEST_F(SceneObjectTest, AddRootBuiltOffWorld) {
    auto built = std::make_unique<sw::SceneObject>("Crane");
    auto& hook = built->create_child("Hook");
    marker(hook);
    auto& crane = world.add_root(std::move(built));
    EXPECT_EQ(hook.world(), &world);
    EXPECT_FALSE(hook.created());
    world.flush_creation();
    EXPECT_TRUE(hook.created());
    EXPECT_EQ(take(), (Trace{"Hook.awake", "Hook.on_enable"}));
    EXPECT_EQ(world.find_path("/Crane/Hook"), &hook);
    EXPECT_EQ(crane.child_count(), 1u);
}

}  // namespace

namespace {

// A child that leaves its parent while the parent's tree wakes must not make
// its next sibling miss its creation steps.
struct Leaver : sw::Behaviour {
    SW_COMPONENT(Leaver)
  public:
    static inline int awoken = 0;
    void awake() override {
        ++awoken;
        if (object().name() == "Leaving") object().world()->keep_across_scenes(object());
    }
};

TEST(SceneObjectTree, ChildLeavingDuringAwakeDoesNotSkipItsSibling) {
    sw::World w;
    auto& root = w.create_object("Root");
    w.create_object("Leaving", &root).add_component<Leaver>();
    w.create_object("Next", &root).add_component<Leaver>();
    Leaver::awoken = 0;
    w.run_frame(1.0 / 60.0);
    EXPECT_EQ(Leaver::awoken, 2);
    EXPECT_NE(w.find_path("/Leaving"), nullptr);
    EXPECT_NE(w.find_path("/Root/Next"), nullptr);
}

}  // namespace
