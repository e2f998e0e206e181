/*
 * Runs Bullet behind the scene's colliders and rigid bodies. An enabled collider waits in a
 * pending list until sync turns it into a Body, and sync rebuilds a Body once the ShapeKey it was
 * built from no longer matches its components. A step goes through sync, hooks, simulation,
 * write-back to the transforms, hooks again and then trigger events; rays run sync first too, so
 * they see transforms changed since the last step. Bullet objects point back to their Body through
 * the user pointer, which is how overlaps, contacts and ray hits find their scene objects. The
 * physics of a World is made on first use and is owned by the hook installed in that World.
 */
#include "platform/physics/physics.hpp"

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <BulletDynamics/Vehicle/btVehicleRaycaster.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "platform/core/log.hpp"
#include "platform/core/world.hpp"
#include "platform/physics/follow_camera.hpp"
#include "platform/physics/physics_internal.hpp"
#include "platform/physics/speed_readout.hpp"
#include "platform/physics/vehicle_controller.hpp"
#include "platform/render/scene_render.hpp"

namespace sw {

// ---- Components -------------------------------------------------------------

void Collider::on_enable() {
    // Only queues the collider: its body is built at the next sync, so fields changed between
    // enabling and that sync still count.
    if (World* w = world()) physics_world(*w).add(*this);
}

// Unlike enabling, this acts at once: the body goes and the exit events are sent before the call
// returns.
void Collider::on_disable() {
    if (World* w = world()) physics_world(*w).remove(*this);
}

// The size is in full edge lengths before the object's scale; part_of halves it for Bullet.
void BoxCollider::describe(TypeBuilder<BoxCollider>& t) {
    t.field("size", &BoxCollider::size)
        .field("center", &BoxCollider::center)
        .field("isTrigger", &BoxCollider::is_trigger);
}

// A sphere cannot be stretched, so part_of scales the radius by the largest of the three axis
// scales.
void SphereCollider::describe(TypeBuilder<SphereCollider>& t) {
    t.field("radius", &SphereCollider::radius)
        .field("center", &SphereCollider::center)
        .field("isTrigger", &SphereCollider::is_trigger);
}

// The height runs from tip to tip, round ends included; part_of takes the two radii off for
// Bullet.
void CapsuleCollider::describe(TypeBuilder<CapsuleCollider>& t) {
    t.field("radius", &CapsuleCollider::radius)
        .field("height", &CapsuleCollider::height)
        .field("center", &CapsuleCollider::center)
        .field("isTrigger", &CapsuleCollider::is_trigger);
}

// The height is the full one, along the object's Y axis.
void CylinderCollider::describe(TypeBuilder<CylinderCollider>& t) {
    t.field("radius", &CylinderCollider::radius)
        .field("height", &CylinderCollider::height)
        .field("center", &CylinderCollider::center)
        .field("isTrigger", &CylinderCollider::is_trigger);
}

// These values reach Bullet through key_of, so changing one at run time rebuilds the body at the
// next sync. A solid collider without a Rigidbody keeps the defaults of ShapeKey instead, such as
// friction 0.5.
void Rigidbody::describe(TypeBuilder<Rigidbody>& t) {
    t.field("mass", &Rigidbody::mass)
        .field("isKinematic", &Rigidbody::is_kinematic)
        .field("useGravity", &Rigidbody::use_gravity)
        .field("friction", &Rigidbody::friction);
}

void register_physics_types(TypeRegistry& registry) {
    registry.add<BoxCollider>();
    registry.add<SphereCollider>();
    registry.add<CapsuleCollider>();
    registry.add<CylinderCollider>();
    registry.add<Rigidbody>();
    registry.add<VehicleController>();
    registry.add<FollowCamera>();
    registry.add<SpeedReadout>();
}

// ---- Conversions ------------------------------------------------------------

namespace {

btVector3 to_bt(glm::vec3 v) {
    return {v.x, v.y, v.z};
}
glm::vec3 to_glm(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
// Bullet takes w last while the glm constructor used below takes it first; mixing up the two
// orders would still compile and turn things wrongly.
btQuaternion to_bt(glm::quat q) {
    return {q.x, q.y, q.z, q.w};
}
glm::quat to_glm(const btQuaternion& q) {
    return glm::quat(q.w(), q.x(), q.y(), q.z());
}

bool finite(glm::vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Smallest size a shape is given, so a zero or negative value cannot make
// the simulation blow up.
constexpr float kMinExtent = 1e-3f;

// none: a solid collider on a Rigidbody object other than the first one; the
// first one's body carries its shape.
enum class Mode { none, fixed, kinematic, dynamic, trigger };

// One collider's shape in world units, already scaled and clamped by part_of, so make_shape can
// use the numbers as they are.
struct Part {
    int kind = 0;  // 0 box, 1 sphere, 2 capsule, 3 cylinder
    // Box: half extents. Sphere: the radius three times. Capsule: radius, length between the
    // centres of its round ends, 0. Cylinder: radius, half height, radius.
    glm::vec3 dims{0.0f};
    glm::vec3 offset{0.0f};  // the center, scaled
    // The world scale a shape is sized by wobbles in the last bits as its
    // object turns: only a real change rebuilds the body.
    bool operator==(const Part& o) const {
        return kind == o.kind && near(dims, o.dims) && near(offset, o.offset);
    }
    // The tolerance grows with the value: about 0.0002 at size 1 and about 0.01 at size 100. A NaN
    // would compare as different from itself and rebuild the body at every sync, which is why
    // part_of lets only finite numbers through.
    static bool near(glm::vec3 a, glm::vec3 b) {
        glm::vec3 d = glm::abs(a - b);
        glm::vec3 m = glm::max(glm::abs(a), glm::abs(b));
        return d.x <= 1e-4f * (1.0f + m.x) && d.y <= 1e-4f * (1.0f + m.y) &&
               d.z <= 1e-4f * (1.0f + m.z);
    }
};

// What a body was built from; a change rebuilds it.
struct ShapeKey {
    // The order counts as well, since the index of a part is also the index of its compound child
    // and of its entry in Body::members.
    std::vector<Part> parts;
    Mode mode = Mode::fixed;
    // Stays 0 for colliders without a Rigidbody. It is compared exactly, as are gravity and
    // friction, so the smallest change rebuilds the body.
    float mass = 0.0f;
    bool gravity = true;
    float friction = 0.5f;
    std::optional<float> com_height;  // dynamic bodies only
    bool operator==(const ShapeKey&) const = default;
};

// Takes the size without its sign: -2 gives 2, while 0, NaN and infinity give 0.001.
float clamp_extent(float v) {
    return std::isfinite(v) ? std::max(std::abs(v), kMinExtent) : kMinExtent;
}

Part part_of(const Collider& c) {
    Part k;
    // Sizes use the scale without its sign, so a mirrored object still gets positive extents.
    glm::vec3 s = glm::abs(c.object().transform().lossy_scale());
    if (!finite(s)) s = glm::vec3(1.0f);
    // Round shapes stay round under an uneven scale by taking the larger of x and z: with scale
    // (2, 1, 3) a radius of 0.5 becomes 1.5.
    float radial = std::max(s.x, s.z);
    if (auto* b = dynamic_cast<const BoxCollider*>(&c)) {
        k.kind = 0;
        // Bullet wants half extents: size 2 under scale 3 gives 3.
        k.dims = {clamp_extent(b->size.x * s.x * 0.5f), clamp_extent(b->size.y * s.y * 0.5f),
                  clamp_extent(b->size.z * s.z * 0.5f)};
    } else if (auto* sp = dynamic_cast<const SphereCollider*>(&c)) {
        k.kind = 1;
        k.dims = glm::vec3(clamp_extent(sp->radius * std::max(radial, s.y)));
    } else if (auto* cap = dynamic_cast<const CapsuleCollider*>(&c)) {
        k.kind = 2;
        float r = clamp_extent(cap->radius * radial);
        float h = clamp_extent(cap->height * s.y);
        // Bullet adds the round ends to the length it is given. Radius 0.5 and height 2 leave 1
        // between the centres; height 0.6 would leave -0.4, which is raised to 0.001 and makes the
        // capsule nearly a sphere.
        k.dims = {r, std::max(h - 2.0f * r, kMinExtent), 0.0f};
    } else if (auto* cy = dynamic_cast<const CylinderCollider*>(&c)) {
        k.kind = 3;
        float r = clamp_extent(cy->radius * radial);
        k.dims = {r, clamp_extent(cy->height * s.y * 0.5f), r};
    }
    // Here the scale keeps its sign, so mirroring also moves the centre to the other side: centre
    // (1, 0, 0) under scale (-2, 1, 1) gives (-2, 0, 0). The result is in the object's own axes
    // and is turned only in pose_of.
    k.offset = finite(c.center) ? c.center * c.object().transform().lossy_scale() : glm::vec3(0);
    if (!finite(k.offset)) k.offset = glm::vec3(0.0f);
    return k;
}

// The live solid colliders of an object, in component order.
std::vector<Collider*> solid_colliders(const SceneObject& o) {
    // The order decides which collider carries the body, so disabling the first one hands the body
    // to the next at the following sync.
    std::vector<Collider*> out;
    for (auto& comp : o.components()) {
        auto* c = dynamic_cast<Collider*>(comp.get());
        if (c && !c->is_trigger && c->is_active_and_enabled()) out.push_back(c);
    }
    return out;
}

// A Rigidbody's body is its object's first live solid collider, carrying
// the shapes of all of them.
ShapeKey key_of(const Collider& c, const Rigidbody* rb, std::vector<Collider*>& members) {
    ShapeKey k;
    members.clear();
    // A trigger stands alone even on a Rigidbody object, so it is not merged into the solid body
    // and can report overlaps of its own.
    if (c.is_trigger || !rb) {
        k.mode = c.is_trigger ? Mode::trigger : Mode::fixed;
        k.parts.push_back(part_of(c));
        members.push_back(const_cast<Collider*>(&c));
        return k;
    }
    std::vector<Collider*> solids = solid_colliders(c.object());
    // Only the front collider gets the body; the others keep an entry with mode none, ready to
    // take over if the front one goes.
    if (solids.empty() || solids.front() != &c) {
        k.mode = Mode::none;
        return k;
    }
    for (Collider* s : solids) k.parts.push_back(part_of(*s));
    members = std::move(solids);
    k.mode = rb->is_kinematic ? Mode::kinematic : Mode::dynamic;
    // A missing, negative or non-finite mass falls back to 1, because Bullet reads mass 0 as a
    // body that does not move. The warning for it is given in build, once per build rather than at
    // every sync.
    k.mass = (std::isfinite(rb->mass) && rb->mass > 0.0f) ? rb->mass : 1.0f;
    k.gravity = rb->use_gravity;
    k.friction = std::isfinite(rb->friction) ? std::max(rb->friction, 0.0f) : 0.5f;
    return k;
}

// Capsules and cylinders made here stand along the Y axis, which matches part_of scaling their
// height by y.
std::unique_ptr<btCollisionShape> make_shape(const Part& k) {
    switch (k.kind) {
        case 1:
            return std::make_unique<btSphereShape>(k.dims.x);
        case 2:
            return std::make_unique<btCapsuleShape>(k.dims.x, k.dims.y);
        case 3:
            return std::make_unique<btCylinderShape>(to_bt(k.dims));
        default:
            return std::make_unique<btBoxShape>(to_bt(k.dims));
    }
}

// Triggers sit in their own filter group: rays skip them unless asked, and
// they do not watch each other.
constexpr int kSolidGroup = btBroadphaseProxy::DefaultFilter | btBroadphaseProxy::StaticFilter |
                            btBroadphaseProxy::KinematicFilter;
constexpr int kTriggerGroup = btBroadphaseProxy::SensorTrigger;

}  // namespace

// ---- The world --------------------------------------------------------------

struct PhysicsWorld::Impl {
    // Held by unique_ptr in the bodies list because Bullet's user pointers refer to it: its
    // address must stay the same while the list grows or shrinks.
    struct Body {
        std::uint64_t id = 0;
        Ref<Collider> collider;
        Ref<SceneObject> object;
        ShapeKey key;
        std::unique_ptr<btCollisionShape> shape;
        std::vector<std::unique_ptr<btCollisionShape>> children;  // of a compound
        std::vector<Ref<Collider>> members;                       // by compound child
        // In the object's axes with the scale already applied, so pose_of only has to turn it.
        glm::vec3 offset{0.0f};  // of the body's origin from the object
        // Also true for mode none, which has no Bullet object; without it such a collider would go
        // through build at every sync.
        bool built = false;
        // Taken fresh for every build, so whoever holds a pointer from dynamic_body can tell that
        // the body was replaced.
        std::uint64_t build_id = 0;
        std::unique_ptr<btCollisionObject> co;  // btRigidBody or btPairCachingGhostObject
        bool moving = false;                    // its object has a Rigidbody
        // Sync compares the transform with this pose to tell a move made by code from one made by
        // the simulation.
        glm::vec3 written_pos{0.0f};            // last pose a dynamic body wrote back
        glm::quat written_rot{1.0f, 0.0f, 0.0f, 0.0f};
        // A part on a machine: its placement under the machine at the last
        // step (carried_pose).
        bool carried = false;
        glm::vec3 carried_pos{0.0f};
        glm::quat carried_rot{1.0f, 0.0f, 0.0f, 0.0f};
    };
    // Holds Refs to the scene objects and not to the Bodies, since the exit of a pair is sent
    // after the Body that caused it has gone.
    struct Pair {
        Ref<SceneObject> trigger;
        Ref<SceneObject> other;
    };
    using PairKey = std::pair<std::uint64_t, std::uint64_t>;  // trigger body, other body

    World& world;
    // The order of these members matters: dynamics is built from the dispatcher, broadphase,
    // solver and config above it, and as the last of them it is destroyed while they still exist.
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btGhostPairCallback ghost_callback;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld dynamics{&dispatcher, &broadphase, &solver, &config};

    // Colliders enabled since the last sync. Entries may have died or been disabled by then, so
    // sync checks them again.
    std::vector<Ref<Collider>> pending;
    std::vector<std::unique_ptr<Body>> bodies;
    // The overlaps found by the last update_triggers, less those ended by remove. The next update
    // compares against them to tell enter from stay.
    std::map<PairKey, Pair> pairs;
    std::uint64_t next_id = 1;
    std::uint64_t next_build = 1;
    struct ComHeight {
        Ref<SceneObject> object;
        float height = 0.0f;
    };
    // Kept apart from the bodies so that a height can be asked for before the body exists and
    // outlasts its rebuilds.
    std::vector<ComHeight> com_heights;
    // Weak, because the handle returned by add_hook owns the hook: letting go of the handle is how
    // a hook is taken out.
    std::vector<std::weak_ptr<physics_internal::StepHook>> hooks;

    explicit Impl(World& w) : world(w) {
        // Without this callback the broadphase does not tell ghost objects about their overlaps,
        // and no trigger would find anything.
        broadphase.getOverlappingPairCache()->setInternalGhostPairCallback(&ghost_callback);
        dynamics.setGravity(btVector3(0.0f, -9.81f, 0.0f));
    }

    // The bodies list is declared after dynamics and so is destroyed first; the Bullet objects
    // must leave the world before that, as it holds bare pointers to them.
    ~Impl() {
        for (auto& b : bodies) detach(*b);
    }

    // Takes the object out of the world before freeing it, and frees it before the shapes it
    // points to. Does nothing when there is no Bullet object, as for mode none.
    void detach(Body& b) {
        if (!b.co) return;
        if (auto* rb = btRigidBody::upcast(b.co.get()))
            dynamics.removeRigidBody(rb);
        else
            dynamics.removeCollisionObject(b.co.get());
        b.co.reset();
        b.shape.reset();
        b.children.clear();
    }

    // Goes from the object's origin to the body's: the offset is turned with the object and then
    // added. write_back does the reverse.
    static btTransform pose_of(const SceneObject& o, glm::vec3 offset) {
        glm::quat r = o.transform().rotation();
        glm::vec3 p = o.transform().position() + r * offset;
        return btTransform(to_bt(r), to_bt(p));
    }

    // Throws away the old Bullet object and makes a new one from b.key, at the object's present
    // pose. The new body starts at rest, and pointers to the old one are dead.
    void build(Body& b) {
        detach(b);
        Collider& c = *b.collider;
        SceneObject& o = c.object();
        b.built = true;
        b.build_id = next_build++;
        if (b.key.mode == Mode::none) return;
        // The body's origin is its centre of mass: a single shape's centre,
        // else the object's origin, unless a height was asked for.
        glm::vec3 origin = b.key.parts.size() == 1 ? b.key.parts[0].offset : glm::vec3(0.0f);
        // Only the y is replaced. A single box centred at (0, 1, 0) with an asked height of 0.4
        // gives the origin (0, 0.4, 0), and the box becomes a child at (0, 0.6, 0), so it stays
        // where it was on the object.
        if (b.key.com_height) origin.y = *b.key.com_height;
        // A lone shape centred on the body's origin needs no compound; any shift between the two
        // does, since a Bullet shape has no offset of its own.
        if (b.key.parts.size() == 1 && !b.key.com_height) {
            b.shape = make_shape(b.key.parts[0]);
        } else {
            auto compound = std::make_unique<btCompoundShape>();
            for (const Part& part : b.key.parts) {
                // The compound keeps only bare pointers, so b.children owns the shapes for as long
                // as the compound is in use.
                b.children.push_back(make_shape(part));
                compound->addChildShape(
                    btTransform(btQuaternion::getIdentity(), to_bt(part.offset - origin)),
                    b.children.back().get());
            }
            b.shape = std::move(compound);
        }
        b.offset = origin;
        btTransform pose = pose_of(o, b.offset);
        if (b.key.mode == Mode::trigger) {
            auto ghost = std::make_unique<btPairCachingGhostObject>();
            ghost->setCollisionShape(b.shape.get());
            ghost->setWorldTransform(pose);
            ghost->setCollisionFlags(ghost->getCollisionFlags() |
                                     btCollisionObject::CF_NO_CONTACT_RESPONSE);
            ghost->setActivationState(DISABLE_DEACTIVATION);
            ghost->setUserPointer(&b);
            // The mask leaves out the trigger group, and Bullet wants both sides to agree, so two
            // triggers are not paired.
            dynamics.addCollisionObject(ghost.get(), kTriggerGroup, kSolidGroup);
            b.co = std::move(ghost);
            return;
        }
        if (auto* rb = o.get_component<Rigidbody>();
            rb && b.key.mode == Mode::dynamic && !(std::isfinite(rb->mass) && rb->mass > 0.0f))
            log::warning(o.path() + " Rigidbody: mass " + std::to_string(rb->mass) +
                         " is not above 0, using 1");
        // Zero mass is Bullet's mark for a body that forces do not move, which is what both fixed
        // and kinematic bodies need.
        btScalar mass = b.key.mode == Mode::dynamic ? b.key.mass : 0.0f;
        btVector3 inertia(0, 0, 0);
        if (mass > 0.0f) b.shape->calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, b.shape.get(), inertia);
        // No motion state is given, so the start pose comes from here and later poses are carried
        // over by sync and write_back.
        info.m_startWorldTransform = pose;
        info.m_friction = b.key.friction;
        auto body = std::make_unique<btRigidBody>(info);
        body->setUserPointer(&b);
        // The flag must be set before addRigidBody, which picks the collision group and mask by
        // whether the body is static, kinematic or dynamic.
        if (b.key.mode == Mode::kinematic) {
            body->setCollisionFlags(body->getCollisionFlags() |
                                    btCollisionObject::CF_KINEMATIC_OBJECT);
            body->setActivationState(DISABLE_DEACTIVATION);
        }
        // Also to be set before addRigidBody, which otherwise gives a dynamic body the gravity of
        // the world.
        if (b.key.mode == Mode::dynamic && !b.key.gravity)
            body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        dynamics.addRigidBody(body.get());
        if (b.key.mode == Mode::dynamic && !b.key.gravity) body->setGravity(btVector3(0, 0, 0));
        // Recorded so that the next sync does not take the pose it was just built at for a move
        // made by code.
        b.written_pos = o.transform().position();
        b.written_rot = o.transform().rotation();
        b.co = std::move(body);
    }

    Body* find(const Collider& c) {
        for (auto& b : bodies)
            if (b->collider.get() == &c) return b.get();
        return nullptr;
    }

    // Enabling twice is harmless: a collider that has a body or is already queued is not queued
    // again.
    void add(Collider& c) {
        if (find(c)) return;
        for (auto& p : pending)
            if (p.get() == &c) return;
        pending.emplace_back(&c);
    }

    // Drops the collider's body at once and sends exit for its pairs while
    // both objects still exist (disable and destroy both come through here).
    void remove(Collider& c) {
        // A collider disabled before its first sync is only in this list; it has no body and no
        // pairs, so no exit is sent for it.
        std::erase_if(pending, [&](const Ref<Collider>& p) { return !p || p.get() == &c; });
        auto it = std::find_if(bodies.begin(), bodies.end(),
                               [&](auto& b) { return b->collider.get() == &c; });
        if (it == bodies.end()) return;
        std::uint64_t id = (*it)->id;
        detach(**it);
        bodies.erase(it);
        // The pairs are taken out before any event goes out, because a callback may disable
        // another collider and come back into remove while the map would still be walked.
        std::vector<Pair> gone;
        for (auto p = pairs.begin(); p != pairs.end();) {
            if (p->first.first == id || p->first.second == id) {
                gone.push_back(p->second);
                p = pairs.erase(p);
            } else {
                ++p;
            }
        }
        for (auto& g : gone) send_both(g, TriggerEvent::exit);
    }

    // The trigger's object hears first, then the other one. Both are checked again before the
    // second call, as the first callback may have destroyed either.
    void send_both(const Pair& p, TriggerEvent event) {
        if (SceneObject* t = p.trigger.get(); t && p.other.alive())
            world.send_trigger(*t, event, *p.other);
        if (SceneObject* o = p.other.get(); o && p.trigger.alive())
            world.send_trigger(*o, event, *p.trigger);
    }

    std::optional<float> com_height_of(const SceneObject& o) {
        std::erase_if(com_heights, [](const ComHeight& h) { return !h.object; });
        for (auto& h : com_heights)
            if (h.object.get() == &o) return h.height;
        return std::nullopt;
    }

    void run_hooks(physics_internal::StepPhase phase, double dt) {
        if (hooks.empty()) return;
        // Holding the handles here lets a hook add hooks or let go of its own handle while the
        // round runs. One added during the round first runs at the next phase.
        std::vector<std::shared_ptr<physics_internal::StepHook>> live;
        for (auto& h : hooks)
            if (auto p = h.lock()) live.push_back(std::move(p));
        std::erase_if(hooks, [](auto& h) { return h.expired(); });
        if (phase == physics_internal::StepPhase::before && !live.empty())
            dynamics.updateAabbs();  // rays must see bodies where sync just put them
        for (auto& h : live) (*h)(phase, dt);
    }

    // Bodies in line with their colliders and transforms.
    void sync() {
        // The checks skip colliders that died or were disabled while they waited, and find keeps a
        // collider to a single body.
        for (auto& ref : pending) {
            Collider* c = ref.get();
            if (!c || !c->is_active_and_enabled() || find(*c)) continue;
            auto b = std::make_unique<Body>();
            // Ids are not reused, so a pair left from an old body cannot be mistaken for one of a
            // new body.
            b->id = next_id++;
            b->collider = c;
            b->object = &c->object();
            bodies.push_back(std::move(b));
        }
        pending.clear();
        // Gone without a disable step (should not happen, but never touch them).
        std::erase_if(bodies, [&](auto& b) {
            if (b->collider.alive() && b->object.alive()) return false;
            detach(*b);
            return true;
        });
        for (auto& bp : bodies) {
            Body& b = *bp;
            Collider& c = *b.collider;
            const Rigidbody* rb = c.object().get_component<Rigidbody>();
            b.moving = rb != nullptr;
            std::vector<Collider*> members;
            // The key is worked out afresh at each sync, so changed fields, scale, or colliders
            // added to the object are noticed without being told.
            ShapeKey key = key_of(c, rb, members);
            if (key.mode == Mode::dynamic) key.com_height = com_height_of(c.object());
            if (!b.built || !(key == b.key)) {
                // The key and members must be in place before build, which reads its shapes, mode
                // and mass from them.
                b.key = std::move(key);
                b.members.assign(members.begin(), members.end());
                build(b);
                continue;
            }
            if (!b.co) continue;
            SceneObject& o = c.object();
            if (b.key.mode == Mode::dynamic) {
                // Moved by code since the last step: teleport.
                if (o.transform().position() != b.written_pos ||
                    o.transform().rotation() != b.written_rot) {
                    auto* body = btRigidBody::upcast(b.co.get());
                    // Only the pose is set: the velocities stay as they were. The interpolation
                    // pose follows so that it does not lag at the old place, and the body is woken
                    // because it may have been asleep where it no longer stands.
                    body->setWorldTransform(pose_of(o, b.offset));
                    body->setInterpolationWorldTransform(body->getWorldTransform());
                    body->activate(true);
                    b.written_pos = o.transform().position();
                    b.written_rot = o.transform().rotation();
                }
            } else {
                const btTransform pose = pose_of(o, b.offset);
                // A reference into the Bullet object, so wake_around has to run before
                // setWorldTransform below overwrites the old pose.
                const btTransform& was = b.co->getWorldTransform();
                if (b.key.mode != Mode::trigger &&
                    (pose.getOrigin() != was.getOrigin() || pose.getBasis() != was.getBasis())) {
                    wake_around(*b.co, was, pose, wake_carrier(b));
                }
                b.co->setWorldTransform(pose);
            }
        }
    }

    // The nearest object above `part` with a dynamic body, and the part's
    // placement under it: its local values from there down, exact whatever
    // the machine does, changed only by a part moving on it.
    static const SceneObject* carried_pose(const SceneObject& part, glm::vec3& p, glm::quat& r) {
        p = glm::vec3(0.0f);
        r = glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
        for (const SceneObject* o = &part; o; o = o->parent()) {
            // The part's own Rigidbody is passed over, since the search is for a machine above it.
            // A kinematic one higher up is also passed over and its placement taken in like any
            // other.
            if (o != &part)
                if (const auto* rb = o->get_component<Rigidbody>(); rb && !rb->is_kinematic)
                    return o;
            const Transform& t = o->transform();
            // Each level scales, turns and then shifts what is below it. A part at (0, 0, 1) on an
            // arm at (0, 2, 0) with scale 2 and no rotation gives first (0, 0, 1), then (0, 0, 2)
            // + (0, 2, 0) = (0, 2, 2) under the machine.
            p = t.local_rotation() * (t.local_scale() * p) + t.local_position();
            r = t.local_rotation() * r;
        }
        return nullptr;
    }

    // A part moving on a machine (a boom, forks) shifts what the machine
    // carries: the machine's own body wakes. The machine moving the part
    // along with it does not count.
    // Returns the machine, if any.
    const SceneObject* wake_carrier(Body& part) {
        glm::vec3 p;
        glm::quat r;
        const SceneObject* carrier = carried_pose(*part.object, p, r);
        if (!carrier) return nullptr;
        // The first call only records the placement, having none to compare with. Exact comparison
        // is enough because local values do not change when the machine itself moves.
        const bool moved = part.carried && (p != part.carried_pos || r != part.carried_rot);
        part.carried = true;
        part.carried_pos = p;
        part.carried_rot = r;
        // The machine is returned even when nothing moved on it, so that wake_around can leave it
        // asleep.
        if (!moved) return carrier;
        for (auto& b : bodies)
            if (b->object.get() == carrier && b->key.mode == Mode::dynamic && b->co) {
                if (!b->co->isActive()) b->co->activate(true);
                break;
            }
        return carrier;
    }

    // A fixed or kinematic collider moved by code (a machine's forks, a
    // deck) wakes the sleeping bodies about where it was and where it goes:
    // what rested on it may have lost its footing, what it moved into must
    // give way. The physics would not notice a fixed one on its own. The
    // machine carrying it is left to wake_carrier.
    void wake_around(const btCollisionObject& co, const btTransform& was, const btTransform& now,
                     const SceneObject* carrier) {
        btVector3 lo, hi, lo2, hi2;
        co.getCollisionShape()->getAabb(was, lo, hi);
        co.getCollisionShape()->getAabb(now, lo2, hi2);
        // Joins the two boxes into one that also covers the space between: a part moved from x
        // 0..1 to x 2..3 searches 0..3, and -0.05..3.05 with the margin. The margin catches bodies
        // that rest against it without overlapping.
        lo.setMin(lo2);
        hi.setMax(hi2);
        const btVector3 margin(0.05f, 0.05f, 0.05f);
        struct Wake : btBroadphaseAabbCallback {
            const SceneObject* carrier = nullptr;
            bool process(const btBroadphaseProxy* proxy) override {
                auto* other = static_cast<btCollisionObject*>(proxy->m_clientObject);
                auto* rb = btRigidBody::upcast(other);
                // Returning true goes on to the next proxy. Triggers fail the upcast, and bodies
                // that are fixed, kinematic or already awake need no waking.
                if (!rb || rb->isStaticOrKinematicObject() || rb->isActive()) return true;
                const auto* b = static_cast<const Body*>(rb->getUserPointer());
                if (!b || b->object.get() != carrier) rb->activate(true);
                return true;
            }
        } wake;
        wake.carrier = carrier;
        broadphase.aabbTest(lo - margin, hi + margin, wake);
    }

    // Carries the simulated poses to the scene objects. Only dynamic bodies are written; for the
    // others the transform leads and the body follows.
    void write_back() {
        for (auto& bp : bodies) {
            Body& b = *bp;
            if (b.key.mode != Mode::dynamic || !b.co) continue;
            const btTransform& t = b.co->getWorldTransform();
            glm::quat r = to_glm(t.getRotation());
            // Undoes the offset of pose_of. With offset (0, 1, 0) and the body at (0, 5, 0), an
            // upright object lands at (0, 4, 0); rolled 90 degrees about z the turned offset is
            // (-1, 0, 0) and the object lands at (1, 5, 0).
            glm::vec3 p = to_glm(t.getOrigin()) - r * b.offset;
            // A pose that is not finite is left out, so the object keeps its last good place.
            if (!finite(p)) continue;
            Transform& tr = b.collider->object().transform();
            tr.set_position(p);
            tr.set_rotation(r);
            // Read back from the transform and not taken from p and r: sync compares exactly, and
            // any rounding inside the transform would otherwise look like a move made by code.
            b.written_pos = tr.position();
            b.written_rot = tr.rotation();
        }
    }

    struct Touch : btCollisionWorld::ContactResultCallback {
        bool hit = false;
        btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper*, int, int,
                                 const btCollisionObjectWrapper*, int, int) override {
            // A contact point can also be reported for shapes that are close but apart, with a
            // positive distance. A gap of 0.01 does not count as touching; 0 or a depth of 0.01
            // does.
            if (cp.getDistance() <= 0.0f) hit = true;
            return 0;
        }
    };

