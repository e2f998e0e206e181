#include "platform/physics/vehicle_controller.hpp"

#include <btBulletDynamicsCommon.h>

#include <BulletDynamics/Vehicle/btRaycastVehicle.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "platform/core/input.hpp"
#include "platform/core/log.hpp"
#include "platform/core/world.hpp"
#include "platform/physics/physics.hpp"
#include "platform/physics/physics_internal.hpp"
#include "platform/ui/widgets.hpp"

namespace sw {

namespace {

// Weak, so a controller destroyed without being disabled drops out.
std::vector<Ref<VehicleController>>& driving_list() {
    // Kept in the order of enabling: the last live entry is the one the player drives.
    static std::vector<Ref<VehicleController>> list;
    return list;
}

// Also sweeps out entries whose controller is gone, so forget(nullptr) does only the sweep.
void forget(VehicleController* c) {
    auto& list = driving_list();
    std::erase_if(list, [&](const Ref<VehicleController>& r) { return !r || r.get() == c; });
}

constexpr float kGravity = 9.81f;
constexpr float kAutoMotorAccel = 6.0f;  // m/s2 from rest when motorForce is 0
// The engine's pull falls with speed to this share at the top speed: a brisk
// pull-away, and no lunge onto the limit.
constexpr float kMotorShareAtTop = 0.5f;
constexpr float kAutoBrakeAccel = 8.0f;  // m/s2 when brakeForce is 0
constexpr float kCoastAccel = 1.2f;      // engine braking, m/s2
// m/s: slower than this the brake pedal reverses, and no input holds still.
constexpr float kStopSpeed = 0.5f;
constexpr float kReverseShare = 1.0f / 3.0f;  // of the top speed
// m/s below the top speed over which the engine's force fades out, so the
// machine settles on the limit instead of overshooting it; the same band
// above it takes the brakes from nothing to full.
constexpr float kLimitBand = 0.5f;
// At speed the lock narrows so a full turn asks at most this much sideways
// (m/s2): a heavy machine neither spins out nor leans hard.
constexpr float kMaxTurnAccel = 3.5f;
// Axle wheels within this much along the machine are one axle (anti-roll).
constexpr float kAxleTolerance = 0.3f;
// A machine left alone that stays within kRestDrift (m) and kRestTurn
// (degrees) of where it stood for kRestTime is held still: the springs and
// tyres of the raycast vehicle never quite settle, and the fraction of a
// millimetre they rock it each step would redraw every frame of a level where
// nothing moves. Its speed says little: the rocking comes in short jolts.
constexpr float kRestDrift = 0.005f;
constexpr float kRestTurn = 0.5f;
constexpr float kRestTime = 0.5f;

btVector3 to_bt(glm::vec3 v) {
    return {v.x, v.y, v.z};
}
glm::vec3 to_glm(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}

// Stream formatting gives "0.5" where std::to_string would give "0.500000".
std::string number(float v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

// Fields that are checked, one log line each at most.
enum Check : std::uint32_t {
    // Each check owns one bit of Impl::reported; two checks sharing a bit would silence each
    // other's warning.
    kRadius = 1u << 0,
    kRest = 1u << 1,
    kStiffness = 1u << 2,
    kDamping = 1u << 3,
    kFriction = 1u << 4,
    kMotor = 1u << 5,
    kBrake = 1u << 6,
    kMaxSteer = 1u << 7,
    kSteerTime = 1u << 8,
    kRoll = 1u << 9,
    kAntiRoll = 1u << 10,
    kComHeight = 1u << 11,
    kTopSpeed = 1u << 12,
    kNoWheels = 1u << 13,
    kNoBody = 1u << 14,
    kDeadWheel = 1u << 15,
    kSteeredCount = 1u << 16,
    kRadii = 1u << 17,
    kCentreTime = 1u << 18,
};

}  // namespace

struct VehicleController::Impl {
    struct Wheel {
        Ref<SceneObject> object;
        // Dead entries are left out of Impl::wheels, so the position there can differ from this
        // one; wheelRadii is looked up by this one.
        std::size_t index = 0;  // in the wheels field
        glm::vec3 rest{0.0f};   // centre along the machine's axes, world units
        glm::quat rest_rotation{1.0f, 0.0f, 0.0f, 0.0f};
        bool steered = false;
        float steer_sign = 1.0f;  // -1 behind the middle of the wheelbase
        // An index into Impl::wheels, set on both wheels of a pair; -1 means the wheel stands
        // alone and gets no anti-roll.
        int partner = -1;         // the other wheel of its axle
    };
    struct Inputs {
        float throttle = 0.0f, brake = 0.0f, steer = 0.0f;
        bool hand_brake = false;
    };
    // A checked copy of the owner's fields, taken afresh each step so that most edits act while
    // driving.
    struct Tuning {
        float radius, rest, stiffness, damping, friction, motor, brake, max_steer, steer_time,
            centre_time, roll, anti_roll, com_height;
    };

    VehicleController& owner;
    // Bits of Check. They are not cleared, so each warning comes once in the controller's life.
    std::uint32_t reported = 0;
    std::uint32_t missing_buttons = 0;  // reported missing, by button

