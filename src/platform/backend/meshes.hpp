#pragma once
// Primitive geometry for the 3D renderer. Every shape is centred on the
// origin and fills the unit cube (-0.5..0.5 on each axis), except the capsule,
// which is 1 across and 2 tall (a unit cylinder with half-sphere caps). The
// transform's scale sizes them.
//
// Triangles wind counter-clockwise seen from outside when read with the
// right-hand rule (cross(b - a, c - a) points out), so under the engine's
// left-handed view they come out clockwise on screen: the renderer's front face.

#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>

#include "platform/render/scene_render.hpp"

namespace sw {

struct MeshVertex {
    glm::vec3 position;
    glm::vec3 normal;
};

struct MeshData {
    std::vector<MeshVertex> vertices;
    std::vector<std::uint16_t> indices;  // triangles
};

// Round shapes come in detail levels, 0 the finest: the renderer draws
// far and small ones coarser, since their vertices cost the most on a
// software renderer. Flat shapes are the same at every level.
inline constexpr int kMeshDetails = 3;
bool has_detail_levels(MeshShape shape);
MeshData make_mesh(MeshShape shape, int detail = 0);

}  // namespace sw