    // Finds the current overlaps, compares them with the last ones and sends enter, stay and exit.
    void update_triggers() {
        // Overlaps for the poses just written, not those at the start of the step.
        dynamics.updateAabbs();
        dynamics.computeOverlappingPairs();
        std::map<PairKey, Pair> now;
        for (auto& bp : bodies) {
            Body& t = *bp;
            if (t.key.mode != Mode::trigger || !t.co) continue;
            auto* ghost = static_cast<btPairCachingGhostObject*>(t.co.get());
            // The ghost's list holds overlapping bounding boxes only; contactPairTest below
            // decides on the real shapes.
            for (int i = 0; i < ghost->getNumOverlappingObjects(); ++i) {
                btCollisionObject* other = ghost->getOverlappingObject(i);
                auto* ob = static_cast<Body*>(other->getUserPointer());
                // At least one of the two must have a Rigidbody, so a trigger standing in a fixed
                // floor stays silent.
                if (!ob || ob == &t || (!t.moving && !ob->moving)) continue;
                // A trigger does not report the solid body of its own object, which it would
                // usually sit inside.
                if (ob->object.get() == t.object.get()) continue;
                Touch touch;
                dynamics.contactPairTest(ghost, other, touch);
                if (!touch.hit) continue;
                now.emplace(PairKey{t.id, ob->id}, Pair{t.object, ob->object});
            }
        }
        struct Event {
            PairKey key;
            Pair pair;
            TriggerEvent event;
        };
        // The events are gathered first and sent afterwards, exits before the rest. If the last
        // pairs were A and B and the present ones are B and C, the list is exit A, stay B, enter
        // C.
        std::vector<Event> events;
        for (auto& [k, p] : pairs)
            if (!now.count(k)) events.push_back({k, p, TriggerEvent::exit});
        for (auto& [k, p] : now)
            events.push_back({k, p, pairs.count(k) ? TriggerEvent::stay : TriggerEvent::enter});
        // Replaced before any callback runs, so that a collider disabled inside one finds the new
        // pairs in remove and ends them there.
        pairs = std::move(now);
        // Callbacks may disable or destroy anything: Refs are checked per call,
        // and a pair a callback has already ended (its exit sent) gets nothing more.
        for (auto& e : events)
            if (e.event == TriggerEvent::exit || pairs.count(e.key)) send_both(e.pair, e.event);
    }