    // Stays set through disabling: by then the wheels have been moved by the controller, and
    // measuring again would take their sprung and steered pose for the rest pose.
    bool prepared = false;
    bool com_set = false;
    std::optional<float> bad_top_speed;  // logged once the object is known
    std::vector<Wheel> wheels;
    float wheelbase = 0.0f;
    float com_height = 0.0f;  // asked of the physics

    std::shared_ptr<physics_internal::StepHook> hook;
    // Declared ahead of the vehicle, which keeps a raw pointer to it, so that it is destroyed
    // after the vehicle.
    std::unique_ptr<btVehicleRaycaster> raycaster;
    std::unique_ptr<btRaycastVehicle> vehicle;
    // The DynamicBody::build the vehicle was made for; another number means its body pointer may
    // be stale.
    std::uint64_t body_build = 0;
    // The body of the step under way: nothing can rebuild it between the
    // two hooks of one step.
    btRigidBody* stepping = nullptr;
    glm::vec3 body_offset{0.0f};
    std::vector<glm::vec3> connections;  // in the body's frame

    Inputs code;    // set by operations
    Inputs player;  // sampled in fixed_update
    bool was_current = false;
    float steer_amount = 0.0f;  // -1..1 of the lock, eased toward the input
    float steer_deg = 0.0f;
    // Where it stood when last enabled, for reset(); a reset waits for the
    // next step to take the body's speed away.
    glm::vec3 home_position{0.0f};
    glm::quat home_rotation{1.0f, 0.0f, 0.0f, 0.0f};
    bool resetting = false;
    float speed_ms = 0.0f;
    int on_ground = 0;
    // Held still (asleep in the physics) since it came to rest with no input.
    bool resting = false;
    float still_for = 0.0f;  // s at rest so far
    btTransform still_at;    // where it stood when that began
    Inputs last_in;          // of the step under way

    explicit Impl(VehicleController& o) : owner(o) {}

    // Asks the object for its path, so call it only once the controller belongs to an object;
    // set_top_speed stores its bad value for that reason.
    void warn_once(std::uint32_t what, const std::string& message) {
        if (reported & what) return;
        reported |= what;
        log::warning(owner.object().path() + " VehicleController: " + message);
    }

    float usable(float v, float fallback, float lo, float hi, std::uint32_t what,
                 const char* name) {
        // Both ends of the range are allowed, and NaN or infinity falls back too. A wheelRadius of
        // 0 lies under 0.05, so it reads as 0.5 with one log line.
        if (std::isfinite(v) && v >= lo && v <= hi) return v;
        warn_once(what, std::string(name) + " " + number(v) + " is not usable, using " +
                            number(fallback));
        return fallback;
    }

    float radius_of(const Wheel& w, const Tuning& t) {
        const auto& radii = owner.wheel_radii;
        // A wheelRadii list shorter than the wheels is fine: the wheels past its end take
        // wheelRadius.
        if (w.index >= radii.size()) return t.radius;
        return usable(radii[w.index], t.radius, 0.05f, 10.0f, kRadii, "wheelRadii entry");
    }

    Tuning tuning() {
        VehicleController& c = owner;
        Tuning t;
        t.radius = usable(c.wheel_radius, 0.5f, 0.05f, 10.0f, kRadius, "wheelRadius");
        t.rest = usable(c.suspension_rest, 0.3f, 0.02f, 5.0f, kRest, "suspensionRest");
        t.stiffness =
            usable(c.suspension_stiffness, 40.0f, 1.0f, 1000.0f, kStiffness, "suspensionStiffness");
        t.damping = usable(c.damping, 0.4f, 0.0f, 2.0f, kDamping, "damping");
        t.friction = usable(c.friction, 1.5f, 0.05f, 20.0f, kFriction, "friction");
        // Zero passes the check here and for the brake: before_step reads it as "work the force
        // out from the mass".
        t.motor = usable(c.motor_force, 0.0f, 0.0f, 1e8f, kMotor, "motorForce");
        t.brake = usable(c.brake_force, 0.0f, 0.0f, 1e8f, kBrake, "brakeForce");
        t.max_steer = usable(c.max_steer_angle, 35.0f, 0.0f, 80.0f, kMaxSteer, "maxSteerAngle");
        t.steer_time = usable(c.steer_time, 0.4f, 0.001f, 10.0f, kSteerTime, "steerTime");
        t.centre_time = usable(c.centre_time, 0.25f, 0.001f, 10.0f, kCentreTime, "centreTime");
        t.roll = usable(c.roll_influence, 0.1f, 0.0f, 1.0f, kRoll, "rollInfluence");
        t.anti_roll = usable(c.anti_roll, 40.0f, 0.0f, 1000.0f, kAntiRoll, "antiRoll");
        t.com_height =
            usable(c.center_of_mass_height, 0.0f, -10.0f, 10.0f, kComHeight, "centerOfMassHeight");
        return t;
    }

    PhysicsWorld* physics() {
        // Makes the world's physics if there is none yet; null only while the owner is in no
        // world.
        World* w = owner.world();
        return w ? &physics_world(*w) : nullptr;
    }

