/*
 * Checks the physics layer by building small scenes, running fixed steps and looking at
 * transforms, trigger callbacks and ray hits. The fixture's box() and body() attach colliders and
 * rigidbodies to world objects, and run() moves the world on by whole steps. A collider without a
 * Rigidbody stands still, a dynamic body is moved by the simulation, and a kinematic one is moved
 * by the test through its transform. TriggerLog records callbacks in order, so tests can check
 * both their number and their sequence. Ray tests often query straight after a change, with no
 * step between, to show that queries see the current state.
 */
#include "platform/physics/physics.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/log.hpp"
#include "platform/core/world.hpp"
#include "platform/render/scene_render.hpp"
#include "platform/ui/screen.hpp"

namespace {

constexpr double kStep = 1.0 / 50.0;  // one physics step per frame

// Notes every trigger callback as "<event> <other>".
struct TriggerLog : sw::Behaviour {
    SW_COMPONENT(TriggerLog)
  public:
    std::vector<std::string> events;
    void on_trigger_enter(sw::SceneObject& o) override { events.push_back("enter " + o.name()); }
    void on_trigger_stay(sw::SceneObject& o) override { events.push_back("stay " + o.name()); }
    void on_trigger_exit(sw::SceneObject& o) override { events.push_back("exit " + o.name()); }
    int count(const std::string& e) const {
        int n = 0;
        // The comparison yields 0 or 1, so this adds one per match.
        for (auto& x : events) n += x == e;
        return n;
    }
};

class PhysicsTest : public ::testing::Test {
  protected:
    // Runs before each test, so registration is repeated within one process. It must come before
    // box() or body(), which use add_registered.
    void SetUp() override { sw::register_physics_types(sw::types()); }

    // Creates an object with one box collider and no Rigidbody, which makes it a fixed obstacle or
    // zone until body() is called on it. The size is the full extent, so size 2 at the origin
    // spans -1 to 1.
    sw::SceneObject& box(const std::string& name, glm::vec3 pos, glm::vec3 size,
                         bool trigger = false) {
        auto& o = w.create_object(name);
        o.transform().set_position(pos);
        auto* c = sw::add_registered<sw::BoxCollider>(o);
        c->size = size;
        c->is_trigger = trigger;
        return o;
    }
    sw::Rigidbody* body(sw::SceneObject& o, bool kinematic) {
        auto* rb = sw::add_registered<sw::Rigidbody>(o);
        rb->is_kinematic = kinematic;
        return rb;
    }
    void run(int steps) {
        for (int i = 0; i < steps; ++i) w.run_frame(kStep);
    }