    // The order matters: hooks of the before phase see bodies synced with the scene, those of the
    // after phase see transforms already written, and trigger events come last, when code may
    // change anything.
    void step(double dt) {
        sync();
        run_hooks(physics_internal::StepPhase::before, dt);
        btScalar s = static_cast<btScalar>(dt);
        // With 0 substeps Bullet makes one step of exactly s and interpolates nothing. A dt of 0
        // skips the simulation, but hooks and triggers still run.
        if (s > 0.0f) dynamics.stepSimulation(s, 0, s);
        write_back();
        run_hooks(physics_internal::StepPhase::after, dt);
        update_triggers();
    }

    // ---- For physics components ----

    // The body's object is `root` or under it.
    static bool belongs_to(const btCollisionObject& co, const SceneObject* root) {
        // A null root matches nothing, since the climb ends before the comparison with null.
        if (auto* b = static_cast<const Body*>(co.getUserPointer()))
            for (const SceneObject* o = b->object.get(); o; o = o->parent())
                if (o == root) return true;
        return false;
    }

    // Skips triggers, bodies that answer no contacts and the vehicle's own tree.
    struct WheelRay : btCollisionWorld::ClosestRayResultCallback {
        using ClosestRayResultCallback::ClosestRayResultCallback;
        const SceneObject* vehicle = nullptr;
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            // The filter of the base class goes first, as it applies the groups that keep rays off
            // triggers.
            if (!ClosestRayResultCallback::needsCollision(proxy)) return false;
            auto* co = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            return co && co->hasContactResponse() && !belongs_to(*co, vehicle);
        }
    };