    // Wheel placements along the machine's own axes, taken once: later the
    // controller moves the wheels itself.
    bool prepare() {
        if (prepared) return true;
        const Transform& root = owner.transform();
        // Only the rotation is undone, so distances stay in world units. With the machine at (10,
        // 0, 0) turned 90 degrees about y, a wheel at (12, 0, 0) gets rest (0, 0, 2): two units
        // ahead.
        glm::quat inv = glm::inverse(root.rotation());
        wheels.clear();
        int dead = 0;
        for (std::size_t i = 0; i < owner.wheels.size(); ++i) {
            SceneObject* o = owner.wheels[i].get();
            // The machine's own object cannot be a wheel: place_wheels would move the very body it
            // follows.
            if (!o || o == &owner.object()) {
                ++dead;
                continue;
            }
            Wheel w;
            w.object = o;
            w.index = i;
            w.rest = inv * (o->transform().position() - root.position());
            w.rest_rotation = inv * o->transform().rotation();
            wheels.push_back(w);
        }
        if (dead > 0)
            warn_once(kDeadWheel, std::to_string(dead) + " of its wheels " +
                                      (dead == 1 ? "is" : "are") +
                                      " missing or the machine itself");
        if (wheels.empty()) {
            warn_once(kNoWheels, "no wheels: the machine is not driven");
            return false;
        }
        // Wheels at z = -1 and z = 2 give a wheelbase of 3 and a middle of 0.5.
        float zmin = wheels[0].rest.z, zmax = zmin, ysum = 0.0f;
        for (auto& w : wheels) {
            zmin = std::min(zmin, w.rest.z);
            zmax = std::max(zmax, w.rest.z);
            ysum += w.rest.y;
        }
        wheelbase = zmax - zmin;
        const float middle = 0.5f * (zmin + zmax);
        int steered = owner.steered_wheels;
        if (steered > static_cast<int>(wheels.size())) {
            warn_once(kSteeredCount, "steeredWheels " + std::to_string(steered) +
                                         " is more than its " + std::to_string(wheels.size()) +
                                         " wheels");
            steered = static_cast<int>(wheels.size());
        }
        for (std::size_t i = 0; i < wheels.size(); ++i) {
            Wheel& w = wheels[i];
            // A negative steeredWheels picks the wheels ahead of the middle; otherwise the first
            // that many live wheels steer. The millimetre of slack keeps rounding from making
            // wheels level with the middle count as front ones. If they all share one z, the
            // automatic choice steers none.
            w.steered = steered < 0 ? w.rest.z > middle + 1e-3f : static_cast<int>(i) < steered;
            // Steered wheels behind the middle turn the opposite way, so both ends work toward the
            // same turn.
            w.steer_sign = w.rest.z + 1e-3f >= middle ? 1.0f : -1.0f;
        }
        // Axles: each wheel on the left paired with the nearest one on the right.
        for (std::size_t i = 0; i < wheels.size(); ++i) {
            // Wheels at x = 0 belong to neither side and stay unpaired, as do those already taken.
            if (wheels[i].rest.x >= 0.0f || wheels[i].partner >= 0) continue;
            int best = -1;
            float best_dz = kAxleTolerance;
            for (std::size_t j = 0; j < wheels.size(); ++j) {
                if (wheels[j].rest.x <= 0.0f || wheels[j].partner >= 0) continue;
                float dz = std::abs(wheels[j].rest.z - wheels[i].rest.z);
                // Starting from the tolerance makes it the furthest match allowed. A left wheel at
                // z = 1.5 facing right wheels at 1.4 and -1.2 takes the first (0.1 apart); the
                // other is 2.7 away and out of reach.
                if (dz <= best_dz) {
                    best = static_cast<int>(j);
                    best_dz = dz;
                }
            }
            if (best >= 0) {
                wheels[i].partner = best;
                wheels[static_cast<std::size_t>(best)].partner = static_cast<int>(i);
            }
        }
        // The height is counted from the wheel centres: wheels averaging y = 0.4 with
        // centerOfMassHeight -0.1 ask for 0.3 above the object's origin. This is worked out once,
        // so later edits of that field do not reach the physics.
        com_height = ysum / static_cast<float>(wheels.size()) + tuning().com_height;
        prepared = true;
        return true;
    }

    void start() {
        PhysicsWorld* p = physics();
        if (!p || !prepare()) return;
        physics_internal::set_center_of_mass_height(*p, owner.object(), com_height);
        com_set = true;
        Ref<VehicleController> self(&owner);
        hook = physics_internal::add_step_hook(
            *p, [self](physics_internal::StepPhase phase, double dt) {
                VehicleController* c = self.get();
                if (!c || !c->impl_) return;
                guarded_step(*c, "physics step", [&] {
                    if (phase == physics_internal::StepPhase::before)
                        c->impl_->before_step(static_cast<float>(dt));
                    else
                        c->impl_->after_step(static_cast<float>(dt));
                });
            });
    }

    void stop() {
        hook.reset();
        if (vehicle) {
            if (PhysicsWorld* p = physics())
                if (auto b = physics_internal::dynamic_body(*p, owner.object());
                    b && b->build == body_build) {
                    b->body->forceActivationState(ACTIVE_TAG);
                    b->body->activate(true);
                }
        }
        vehicle.reset();
        raycaster.reset();
        stepping = nullptr;
        on_ground = 0;
        resting = false;
        still_for = 0.0f;
    }