    sw::World w;
};

TEST_F(PhysicsTest, DynamicBoxFallsAndRestsOnStaticGround) {
    box("Ground", {0, -0.5f, 0}, {20, 1, 20});
    auto& crate = box("Crate", {0, 3, 0}, {1, 1, 1});
    body(crate, false);
    run(10);
    EXPECT_LT(crate.transform().position().y, 3.0f);  // falling
    run(190);
    // The ground is 1 thick and centred at -0.5, so its top is at 0 and a unit crate rests with
    // its centre at 0.5. The 200 steps make 4 s, long enough to fall and settle.
    EXPECT_NEAR(crate.transform().position().y, 0.5f, 0.02f);
    EXPECT_NEAR(crate.transform().position().x, 0.0f, 1e-3f);
    EXPECT_EQ(sw::physics_world(w).body_count(), 2u);
}

TEST_F(PhysicsTest, BadSizesAndMassAreLoggedNotFatal) {
    box("Ground", {0, -0.5f, 0}, {20, 1, 20});
    auto& crate = box("Crate", {0, 2, 0}, {0, -1, 1});  // flat and inside out
    body(crate, false)->mass = -3.0f;
    auto& ball = w.create_object("Ball");
    ball.transform().set_position({3, 2, 0});
    sw::add_registered<sw::SphereCollider>(ball)->radius = std::nanf("");
    body(ball, false);
    // Quiet mode still records lines in the buffer, which is what gets checked.
    sw::log::set_quiet(true);
    std::size_t before = sw::log::line_count();
    run(100);
    sw::log::set_quiet(false);
    auto lines = sw::log::lines_since(before);
    // Just the negative mass is reported. The flat, inside-out box and the NaN radius add no line,
    // but must not lead to positions that are not finite.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("/Crate Rigidbody: mass"), std::string::npos) << lines[0];
    EXPECT_TRUE(std::isfinite(crate.transform().position().y));
    EXPECT_TRUE(std::isfinite(ball.transform().position().y));
    EXPECT_GT(crate.transform().position().y, -0.1f);  // still on the ground
}

TEST_F(PhysicsTest, MovingADynamicBodysTransformTeleportsIt) {
    box("Ground", {0, -0.5f, 0}, {20, 1, 20});
    auto& crate = box("Crate", {0, 0.5f, 0}, {1, 1, 1});
    body(crate, false);
    run(5);
    crate.transform().set_position({4, 6, 0});
    run(1);
    EXPECT_NEAR(crate.transform().position().x, 4.0f, 1e-4f);
    // One step of falling from rest is about 9.81 * 0.02 * 0.02 = 0.004, so the crate must still
    // be very near 6. A much lower value would mean the new position was not taken over.
    EXPECT_GT(crate.transform().position().y, 5.9f);
    run(200);
    EXPECT_NEAR(crate.transform().position().y, 0.5f, 0.02f);
}

TEST_F(PhysicsTest, RigidbodyCarriesAllItsSolidColliders) {
    box("Ground", {0, -0.5f, 0}, {20, 1, 20});
    auto& beam = box("Beam", {0, 2, 0}, {1, 1, 1});
    auto* far_end = sw::add_registered<sw::BoxCollider>(beam);
    // Offset in the object's own space: with the beam at x = 0 this collider sits around x = 3,
    // where the rays below come down.
    far_end->center = {3, 0, 0};
    body(beam, false);
    run(200);
    // Both ends rest on the ground: level, at half a box up.
    EXPECT_NEAR(beam.transform().position().y, 0.5f, 0.02f);
    EXPECT_NEAR(sw::angle_between(beam.transform().rotation(), glm::quat(1, 0, 0, 0)), 0.0f, 1.0f);
    EXPECT_EQ(sw::physics_world(w).body_count(), 3u);  // the second collider has no body of its own

    auto hit = sw::raycast({3, 10, 0}, {0, -1, 0}, 20);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, far_end);
    // No step runs before the next ray, so disabling one collider of a compound body has to take
    // effect at once. The ray then passes where the box was and reaches the ground.
    far_end->set_enabled(false);
    hit = sw::raycast({3, 10, 0}, {0, -1, 0}, 20);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->object->name(), "Ground");
}

TEST_F(PhysicsTest, TurnedBodyFallsFreelyAtGravity) {
    auto& crate = box("Crate", {0, 10, 0}, {1, 2, 1});
    crate.transform().set_euler_angles({10, 20, 30});
    body(crate, false);
    run(50);
    // Half g t squared over one second (Bullet's damping-free explicit steps
    // land within a few centimetres).
    EXPECT_NEAR(10.0f - crate.transform().position().y, 0.5f * 9.81f, 0.15f);
}

TEST_F(PhysicsTest, NoGravityBodyStaysPut) {
    auto& crate = box("Crate", {0, 3, 0}, {1, 1, 1});
    body(crate, false)->use_gravity = false;
    run(20);
    EXPECT_FLOAT_EQ(crate.transform().position().y, 3.0f);
}