    class WheelRaycaster final : public btVehicleRaycaster {
      public:
        WheelRaycaster(btDiscreteDynamicsWorld& dynamics, const SceneObject& vehicle)
            : dynamics_(dynamics), vehicle_(const_cast<SceneObject*>(&vehicle)) {}

        void* castRay(const btVector3& from, const btVector3& to,
                      btVehicleRaycasterResult& result) override {
            WheelRay ray(from, to);
            // The vehicle is held by Ref, so a raycaster that outlives it finds no ground instead
            // of reading a dead object.
            ray.vehicle = vehicle_.get();
            if (!ray.vehicle) return nullptr;
            // Bullet lets a ray meet a body only when each one's mask takes in the other's group.
            // The ray belongs to every group, so its own mask decides: solid bodies pass, triggers
            // do not.
            ray.m_collisionFilterGroup = btBroadphaseProxy::AllFilter;
            ray.m_collisionFilterMask = kSolidGroup;
            dynamics_.rayTest(from, to, ray);
            if (!ray.hasHit() || !ray.m_collisionObject) return nullptr;
            result.m_hitPointInWorld = ray.m_hitPointWorld;
            result.m_hitNormalInWorld = ray.m_hitNormalWorld.normalized();
            // The share of the ray travelled: on a ray 2 m long, a hit after 0.5 m gives 0.25.
            result.m_distFraction = ray.m_closestHitFraction;
            return const_cast<btCollisionObject*>(ray.m_collisionObject);
        }