    btRigidBody* body_for_step() {
        PhysicsWorld* p = physics();
        if (!p) return nullptr;
        auto b = physics_internal::dynamic_body(*p, owner.object());
        if (!b) {
            // The vehicle points at a body that may no longer exist, so it goes before anything
            // can use it. If a body turns up later, the next step builds a new vehicle.
            vehicle.reset();
            warn_once(kNoBody, "needs a dynamic Rigidbody and a solid collider on its object");
            return nullptr;
        }
        // Covers the first step and each rebuild of the body, such as after a change of mass or
        // shape.
        if (!vehicle || b->build != body_build) build(*p, *b);
        return b->body;
    }

    void build(PhysicsWorld& p, const physics_internal::DynamicBody& b) {
        const Tuning t = tuning();
        body_build = b.build;
        body_offset = b.offset;
        raycaster = physics_internal::make_wheel_raycaster(p, owner.object());
        btRaycastVehicle::btVehicleTuning tune;
        vehicle = std::make_unique<btRaycastVehicle>(tune, b.body, raycaster.get());
        vehicle->setCoordinateSystem(0, 1, 2);
        const std::vector<float> sag = sags(t);
        connections.clear();
        for (std::size_t i = 0; i < wheels.size(); ++i) {
            const Wheel& w = wheels[i];
            glm::vec3 c = w.rest + glm::vec3(0.0f, t.rest - sag[i], 0.0f) - body_offset;
            connections.push_back(c);
            btWheelInfo& info =
                vehicle->addWheel(to_bt(c), btVector3(0, -1, 0), btVector3(-1, 0, 0), t.rest,
                                  radius_of(w, t), tune, w.steered);
            info.m_maxSuspensionTravelCm = t.rest * 100.0f;
        }
        b.body->forceActivationState(DISABLE_DEACTIVATION);
        vehicle->resetSuspension();
        resting = false;
        still_for = 0.0f;
    }

    // How far each spring gives under the machine standing level, so at rest
    // every wheel sits where its object was placed. Level and at rest the
    // springs carry the weight and turn it neither way, and equal springs
    // give along a plane: s = a + b x + c z about the centre of mass.
    std::vector<float> sags(const Tuning& t) const {
        const std::size_t n = wheels.size();
        // Bullet multiplies spring force by the body's mass, so mass cancels out and the sags must
        // add up to g / stiffness: 9.81 / 40 is about 0.245 m over all wheels.
        const double total = kGravity / t.stiffness;
        double sx = 0, sz = 0, sxx = 0, szz = 0, sxz = 0;
        for (const Wheel& w : wheels) {
            const double x = w.rest.x - body_offset.x, z = w.rest.z - body_offset.z;
            sx += x;
            sz += z;
            sxx += x * x;
            szz += z * z;
            sxz += x * z;
        }
        // The rows say that the sags add up to the total, and that their moments about the centre
        // of mass along x and along z are zero.
        const double m[3][3] = {{static_cast<double>(n), sx, sz}, {sx, sxx, sxz}, {sz, sxz, szz}};
        auto det3 = [](const double a[3][3]) {
            return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
                   a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                   a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
        };
        const double det = det3(m);
        // The even share is kept when there is no single solution: four wheels at the default
        // stiffness give about 0.061 m each.
        double a = total / static_cast<double>(n), b = 0, c = 0;
        if (std::abs(det) > 1e-9) {  // else the wheels stand in a line: share evenly
            // Cramer's rule with the right-hand side (total, 0, 0).
            auto with = [&](int col) {
                double r[3][3];
                for (int i = 0; i < 3; ++i)
                    for (int j = 0; j < 3; ++j)
                        r[i][j] = j == col ? (i == 0 ? total : 0.0) : m[i][j];
                return det3(r) / det;
            };
            // Two wheels at z = 1 and two at z = -3, all at x = 1 or -1, give a = 5/16 and c =
            // 1/16 of the total. The front pair then sags 6/16 each and the rear pair 2/16: the
            // nearer wheels carry more.
            a = with(0);
            b = with(1);
            c = with(2);
        }
        std::vector<float> out;
        for (const Wheel& w : wheels) {
            const double s = a + b * (w.rest.x - body_offset.x) + c * (w.rest.z - body_offset.z);
            // A spring cannot pull, so a negative sag becomes 0. The upper bound keeps a fifth of
            // the rest length under very soft springs, at the price of the machine settling lower
            // than placed.
            out.push_back(std::clamp(static_cast<float>(s), 0.0f, 0.8f * t.rest));
        }
        return out;
    }