TEST_F(PhysicsTest, KinematicBoxThroughTriggerEntersStaysExitsOnBothSides) {
    auto& zone = box("Zone", {0, 0, 0}, {2, 2, 2}, true);
    auto* zone_log = zone.add_component<TriggerLog>();
    auto& player = box("Player", {-5, 0, 0}, {1, 1, 1});
    body(player, true);
    auto* player_log = player.add_component<TriggerLog>();
    // The player spans -5.5 to -4.5 and the zone -1 to 1, so nothing may fire yet.
    run(2);
    EXPECT_TRUE(zone_log->events.empty());

    player.transform().set_position({0, 0, 0});
    run(1);
    // The step that finds the new overlap sends enter alone; stay begins with the step after it.
    // That is why three more steps give exactly three stays.
    EXPECT_EQ(zone_log->events, std::vector<std::string>{"enter Player"});
    EXPECT_EQ(player_log->events, std::vector<std::string>{"enter Zone"});
    run(3);
    EXPECT_EQ(zone_log->count("stay Player"), 3);
    EXPECT_EQ(player_log->count("stay Zone"), 3);

    player.transform().set_position({5, 0, 0});
    // Three steps rather than one, to show that exit is sent once and not repeated while the two
    // are apart.
    run(3);
    EXPECT_EQ(zone_log->count("enter Player"), 1);
    EXPECT_EQ(zone_log->count("exit Player"), 1);
    EXPECT_EQ(player_log->count("exit Zone"), 1);
    EXPECT_EQ(zone_log->events.back(), "exit Player");
    EXPECT_EQ(sw::physics_world(w).trigger_pair_count(), 0u);
}

// The two boxes overlap fully, but neither has a Rigidbody, and a pair needs at least one to send
// events.
TEST_F(PhysicsTest, StaticObjectsNeverTriggerEachOther) {
    auto& zone = box("Zone", {0, 0, 0}, {2, 2, 2}, true);
    auto* log = zone.add_component<TriggerLog>();
    box("Wall", {0, 0, 0}, {1, 1, 1});
    run(3);
    EXPECT_TRUE(log->events.empty());
}

TEST_F(PhysicsTest, BoundingBoxOverlapWithoutShapeOverlapFiresNothing) {
    // The sphere's bounding box reaches past the box corner; the sphere does not.
    auto& zone = box("Zone", {0, 0, 0}, {2, 2, 2}, true);
    auto* log = zone.add_component<TriggerLog>();
    auto& ball = w.create_object("Ball");
    // The zone's corner is at (1, 1, 1), so the centre is 0.6 * sqrt(3) = 1.04 from it, more than
    // the radius 0.9. The bounding box still starts at 0.7 on each axis and so overlaps the zone.
    ball.transform().set_position({1.6f, 1.6f, 1.6f});
    sw::add_registered<sw::SphereCollider>(ball)->radius = 0.9f;
    body(ball, true);
    run(3);
    EXPECT_TRUE(log->events.empty());
    // Moved in so the shapes touch: now it fires.
    ball.transform().set_position({1.3f, 1.3f, 1.3f});
    run(1);
    EXPECT_EQ(log->events, std::vector<std::string>{"enter Ball"});
}

// One way for an overlapping pair to end: which side leaves, and whether it is disabled or
// destroyed.
struct LeaveCase {
    const char* name;
    bool destroy;
    bool leave_trigger;  // act on the trigger instead of the visitor
};

class PhysicsLeaveTest : public PhysicsTest, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(PhysicsLeaveTest, DisablingOrDestroyingInsideTriggerSendsExit) {
    const LeaveCase& c = GetParam();
    auto& zone = box("Zone", {0, 0, 0}, {2, 2, 2}, true);
    auto* zone_log = zone.add_component<TriggerLog>();
    auto& player = box("Player", {0, 0, 0}, {1, 1, 1});
    body(player, true);
    auto* player_log = player.add_component<TriggerLog>();
    run(2);
    ASSERT_EQ(zone_log->count("enter Player"), 1);

    // The side that stays is the one that can be checked: its log outlives the change, while the
    // log on a destroyed object goes with it.
    sw::SceneObject& gone = c.leave_trigger ? zone : player;
    TriggerLog* survivor = c.leave_trigger ? player_log : zone_log;
    std::string survivor_expects = c.leave_trigger ? "exit Zone" : "exit Player";
    if (c.destroy)
        w.destroy(gone);
    else
        gone.set_active(false);
    // A destroy is carried out at the end of a frame, so the exit may need more than one step to
    // arrive.
    run(3);
    EXPECT_EQ(survivor->count(survivor_expects), 1);
    EXPECT_EQ(survivor->events.back(), survivor_expects);
    EXPECT_EQ(sw::physics_world(w).trigger_pair_count(), 0u);
    EXPECT_EQ(sw::physics_world(w).body_count(), 1u);
    // After a destroy the reference `gone` refers to a dead object and must not be used. A
    // disabled one can come back, and since the pair was forgotten its return counts as a new
    // enter.
    if (!c.destroy) {
        gone.set_active(true);
        run(1);
        EXPECT_EQ(survivor->events.back(), c.leave_trigger ? "enter Zone" : "enter Player");
    }
}

