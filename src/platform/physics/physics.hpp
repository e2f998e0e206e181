#pragma once
// Colliders, rigid bodies, trigger volumes and ray casts. Each world gets one
// PhysicsWorld on first use; it runs in the world's physics hook, once per
// fixed step, after fixed_update.
//
// An object with colliders and no Rigidbody is static: its colliders follow
// the transform. A kinematic Rigidbody follows the transform too and pushes
// dynamic bodies; a dynamic one writes its pose back to the transform after
// each step. A trigger collider never blocks anything: it reports enter, stay
// and exit (on both objects) for shapes that really overlap it, when at least
// one of the two objects has a Rigidbody.

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include <glm/vec3.hpp>

#include "platform/core/behaviour.hpp"
#include "platform/data/registry.hpp"

namespace sw {

class World;
class Camera;
class PhysicsWorld;
namespace physics_internal {
struct Access;  // see physics_internal.hpp
}

class Collider : public Behaviour {
  public:
    glm::vec3 center{0.0f};  // in the object's own space
    bool is_trigger = false;

    void on_enable() override;
    void on_disable() override;
};

class BoxCollider : public Collider {
    SW_COMPONENT(BoxCollider)
  public:
    glm::vec3 size{1.0f};
    static void describe(TypeBuilder<BoxCollider>& t);
};

class SphereCollider : public Collider {
    SW_COMPONENT(SphereCollider)
  public:
    float radius = 0.5f;
    static void describe(TypeBuilder<SphereCollider>& t);
};

// Along the object's y axis; height is end to end, caps included.
class CapsuleCollider : public Collider {
    SW_COMPONENT(CapsuleCollider)
  public:
    float radius = 0.5f;
    float height = 2.0f;
    static void describe(TypeBuilder<CapsuleCollider>& t);
};

// Along the object's y axis.
class CylinderCollider : public Collider {
    SW_COMPONENT(CylinderCollider)
  public:
    float radius = 0.5f;
    float height = 2.0f;
    static void describe(TypeBuilder<CylinderCollider>& t);
};

// Makes its object's first solid collider a moving body. Changes take effect
// at the next physics step.
class Rigidbody : public Component {
    SW_COMPONENT(Rigidbody)
  public:
    float mass = 1.0f;  // kg; a non-positive mass reads as 1
    bool is_kinematic = false;
    bool use_gravity = true;
    // Grip of its surfaces; two touching bodies grip by the product of theirs
    // (bodies without a Rigidbody have 0.5).
    float friction = 0.5f;
    static void describe(TypeBuilder<Rigidbody>& t);
};

struct RaycastHit {
    SceneObject* object = nullptr;  // valid until the end of the frame
    Collider* collider = nullptr;
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};
    float distance = 0.0f;
};

class PhysicsWorld {
  public:
    explicit PhysicsWorld(World& world);
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // One step: bodies brought in line with their colliders, the
    // simulation, poses written back, trigger callbacks.
    void step(double dt);

    // The nearest collider along the ray (direction need not be unit),
    // skipping `ignore` and everything under it.
    std::optional<RaycastHit> raycast(glm::vec3 origin, glm::vec3 direction, float max_distance,
                                      bool include_triggers = false,
                                      const SceneObject* ignore = nullptr);
    // The same, seeing only solid colliders without a rigid body (ground,
    // walls, buildings): nothing that moves or can be knocked about.
    std::optional<RaycastHit> raycast_fixed(glm::vec3 origin, glm::vec3 direction,
                                            float max_distance,
                                            const SceneObject* ignore = nullptr);
    // Many of those along one direction, the bodies brought in line once for
    // all of them rather than once a ray: hits[i] answers origins[i].
    void raycast_fixed(const std::vector<glm::vec3>& origins, glm::vec3 direction,
                       float max_distance, std::vector<std::optional<RaycastHit>>& hits);

    std::size_t body_count() const;
    std::size_t trigger_pair_count() const;

    // Used by colliders as they are enabled and disabled.
    void add(Collider& collider);
    void remove(Collider& collider);

  private:
    friend struct physics_internal::Access;
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The world's physics, made and hooked into world.physics_hook on first use.
PhysicsWorld& physics_world(World& world);
// The world's physics if it has any yet (never makes one).
PhysicsWorld* find_physics_world(const World& world);

// Ray casts in the current world (none when there is no world).
std::optional<RaycastHit> raycast(glm::vec3 origin, glm::vec3 direction, float max_distance,
                                  bool include_triggers = false,
                                  const SceneObject* ignore = nullptr);
// Through a screen pixel (top-left origin) of that camera, up to its far plane.
std::optional<RaycastHit> raycast_from_screen(const Camera& camera, float x, float y);

// BoxCollider, SphereCollider, CapsuleCollider, CylinderCollider, Rigidbody.
void register_physics_types(TypeRegistry& registry);

}  // namespace sw
