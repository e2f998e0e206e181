#pragma once
// Soft dark ellipses on the ground under moving things: every dynamic body
// that shows a mesh (machines, loads) gets one, sized by its footprint and
// fading as it rises. Worked out each drawn frame from the scene as it is,
// except for bodies that have not moved since; the renderer draws them with
// its effects, in one batch.

#include <optional>
#include <unordered_map>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "platform/core/ref.hpp"

namespace sw {

class World;
class SceneObject;

struct BlobShadow {
    glm::vec3 centre{0.0f};  // on the ground
    glm::vec3 normal{0.0f, 1.0f, 0.0f};
    glm::vec3 half_across{0.0f};  // half the ellipse along the body's right, on the ground
    glm::vec3 half_along{0.0f};   // and along its heading
    float alpha = 0.0f;
};

// Heights over which a shadow fades out (m), and its darkness on the ground.
inline constexpr float kBlobShadowFade = 4.0f;
inline constexpr float kBlobShadowAlpha = 0.45f;

// Dynamic Rigidbodies on active objects with at least one enabled
// MeshRenderer under them, each over a fixed collider (ground, decks,
// buildings) within the fade height. Nothing without a physics world.
void collect_blob_shadows(const World& world, std::vector<BlobShadow>& out);

// The same, kept from frame to frame: a body whose pose has not changed
// (asleep, parked) keeps last frame's shadow without a mesh walk or a ray,
// and the rays for the others go out together. A body's own parts moving
// while the body holds still do not reshape its shadow.
class BlobShadowCache {
  public:
    void collect(const World& world, std::vector<BlobShadow>& out);
    std::size_t size() const { return bodies_.size(); }

  private:
    struct Body {
        Ref<SceneObject> object;
        glm::vec3 position{0.0f};
        glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
        std::optional<BlobShadow> shadow;
        bool seen = false;
    };
    void visit(const SceneObject& o);

    std::unordered_map<const SceneObject*, Body> bodies_;
    std::vector<Body*> order_;  // this frame's bodies, in scene order
    std::vector<Body*> moved_;  // of those, the ones to work out again
};

}  // namespace sw