    void before_step(float dt) {
        stepping = nullptr;
        btRigidBody* body = body_for_step();
        if (!body || !vehicle || dt <= 0.0f) return;
        stepping = body;
        if (resetting) {
            // The step's sync has just moved the body to the reset pose.
            resetting = false;
            body->setLinearVelocity(btVector3(0, 0, 0));
            body->setAngularVelocity(btVector3(0, 0, 0));
            steer_amount = 0.0f;
        }
        Inputs in;
        in.throttle = std::clamp(std::max(player.throttle, code.throttle), 0.0f, 1.0f);
        in.brake = std::clamp(std::max(player.brake, code.brake), 0.0f, 1.0f);
        in.steer = std::clamp(player.steer + code.steer, -1.0f, 1.0f);
        in.hand_brake = player.hand_brake || code.hand_brake;
        last_in = in;
        if (resting) {
            // Input wakes it, and so does the physics: a contact, or code
            // moving the machine, makes the body active again.
            if (!wants_rest(in) || body->getActivationState() != ISLAND_SLEEPING)
                wake(*body);
            else
                return;
        }

        const Tuning t = tuning();
        const float mass = body->getInvMass() > 0.0f ? 1.0f / body->getInvMass() : 1.0f;
        const int n = vehicle->getNumWheels();
        const glm::vec3 forward = to_glm(body->getWorldTransform().getBasis().getColumn(2));
        const float v = glm::dot(to_glm(body->getLinearVelocity()), forward);

        const float vmax = owner.top_speed_ / 3.6f;
        const float vrev = vmax * kReverseShare;
        const float motor = t.motor > 0.0f ? t.motor : mass * kAutoMotorAccel;
        const float full_brake = t.brake > 0.0f ? t.brake : mass * kAutoBrakeAccel;

        float drive = 0.0f, brake = 0.0f;  // drive -1..1, brake 0..1 of full
        if (in.hand_brake) {
            brake = 1.0f;
        } else if (in.throttle > 0.0f && in.throttle >= in.brake) {
            if (v < -kStopSpeed)
                brake = in.throttle;  // rolling back: stop first
            else
                drive = in.throttle;
        } else if (in.brake > 0.0f) {
            if (v > kStopSpeed)
                brake = in.brake;
            else
                drive = -in.brake;
        }
        auto pull = [&](float speed, float limit) {
            const float share = limit > 0.0f ? std::clamp(speed / limit, 0.0f, 1.0f) : 1.0f;
            return motor * (1.0f - (1.0f - kMotorShareAtTop) * share) *
                   std::clamp((limit - speed) / kLimitBand, 0.0f, 1.0f);
        };
        float engine = 0.0f;
        if (drive > 0.0f)
            engine = drive * pull(v, vmax);
        else if (drive < 0.0f)
            engine = drive * pull(-v, vrev);
        // Over the limit (lowered, or downhill): brake down to it.
        const float over = v > vmax ? v - vmax : (v < -vrev ? -vrev - v : 0.0f);
        if (over > 0.0f) {
            engine = 0.0f;
            brake = std::max(brake, std::clamp(over / kLimitBand, 0.0f, 1.0f));
        }
        if (drive == 0.0f && brake == 0.0f)
            brake =
                std::abs(v) < kStopSpeed ? 1.0f : std::min(1.0f, kCoastAccel * mass / full_brake);

        // The wheel eases out toward the input over steerTime and back over
        // centreTime, so a tap is a small correction and a hold a full turn;
        // the lock at this speed scales it.
        const bool outward =
            in.steer * steer_amount >= 0.0f && std::abs(in.steer) > std::abs(steer_amount);
        const float step = dt / (outward ? t.steer_time : t.centre_time);
        steer_amount = std::abs(in.steer - steer_amount) <= step
                           ? in.steer
                           : steer_amount + (in.steer > steer_amount ? step : -step);
        float lock = t.max_steer;
        if (std::abs(v) > 0.1f && wheelbase > 0.0f)
            lock = std::min(lock, glm::degrees(std::atan(wheelbase * kMaxTurnAccel / (v * v))));
        steer_deg = steer_amount * lock;

        const float damper = 2.0f * t.damping * std::sqrt(t.stiffness);
        for (int i = 0; i < n; ++i) {
            btWheelInfo& info = vehicle->getWheelInfo(i);
            const Wheel& w = wheels[static_cast<std::size_t>(i)];
            info.m_suspensionStiffness = t.stiffness;
            info.m_wheelsDampingCompression = damper;
            info.m_wheelsDampingRelaxation = damper;
            info.m_frictionSlip = t.friction;
            info.m_rollInfluence = t.roll;
            info.m_maxSuspensionForce = mass * kGravity * 4.0f;
            vehicle->applyEngineForce(engine / static_cast<float>(n), i);
            // Bullet's brake is an impulse limit per step.
            vehicle->setBrake(brake * full_brake * dt / static_cast<float>(n), i);
            vehicle->setSteeringValue(w.steered ? glm::radians(steer_deg) * w.steer_sign : 0.0f, i);
        }
        vehicle->updateVehicle(dt);
        anti_roll(*body, t, mass, dt);

        on_ground = 0;
        for (int i = 0; i < n; ++i)
            on_ground += vehicle->getWheelInfo(i).m_raycastInfo.m_isInContact;
    }