      private:
        btDiscreteDynamicsWorld& dynamics_;
        Ref<SceneObject> vehicle_;
    };

    // Gives nothing until a sync has built the body, and nothing for fixed or kinematic ones. The
    // pointer holds until the next build or removal; compare build_id before using it again.
    std::optional<physics_internal::DynamicBody> dynamic_body(const SceneObject& o) {
        for (auto& b : bodies) {
            if (b->object.get() != &o || b->key.mode != Mode::dynamic || !b->co) continue;
            if (auto* rb = btRigidBody::upcast(b->co.get()))
                return physics_internal::DynamicBody{rb, b->build_id, b->offset};
        }
        return std::nullopt;
    }

    // Replaces any earlier request; a null or non-finite height just clears it. It takes effect at
    // the next sync, where the changed key rebuilds the body, and only for a dynamic one.
    void set_com_height(const SceneObject& o, std::optional<float> height) {
        std::erase_if(com_heights,
                      [&](const ComHeight& h) { return !h.object || h.object.get() == &o; });
        if (height && std::isfinite(*height))
            com_heights.push_back({const_cast<SceneObject*>(&o), *height});
    }

    // Looks through the contacts left by the collision detection for one between the machine's
    // tree and a dynamic body outside it. The side on which they touch does not matter.
    bool carries_loose_body(const SceneObject& machine) {
        for (int i = 0; i < dispatcher.getNumManifolds(); ++i) {
            const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
            // A manifold can exist while the two are only near each other, with no contact point
            // in it.
            if (m->getNumContacts() == 0) continue;
            const btCollisionObject* a = m->getBody0();
            const btCollisionObject* b = m->getBody1();
            const bool in_a = belongs_to(*a, &machine), in_b = belongs_to(*b, &machine);
            // Equal means that both belong to the machine or neither does, and such a contact says
            // nothing about a load.
            if (in_a == in_b) continue;
            const btCollisionObject* other = in_a ? b : a;
            if (!other->isStaticOrKinematicObject() && other->hasContactResponse()) return true;
        }
        return false;
    }

