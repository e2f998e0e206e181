#pragma once
// Soft dark ellipses on the ground under moving things: every dynamic body
// that shows a mesh (machines, loads) gets one, sized by its footprint and
// fading as it rises. Worked out each drawn frame from the scene as it is;
// the renderer draws them with its effects, in one batch.

#include <vector>

#include <glm/vec3.hpp>

namespace sw {

class World;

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

}  // namespace sw