    // Each axle's bar pushes the more compressed side up and the other
    // down by the same amount: no lift, only a turn against the roll.
    void anti_roll(btRigidBody& body, const Tuning& t, float mass, float dt) {
        if (t.anti_roll <= 0.0f) return;
        const btVector3 up = body.getWorldTransform().getBasis().getColumn(1);
        for (std::size_t i = 0; i < wheels.size(); ++i) {
            const int j = wheels[i].partner;
            // Also skips wheels without a partner, whose -1 is below every index.
            if (j < static_cast<int>(i)) continue;  // each pair once
            const btWheelInfo& a = vehicle->getWheelInfo(static_cast<int>(i));
            const btWheelInfo& b = vehicle->getWheelInfo(j);
            // With both wheels in the air there is no ground to push against, and the bar would
            // only spin the body.
            if (!a.m_raycastInfo.m_isInContact && !b.m_raycastInfo.m_isInContact) continue;
            // Positive when the first wheel is the more compressed: lengths 0.1 and 0.2 give 0.1.
            // With antiRoll 40, 1000 kg and dt 0.02 that is 80 N s up on its side and 80 down on
            // the other.
            const float diff =
                b.m_raycastInfo.m_suspensionLength - a.m_raycastInfo.m_suspensionLength;
            const btVector3 impulse = up * (t.anti_roll * mass * diff * dt);
            // Bullet's applyImpulse takes its point relative to the centre of mass, not in world
            // space.
            const btVector3 com = body.getCenterOfMassPosition();
            body.applyImpulse(impulse, a.m_raycastInfo.m_hardPointWS - com);
            body.applyImpulse(-impulse, b.m_raycastInfo.m_hardPointWS - com);
        }
    }

    void after_step(float dt) {
        btRigidBody* body = stepping;
        stepping = nullptr;
        if (!body || !vehicle || resting) return;
        const glm::vec3 forward = to_glm(body->getWorldTransform().getBasis().getColumn(2));
        speed_ms = glm::dot(to_glm(body->getLinearVelocity()), forward);
        place_wheels();
        settle(*body, dt);
    }

    // No input, and the wheel back to straight.
    bool wants_rest(const Inputs& in) const {
        return in.throttle == 0.0f && in.brake == 0.0f && in.steer == 0.0f && steer_amount == 0.0f;
    }

    // Every wheel on the ground.
    bool on_ground_all() const {
        for (int i = 0; i < vehicle->getNumWheels(); ++i)
            if (!vehicle->getWheelInfo(i).m_raycastInfo.m_isInContact) return false;
        return true;
    }

    // Counts the time it has stood still with nothing asked of it; then puts
    // the body to sleep where it stands, wheels and all left as they are.
    void settle(btRigidBody& body, float dt) {
        PhysicsWorld* p = physics();
        if (!wants_rest(last_in) || !on_ground_all() ||
            (p && physics_internal::carries_loose_body(*p, owner.object()))) {
            still_for = 0.0f;
            return;
        }
        const btTransform& now = body.getWorldTransform();
        const bool near =
            still_for > 0.0f && now.getOrigin().distance(still_at.getOrigin()) < kRestDrift &&
            glm::degrees(now.getRotation().angleShortestPath(still_at.getRotation())) < kRestTurn;
        if (!near) {
            still_for = dt;  // from here
            still_at = now;
            return;
        }
        still_for += dt;
        if (still_for < kRestTime) return;
        body.setLinearVelocity(btVector3(0, 0, 0));
        body.setAngularVelocity(btVector3(0, 0, 0));
        body.clearForces();
        body.forceActivationState(ISLAND_SLEEPING);
        speed_ms = 0.0f;
        resting = true;
    }

    void wake(btRigidBody& body) {
        resting = false;
        still_for = 0.0f;
        body.forceActivationState(DISABLE_DEACTIVATION);
        body.activate(true);
    }

    void place_wheels() {
        // Runs after the poses are written back, so this transform already holds the step's result
        // and the wheels do not trail a step behind.
        const Transform& root = owner.transform();
        const glm::vec3 origin = root.position();
        const glm::quat turn = root.rotation();
        for (int i = 0; i < vehicle->getNumWheels(); ++i) {
            btWheelInfo& info = vehicle->getWheelInfo(i);
            // Whole turns are dropped, or the growing angle would lose float precision on a long
            // drive and the spin would turn jerky.
            info.m_rotation = std::fmod(info.m_rotation, 2.0f * glm::pi<float>());
            const Wheel& w = wheels[static_cast<std::size_t>(i)];
            SceneObject* o = w.object.get();
            // A wheel object destroyed on the way is only not drawn in place; its ray goes on
            // carrying the machine.
            if (!o) continue;
            // Undoes the sum in build(): back from the body's frame to the object's origin, then
            // down by the spring's present length.
            glm::vec3 centre = connections[static_cast<std::size_t>(i)] + body_offset -
                               glm::vec3(0.0f, info.m_raycastInfo.m_suspensionLength, 0.0f);
            glm::quat steer = glm::angleAxis(info.m_steering, glm::vec3(0, 1, 0));
            glm::quat spin = glm::angleAxis(info.m_rotation, glm::vec3(1, 0, 0));
            o->transform().set_position(origin + turn * centre);
            // Read from the right: spin about the wheel's own x axis, then its placed rotation,
            // then steering about the machine's up axis, then the machine's own turn.
            o->transform().set_rotation(turn * steer * w.rest_rotation * spin);
        }
    }