    std::unique_ptr<btVehicleRaycaster> wheel_raycaster(const SceneObject& vehicle) {
        return std::make_unique<WheelRaycaster>(dynamics, vehicle);
    }

    std::shared_ptr<physics_internal::StepHook> add_hook(physics_internal::StepHook hook) {
        auto handle = std::make_shared<physics_internal::StepHook>(std::move(hook));
        hooks.push_back(handle);
        return handle;
    }

    struct ClosestWithPart : btCollisionWorld::ClosestRayResultCallback {
        using ClosestRayResultCallback::ClosestRayResultCallback;
        int part = -1;
        const SceneObject* ignore = nullptr;  // with everything under it
        bool fixed_only = false;
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            if (!ClosestRayResultCallback::needsCollision(proxy)) return false;
            auto* co = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            // Bullet counts kinematic bodies apart from static ones; the second test makes sure a
            // body moved by code does not pass as fixed.
            if (fixed_only && co && (!co->isStaticObject() || co->isKinematicObject()))
                return false;
            return !ignore || !co || !belongs_to(*co, ignore);
        }
        btScalar addSingleResult(btCollisionWorld::LocalRayResult& r,
                                 bool normal_in_world) override {
            btScalar f = ClosestRayResultCallback::addSingleResult(r, normal_in_world);
            // For a compound Bullet puts the child's index here; a bare shape has no such
            // information and gives -1. It is set again at every accepted hit, so it must not keep
            // the child of a farther one.
            part = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
            return f;
        }
    };

    std::optional<RaycastHit> raycast(glm::vec3 origin, glm::vec3 direction, float max_distance,
                                      bool include_triggers, const SceneObject* ignore,
                                      bool fixed_only = false) {
        if (!valid_ray(origin, direction, max_distance)) return std::nullopt;
        // A ray may therefore build, move or wake bodies between steps. The boxes are updated next
        // because the ray search goes through them.
        sync();
        dynamics.updateAabbs();
        return cast(origin, direction, max_distance, include_triggers, ignore, fixed_only);
    }

    static bool valid_ray(glm::vec3 origin, glm::vec3 direction, float max_distance) {
        float len = glm::length(direction);
        // NaN or infinity in the direction shows in its length, so that one check covers it. A
        // length above 0 also guards the division in cast.
        return finite(origin) && std::isfinite(len) && len > 0.0f && std::isfinite(max_distance) &&
               max_distance > 0.0f;
    }

    // One ray against the bodies as they stand (sync first).
    std::optional<RaycastHit> cast(glm::vec3 origin, glm::vec3 direction, float max_distance,
                                   bool include_triggers, const SceneObject* ignore,
                                   bool fixed_only) {
        // Made unit length so that max_distance is in metres whatever the length of the direction:
        // (0, -2, 0) with a limit of 10 and a hit at fraction 0.3 gives a distance of 3.
        glm::vec3 dir = direction / glm::length(direction);
        btVector3 from = to_bt(origin), to = to_bt(origin + dir * max_distance);
        ClosestWithPart cb(from, to);
        cb.ignore = ignore;
        cb.fixed_only = fixed_only;
        cb.m_collisionFilterGroup = btBroadphaseProxy::AllFilter;
        cb.m_collisionFilterMask = include_triggers ? btBroadphaseProxy::AllFilter : kSolidGroup;
        dynamics.rayTest(from, to, cb);
        if (!cb.hasHit() || !cb.m_collisionObject) return std::nullopt;
        auto* b = static_cast<Body*>(cb.m_collisionObject->getUserPointer());
        // An object without a Body behind it, or whose collider has gone, counts as no hit. The
        // search is not repeated for something farther away.
        if (!b || !b->collider.alive()) return std::nullopt;
        RaycastHit hit;
        // The body's own collider is the answer unless a valid child index names another one just
        // below.
        hit.collider = b->collider.get();
        // A compound reports which of its children was hit.
        if (b->members.size() > 1 && cb.part >= 0 &&
            static_cast<std::size_t>(cb.part) < b->members.size())
            if (Collider* m = b->members[static_cast<std::size_t>(cb.part)].get()) hit.collider = m;
        hit.object = &hit.collider->object();
        hit.point = to_glm(cb.m_hitPointWorld);
        hit.normal = to_glm(cb.m_hitNormalWorld.normalized());
        hit.distance = static_cast<float>(cb.m_closestHitFraction) * max_distance;
        return hit;
    }
};