// The last argument turns the case name into the test's suffix, so names must be unique and made
// of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, PhysicsLeaveTest,
                         ::testing::Values(LeaveCase{"DisableVisitor", false, false},
                                           LeaveCase{"DestroyVisitor", true, false},
                                           LeaveCase{"DisableTrigger", false, true},
                                           LeaveCase{"DestroyTrigger", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Disables its target when it sees anything enter.
struct DisableOnEnter : sw::Behaviour {
    SW_COMPONENT(DisableOnEnter)
  public:
    sw::SceneObject* target = nullptr;
    void on_trigger_enter(sw::SceneObject&) override {
        if (target) target->set_active(false);
    }
};

// A and B both sit in the zone without touching each other. When A comes back, its enter callback
// disables B in the middle of a step in which the B pair may still be due a stay. The log must
// then show B's exit once, with nothing for B following it.
TEST_F(PhysicsTest, CallbackThatEndsAnotherPairGetsItsExitLast) {
    auto& zone = box("Zone", {0, 0, 0}, {4, 2, 2}, true);
    auto* log = zone.add_component<TriggerLog>();
    auto& a = box("A", {-1, 0, 0}, {1, 1, 1});
    body(a, true);
    auto& b = box("B", {1, 0, 0}, {1, 1, 1});
    body(b, true);
    run(2);
    // A re-enters and its enter disables B, which is still in the zone.
    a.transform().set_position({-10, 0, 0});
    run(1);
    // Added only now, while A is outside, so that its first entry did not disable B.
    a.add_component<DisableOnEnter>()->target = &b;
    log->events.clear();
    a.transform().set_position({-1, 0, 0});
    run(2);
    EXPECT_EQ(log->count("exit B"), 1);
    std::string last_b;
    // Keeps the latest event about B, whatever A's events are mixed in between.
    for (auto& e : log->events)
        if (e.ends_with(" B")) last_b = e;
    EXPECT_EQ(last_b, "exit B") << "nothing for B after its exit";
    EXPECT_EQ(log->count("enter A"), 1);
}

TEST_F(PhysicsTest, DisabledColliderLeavesTheWorld) {
    auto& wall = box("Wall", {0, 0, 5}, {4, 4, 1});
    run(1);
    ASSERT_TRUE(sw::physics_world(w).raycast({0, 0, 0}, {0, 0, 1}, 100));
    wall.get_component<sw::BoxCollider>()->set_enabled(false);
    // No step has run since the collider was disabled, so the ray itself must see the change.
    EXPECT_FALSE(sw::physics_world(w).raycast({0, 0, 0}, {0, 0, 1}, 100));
}

TEST_F(PhysicsTest, RaycastHitsNearestSolidAndSkipsTriggers) {
    box("Zone", {0, 0, 3}, {2, 2, 2}, true);
    box("Near", {0, 0, 6}, {2, 2, 2});
    box("Far", {0, 0, 10}, {2, 2, 2});
    run(1);
    // The direction has length 2 on purpose. The distance must still come out as 5 in world units,
    // which is the near face of a 2-wide box at z = 6.
    auto hit = sw::raycast({0, 0, 0}, {0, 0, 2}, 100);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->object->name(), "Near");
    EXPECT_NEAR(hit->distance, 5.0f, 1e-3f);
    EXPECT_NEAR(hit->point.z, 5.0f, 1e-3f);
    EXPECT_NEAR(hit->normal.z, -1.0f, 1e-3f);

    // The last argument lets triggers count as hits, so the zone, whose near face is at z = 2, now
    // comes first.
    auto with_triggers = sw::physics_world(w).raycast({0, 0, 0}, {0, 0, 1}, 100, true);
    ASSERT_TRUE(with_triggers);
    EXPECT_EQ(with_triggers->object->name(), "Zone");

    EXPECT_FALSE(sw::raycast({0, 0, 0}, {0, 0, 1}, 4.5f));  // too short
    EXPECT_FALSE(sw::raycast({0, 0, 0}, {0, 1, 0}, 100));   // misses
    EXPECT_FALSE(sw::raycast({0, 0, 0}, {0, 0, 0}, 100));   // no direction
}

TEST_F(PhysicsTest, FixedRaycastSeesOnlyWhatNeverMoves) {
    auto& crate = box("Crate", {0, 0, 3}, {2, 2, 2});
    body(crate, false);
    auto& lift = box("Lift", {0, 0, 6}, {2, 2, 2});
    body(lift, true);
    box("Wall", {0, 0, 10}, {2, 2, 2});
    auto& gravity_off = *crate.get_component<sw::Rigidbody>();
    // Without this the crate would start to fall during the step; it has to stay in the ray's way
    // for the test to mean anything.
    gravity_off.use_gravity = false;
    run(1);
    EXPECT_EQ(sw::raycast({0, 0, 0}, {0, 0, 1}, 100)->object->name(), "Crate");
    auto fixed = sw::physics_world(w).raycast_fixed({0, 0, 0}, {0, 0, 1}, 100);
    ASSERT_TRUE(fixed);
    EXPECT_EQ(fixed->object->name(), "Wall") << "dynamic and kinematic bodies are passed";
    // The wall is 2 deep and centred at z = 10, so its near face is at 9.
    EXPECT_NEAR(fixed->distance, 9.0f, 1e-3f);
}

// Compares the batch call with single calls for the same origins, then checks names as well, so
// that a mistake shared by both would still show.
TEST_F(PhysicsTest, ManyFixedRaycastsAnswerEachOriginAsOneWould) {
    auto& crate = box("Crate", {0, 3, 0}, {2, 2, 2});
    body(crate, false);
    crate.get_component<sw::Rigidbody>()->use_gravity = false;
    box("Ground", {0, -0.5f, 0}, {10, 1, 10});
    auto& step = box("Step", {4, 1, 0}, {2, 1, 2});  // top at 1.5
    run(1);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<glm::vec3> origins = {
        {0, 10, 0},     // through the crate to the ground
        {4, 10, 0},     // onto the step
        {20, 10, 0},    // past every edge
        {nan, 10, 0},   // a bad origin: no hit, and the rest still answered
        {0, 10, 0.5f},  // repeated near the first
    };
    // Starts with the wrong size, because the call must fit the list to the number of origins.
    std::vector<std::optional<sw::RaycastHit>> hits(1);
    sw::physics_world(w).raycast_fixed(origins, {0, -1, 0}, 100, hits);
    ASSERT_EQ(hits.size(), origins.size());
    for (std::size_t i = 0; i < origins.size(); ++i) {
        auto one = sw::physics_world(w).raycast_fixed(origins[i], {0, -1, 0}, 100);
        ASSERT_EQ(hits[i].has_value(), one.has_value()) << i;
        // With no hit on either side there is nothing more to compare, and reading the optional
        // would be undefined.
        if (!one) continue;
        EXPECT_EQ(hits[i]->object, one->object) << i;
        EXPECT_NEAR(hits[i]->distance, one->distance, 1e-4f) << i;
    }
    EXPECT_EQ(hits[0]->object->name(), "Ground");
    EXPECT_EQ(hits[1]->object->name(), "Step");
    EXPECT_FALSE(hits[2]);
    EXPECT_FALSE(hits[3]);

    // A fixed collider moved since the last step is seen where it now is.
    step.transform().set_position({4, 3, 0});
    sw::physics_world(w).raycast_fixed({{4, 10, 0}}, {0, -1, 0}, 100, hits);
    ASSERT_TRUE(hits[0]);
    EXPECT_NEAR(hits[0]->point.y, 3.5f, 1e-3f);
    // No origins must also clear the answers left from the call before.
    sw::physics_world(w).raycast_fixed({}, {0, -1, 0}, 100, hits);
    EXPECT_TRUE(hits.empty());
}

TEST_F(PhysicsTest, RaycastSeesAKinematicMovedSinceTheLastStep) {
    auto& lift = box("Lift", {0, 0, 5}, {2, 2, 2});
    body(lift, true);
    run(1);
    lift.transform().set_position({0, 0, 20});
    auto hit = sw::raycast({0, 0, 0}, {0, 0, 1}, 100);
    ASSERT_TRUE(hit);
    // The box is 2 deep, so its near face is at 20 - 1 = 19. The old place would have given 4.
    EXPECT_NEAR(hit->distance, 19.0f, 1e-3f);
}

TEST_F(PhysicsTest, KinematicBodyPushesADynamicOne) {
    box("Ground", {0, -0.5f, 0}, {20, 1, 20});
    auto& crate = box("Crate", {0, 0.5f, 0}, {1, 1, 1});
    body(crate, false);
    auto& blade = box("Blade", {-2, 0.5f, 0}, {0.5f, 1, 3});
    body(blade, true);
    for (int i = 0; i < 60; ++i) {
        // Small moves of 0.05 per step let the blade press against the crate; one big jump could
        // put it past or inside. The last position is -2 + 0.05 * 59 = 0.95.
        blade.transform().set_position({-2.0f + 0.05f * static_cast<float>(i), 0.5f, 0});
        run(1);
    }
    // The blade's front face ends at x = 1.2; the crate is pushed ahead of it.
    EXPECT_GT(crate.transform().position().x, 1.5f);
}

TEST_F(PhysicsTest, RayFromTheScreenCentreHitsWhatTheCameraLooksAt) {
    auto& cam = w.create_object("Camera");
    auto* camera = cam.add_component<sw::Camera>();
    box("Target", {0, 0, 8}, {2, 2, 2});
    run(1);
    auto hit =
        sw::raycast_from_screen(*camera, sw::screen().width() / 2.0f, sw::screen().height() / 2.0f);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->object->name(), "Target");
    // The camera is left at the origin looking along +z, so the ray meets the near face of the box
    // at 8 - 1 = 7.
    EXPECT_NEAR(hit->point.z, 7.0f, 1e-3f);
    EXPECT_FALSE(sw::raycast_from_screen(*camera, 0, 0));  // the corner ray passes it
}