    // One on-screen control: held while a pointer is down on it.
    bool held(const Ref<Button>& b, std::uint32_t bit) {
        Button* button = b.get();
        if (!button) {
            missing_buttons |= bit;
            return false;
        }
        // Clearing the bit lets a button that turns up and is lost again be reported a second
        // time.
        missing_buttons &= ~bit;
        return button->is_active_and_enabled() && button->pressed();
    }

    void sample_player() {
        Input& keys = input();
        const std::uint32_t before = missing_buttons;
        const bool accelerate = held(owner.accelerate_button, 1u);
        const bool brake = held(owner.brake_button, 2u);
        const bool left = held(owner.left_button, 4u);
        const bool right = held(owner.right_button, 8u);
        // Only buttons that went missing since the last sample: if accelerate and left are new,
        // the bits are 1 and 4, so fresh is 5.
        if (const std::uint32_t fresh = missing_buttons & ~before) {
            std::string names;
            const char* field[] = {"accelerateButton", "brakeButton", "leftButton", "rightButton"};
            for (int i = 0; i < 4; ++i)
                if (fresh & (1u << i)) names += std::string(names.empty() ? "" : ", ") + field[i];
            // True for a single bit: 4 & 3 is 0, while 5 & 4 is 4 and takes the plural.
            const bool one = (fresh & (fresh - 1)) == 0;
            log::warning(owner.object().path() + " VehicleController: no " + names +
                         (one ? ": that on-screen control does nothing"
                              : ": those on-screen controls do nothing"));
        }
        // Keys and pads drive only while the machine's controls are on
        // screen: not during an intro, nor once the level is over.
        if (const SceneObject* c = owner.driving_canvas.get(); c && !c->active_in_hierarchy()) {
            // The sample must be zeroed, not just left: before_step goes on using whatever stands
            // here. This drops the on-screen buttons as well. With no drivingCanvas set the check
            // is passed over.
            player.throttle = player.brake = player.steer = 0.0f;
            player.hand_brake = false;
            return;
        }
        // A pad's trigger or stick off its rest sets the amount; the arrow
        // keys it holds at the same time are not counted again.
        const float rt = keys.axis("RightTrigger");
        const float lt = keys.axis("LeftTrigger");
        const float lx = keys.axis("LeftX");
        const bool up = rt > 0.0f ? false : keys.key_held("Up");
        const bool down = lt > 0.0f ? false : keys.key_held("Down");
        const bool arrow_left = lx != 0.0f ? false : keys.key_held("Left");
        const bool arrow_right = lx != 0.0f ? false : keys.key_held("Right");
        // Any key or button means a full pedal; only a trigger on its own gives a part. W with the
        // trigger at 0.3 is still 1.
        player.throttle = std::max(accelerate || up || keys.key_held("W") ? 1.0f : 0.0f, rt);
        player.brake = std::max(brake || down || keys.key_held("S") ? 1.0f : 0.0f, lt);
        // Opposite keys cancel out, and a stick at 0.6 with D held adds up to 1.6, cut to 1.
        float steer = lx;
        if (right || arrow_right || keys.key_held("D")) steer += 1.0f;
        if (left || arrow_left || keys.key_held("A")) steer -= 1.0f;
        player.steer = std::clamp(steer, -1.0f, 1.0f);
        player.hand_brake = keys.key_held("Space");
    }