PhysicsWorld::PhysicsWorld(World& world) : impl_(std::make_unique<Impl>(world)) {}
PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::step(double dt) {
    impl_->step(dt);
}
std::optional<RaycastHit> PhysicsWorld::raycast(glm::vec3 origin, glm::vec3 direction,
                                                float max_distance, bool include_triggers,
                                                const SceneObject* ignore) {
    return impl_->raycast(origin, direction, max_distance, include_triggers, ignore);
}
std::optional<RaycastHit> PhysicsWorld::raycast_fixed(glm::vec3 origin, glm::vec3 direction,
                                                      float max_distance,
                                                      const SceneObject* ignore) {
    return impl_->raycast(origin, direction, max_distance, false, ignore, true);
}
// Syncs once for the whole batch, which is what makes it cheaper than single calls. hits has one
// entry per origin, in the same order, and an invalid ray leaves its entry empty.
void PhysicsWorld::raycast_fixed(const std::vector<glm::vec3>& origins, glm::vec3 direction,
                                 float max_distance, std::vector<std::optional<RaycastHit>>& hits) {
    hits.assign(origins.size(), std::nullopt);
    if (origins.empty()) return;
    impl_->sync();
    impl_->dynamics.updateAabbs();
    for (std::size_t i = 0; i < origins.size(); ++i)
        if (Impl::valid_ray(origins[i], direction, max_distance))
            hits[i] = impl_->cast(origins[i], direction, max_distance, false, nullptr, true);
}
// Includes the entries of mode none, which have no Bullet object, and leaves out colliders still
// waiting for a sync.
std::size_t PhysicsWorld::body_count() const {
    return impl_->bodies.size();
}
std::size_t PhysicsWorld::trigger_pair_count() const {
    return impl_->pairs.size();
}
void PhysicsWorld::add(Collider& collider) {
    impl_->add(collider);
}
void PhysicsWorld::remove(Collider& collider) {
    impl_->remove(collider);
}