// Drops six shapes in a pile and returns where they are after 150 steps, or 3 s. It builds its own
// world, so two calls share no bodies or contacts, and the positions are copied out before that
// world is destroyed. The physics types must be registered first, which the fixture's SetUp does.
std::vector<glm::vec3> pile_run() {
    sw::World w;
    auto& g = w.create_object("Ground");
    g.transform().set_position({0, -0.5f, 0});
    sw::add_registered<sw::BoxCollider>(g)->size = {20, 1, 20};
    std::vector<sw::SceneObject*> crates;
    for (int i = 0; i < 6; ++i) {
        auto& o = w.create_object("Crate" + std::to_string(i));
        // Small shifts and turns make the shapes strike off centre, so that many contacts have to
        // be solved. Number 2, for example, starts at (0, 3.2, 0.2), turned by 20 and 40 degrees.
        o.transform().set_position({0.3f * static_cast<float>(i % 2), 1.0f + 1.1f * i, 0.1f * i});
        o.transform().set_euler_angles({10.0f * i, 20.0f * i, 0});
        if (i % 2)
            sw::add_registered<sw::SphereCollider>(o);
        else
            sw::add_registered<sw::BoxCollider>(o);
        sw::add_registered<sw::Rigidbody>(o);
        crates.push_back(&o);
    }
    for (int i = 0; i < 150; ++i) w.run_frame(kStep);
    std::vector<glm::vec3> out;
    for (auto* c : crates) out.push_back(c->transform().position());
    return out;
}

TEST_F(PhysicsTest, SameRunTwiceGivesTheSamePositionsBitForBit) {
    auto a = pile_run();
    auto b = pile_run();
    ASSERT_EQ(a.size(), b.size());
    // Compares bytes, not values: a tolerance would hide small drift, and == would treat 0 and -0
    // as equal. A vec3 is three floats with no padding, so no stray bytes are compared.
    for (std::size_t i = 0; i < a.size(); ++i)
        EXPECT_EQ(std::memcmp(&a[i], &b[i], sizeof(glm::vec3)), 0) << "crate " << i;
    EXPECT_NE(a[0], a[1]);  // they did move apart
}

}  // namespace