    void show_canvas() {
        if (SceneObject* c = owner.driving_canvas.get()) c->set_active(true);
    }
};

VehicleController::VehicleController() : impl_(std::make_unique<Impl>(*this)) {}

// Defined here, where Impl is complete, since unique_ptr needs the whole type to delete it.
VehicleController::~VehicleController() = default;

// The last enabled controller still alive; when it is disabled, the one enabled before it takes
// over. Null when none is enabled.
VehicleController* VehicleController::current() {
    forget(nullptr);
    auto& list = driving_list();
    return list.empty() ? nullptr : list.back().get();
}

void VehicleController::set_top_speed(float kmh) {
    if (!std::isfinite(kmh)) {
        // Scene data sets fields before the object may be asked its path.
        impl_->bad_top_speed = kmh;
        return;
    }
    // A negative speed reads as 0, at which the engine gives no pull and the brakes stop any
    // motion.
    top_speed_ = std::max(kmh, 0.0f);
}

float VehicleController::speed_kmh() const {
    // Negative in reverse. The last speed outlives stop(), so without a vehicle 0 is given
    // instead.
    return impl_->vehicle ? impl_->speed_ms * 3.6f : 0.0f;
}

float VehicleController::steer_angle() const {
    return impl_->steer_deg;
}

int VehicleController::wheels_on_ground() const {
    return impl_->vehicle ? impl_->on_ground : 0;
}

bool VehicleController::driving() const {
    // True from the first step that finds a dynamic body until the controller is disabled or that
    // body is lost.
    return impl_->vehicle != nullptr;
}

bool VehicleController::resting() const {
    return impl_->vehicle && impl_->resting;
}

void VehicleController::set_throttle(float amount) {
    // Holds until set again, with or without a player driving. NaN has to be caught first, because
    // std::clamp would let it through.
    impl_->code.throttle = std::isfinite(amount) ? std::clamp(amount, 0.0f, 1.0f) : 0.0f;
}

void VehicleController::set_brake(float amount) {
    impl_->code.brake = std::isfinite(amount) ? std::clamp(amount, 0.0f, 1.0f) : 0.0f;
}

void VehicleController::set_steer(float amount) {
    // Positive is to the right, the same way as the D key.
    impl_->code.steer = std::isfinite(amount) ? std::clamp(amount, -1.0f, 1.0f) : 0.0f;
}

void VehicleController::set_hand_brake(bool on) {
    impl_->code.hand_brake = on;
}

void VehicleController::reset() {
    Transform& t = transform();
    t.set_position(impl_->home_position);
    t.set_rotation(impl_->home_rotation);
    // The speeds can only be cleared once the next step has moved the body to this pose, so the
    // flag leaves that to before_step.
    impl_->resetting = true;
}

void VehicleController::on_enable() {
    // Upright: only its heading is kept.
    glm::vec3 forward = transform().forward();
    // A machine enabled nose-up with forward (0, 0.6, 0.8) keeps the heading (0, 0, 0.8). Pointing
    // straight up or down leaves no heading, and +z is used.
    forward.y = 0.0f;
    impl_->home_position = transform().position();
    impl_->home_rotation =
        look_rotation(glm::length(forward) > 1e-3f ? forward : glm::vec3(0, 0, 1));
    // Taken out first, so enabling moves the controller to the back of the list and does not enter
    // it twice.
    forget(this);
    driving_list().emplace_back(this);
    // The canvas is shown right below; this keeps the next fixed_update from showing it again.
    impl_->was_current = true;
    impl_->show_canvas();
    impl_->start();
}

// Runs ahead of the physics step, so the inputs sampled here act in the same fixed step.
void VehicleController::fixed_update() {
    if (impl_->bad_top_speed) {
        impl_->warn_once(kTopSpeed, "topSpeed " + number(*impl_->bad_top_speed) +
                                        " is not usable, kept at " + number(top_speed_));
        impl_->bad_top_speed.reset();
    }
    const bool now = current() == this;
    if (now) {
        // Control has come back from a controller enabled later, so this machine's canvas has to
        // be shown again.
        if (!impl_->was_current) impl_->show_canvas();
        impl_->sample_player();
    } else {
        // Only the player's share is dropped: a machine that is not current still obeys
        // set_throttle and the other operations.
        impl_->player = {};
    }
    impl_->was_current = now;
    // Enabled before its wheels were set (code builds them late): try again.
    if (!impl_->hook) impl_->start();
}

void VehicleController::on_disable() {
    forget(this);
    // The asked centre of mass stays in force: taking it back would build the body again, at rest,
    // each time the controller is switched off. on_destroy does that.
    impl_->stop();
    impl_->player = {};
    impl_->was_current = false;
}

void VehicleController::on_destroy() {
    if (World* w = world(); w && impl_->com_set)
        physics_internal::set_center_of_mass_height(physics_world(*w), object(), std::nullopt);
}

void VehicleController::describe(TypeBuilder<VehicleController>& t) {
    // Goes through the setter, so a top speed from scene data gets the same checks as one set by
    // code. The quoted names are what data refers to, so renaming one breaks existing scenes.
    t.property("topSpeed", &VehicleController::top_speed, &VehicleController::set_top_speed)
        .field("wheels", &VehicleController::wheels)
        .field("steeredWheels", &VehicleController::steered_wheels)
        .field("wheelRadius", &VehicleController::wheel_radius)
        .field("wheelRadii", &VehicleController::wheel_radii)
        .field("suspensionRest", &VehicleController::suspension_rest)
        .field("suspensionStiffness", &VehicleController::suspension_stiffness)
        .field("damping", &VehicleController::damping)
        .field("friction", &VehicleController::friction)
        .field("motorForce", &VehicleController::motor_force)
        .field("brakeForce", &VehicleController::brake_force)
        .field("maxSteerAngle", &VehicleController::max_steer_angle)
        .field("steerTime", &VehicleController::steer_time)
        .field("centreTime", &VehicleController::centre_time)
        .field("rollInfluence", &VehicleController::roll_influence)
        .field("antiRoll", &VehicleController::anti_roll)
        .field("centerOfMassHeight", &VehicleController::center_of_mass_height)
        .field("accelerateButton", &VehicleController::accelerate_button)
        .field("brakeButton", &VehicleController::brake_button)
        .field("leftButton", &VehicleController::left_button)
        .field("rightButton", &VehicleController::right_button)
        .field("drivingCanvas", &VehicleController::driving_canvas)
        .op("SetTopSpeed", &VehicleController::set_top_speed)
        .op("SetThrottle", &VehicleController::set_throttle)
        .op("SetBrake", &VehicleController::set_brake)
        .op("SetSteer", &VehicleController::set_steer)
        .op("SetHandBrake", &VehicleController::set_hand_brake)
        .op("Reset", &VehicleController::reset);
}

}  // namespace sw