namespace {

// The hook owns each world's physics, so it goes with the world; this table
// only finds it again.
std::unordered_map<const World*, std::weak_ptr<PhysicsWorld>>& physics_table() {
    static std::unordered_map<const World*, std::weak_ptr<PhysicsWorld>> table;
    return table;
}

}  // namespace

// Returns the physics of the World, making it and installing its step hook when there is none.
PhysicsWorld& physics_world(World& world) {
    auto& table = physics_table();
    if (auto it = table.find(&world); it != table.end())
        if (auto p = it->second.lock()) return *p;
    std::erase_if(table, [](auto& e) { return e.second.expired(); });
    auto physics = std::make_shared<PhysicsWorld>(world);
    table[&world] = physics;
    // The copy in the lambda is the only owner once this function returns: replacing or clearing
    // physics_hook destroys the physics and leaves earlier references dangling.
    world.physics_hook = [physics](double dt) { physics->step(dt); };
    return *physics;
}

// Does not create anything, so null is a normal answer. The pointer gives no ownership and is good
// only while the World keeps its hook.
PhysicsWorld* find_physics_world(const World& world) {
    auto& table = physics_table();
    auto it = table.find(&world);
    return it == table.end() ? nullptr : it->second.lock().get();
}

// Uses the current World and finds nothing when there is none.
std::optional<RaycastHit> raycast(glm::vec3 origin, glm::vec3 direction, float max_distance,
                                  bool include_triggers, const SceneObject* ignore) {
    World* w = World::current();
    if (!w) return std::nullopt;
    return physics_world(*w).raycast(origin, direction, max_distance, include_triggers, ignore);
}

// The camera's own World is searched, not the current one, and only as far as its far plane, so
// nothing beyond the drawn range is hit.
std::optional<RaycastHit> raycast_from_screen(const Camera& camera, float x, float y) {
    Ray ray = camera.screen_point_to_ray(x, y);
    World* w = camera.world();
    if (!w) return std::nullopt;
    return physics_world(*w).raycast(ray.origin, ray.direction, camera.far_plane);
}

namespace physics_internal {

// The one way from the functions below to impl_, so that none of them has to reach for the member
// itself.
struct Access {
    static PhysicsWorld::Impl& impl(PhysicsWorld& physics) { return *physics.impl_; }
};

// Whatever is added straight to this world must leave its user pointer null: the trigger, ray and
// wake code here takes any other value for a Body.
btDiscreteDynamicsWorld& dynamics(PhysicsWorld& physics) {
    return Access::impl(physics).dynamics;
}
std::optional<DynamicBody> dynamic_body(PhysicsWorld& physics, const SceneObject& object) {
    return Access::impl(physics).dynamic_body(object);
}
void set_center_of_mass_height(PhysicsWorld& physics, const SceneObject& object,
                               std::optional<float> height) {
    Access::impl(physics).set_com_height(object, height);
}
// Keep the returned handle for as long as the hook should run; a result thrown away removes it at
// once.
std::shared_ptr<StepHook> add_step_hook(PhysicsWorld& physics, StepHook hook) {
    return Access::impl(physics).add_hook(std::move(hook));
}
bool carries_loose_body(PhysicsWorld& physics, const SceneObject& machine) {
    return Access::impl(physics).carries_loose_body(machine);
}
std::unique_ptr<btVehicleRaycaster> make_wheel_raycaster(PhysicsWorld& physics,
                                                         const SceneObject& vehicle) {
    return Access::impl(physics).wheel_raycaster(vehicle);
}

}  // namespace physics_internal

}  // namespace sw
