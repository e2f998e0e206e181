#pragma once
// What physics components that drive a body themselves (the vehicle) need
// from the world behind PhysicsWorld. Only platform/physics sources include
// this; it names Bullet types. They reach the world's insides through
// PhysicsWorld's friend physics_internal::Access, defined in physics.cpp.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include <glm/vec3.hpp>

class btDiscreteDynamicsWorld;
class btRigidBody;
struct btVehicleRaycaster;

namespace sw {

class PhysicsWorld;
class SceneObject;

namespace physics_internal {

btDiscreteDynamicsWorld& dynamics(PhysicsWorld& physics);

struct DynamicBody {
    btRigidBody* body = nullptr;
    // A new number each time the body is built again (a shape, mass or
    // centre of mass change): a pointer kept from before may be gone.
    std::uint64_t build = 0;
    // The body's origin (its centre of mass) from the object's, along the
    // object's axes, in world units.
    glm::vec3 offset{0.0f};
};

// The object's dynamic body as the last step left it; none when the object
// has no dynamic Rigidbody with a live solid collider, or before the first
// step since one was enabled.
std::optional<DynamicBody> dynamic_body(PhysicsWorld& physics, const SceneObject& object);

// Puts the centre of mass of the object's dynamic body at this height
// (along the object's axes, world units, from its origin); across it stays
// where the shapes put it. nullopt goes back to the shapes' own. A change
// builds the body again at the next step (it starts at rest).
void set_center_of_mass_height(PhysicsWorld& physics, const SceneObject& object,
                               std::optional<float> height);

// Hooks into every step while the returned handle lives: `before` once the
// bodies follow their colliders and transforms and just ahead of the
// simulation, `after` once the poses are written back (before triggers).
enum class StepPhase { before, after };
using StepHook = std::function<void(StepPhase phase, double dt)>;
std::shared_ptr<StepHook> add_step_hook(PhysicsWorld& physics, StepHook hook);

// A loose dynamic body (a load, a block) touches the machine or one of its
// parts (forks, a boom): the machine should not sleep then, as the physics
// would put the load to sleep with it, and it would lag the parts later.
bool carries_loose_body(PhysicsWorld& physics, const SceneObject& machine);

// Rays for a vehicle's wheels: they hit solid bodies only (no triggers) and
// never the vehicle's own object or anything under it. Use it only while the
// physics world lives.
std::unique_ptr<btVehicleRaycaster> make_wheel_raycaster(PhysicsWorld& physics,
                                                         const SceneObject& vehicle);

}  // namespace physics_internal
}  // namespace sw
