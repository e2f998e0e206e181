#include "platform/backend/meshes.hpp"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

namespace sw {

namespace {

constexpr float kPi = 3.14159265358979f;
// Segments around round shapes and stacks from pole to pole, by detail level.
constexpr int kSegments[kMeshDetails] = {24, 12, 6};
constexpr int kStacks[kMeshDetails] = {16, 8, 4};

struct Builder {
    MeshData mesh;
    int segments = kSegments[0];

    std::uint16_t vertex(glm::vec3 p, glm::vec3 n) {
        mesh.vertices.push_back({p, n});
        return static_cast<std::uint16_t>(mesh.vertices.size() - 1);
    }

    // Winds the triangle so it faces `outward`, whatever order it came in:
    // one rule for every shape instead of getting each loop's order right.
    void triangle(std::uint16_t a, std::uint16_t b, std::uint16_t c, glm::vec3 outward) {
        const auto& v = mesh.vertices;
        glm::vec3 n = glm::cross(v[b].position - v[a].position, v[c].position - v[a].position);
        if (glm::dot(n, outward) < 0) std::swap(b, c);
        mesh.indices.insert(mesh.indices.end(), {a, b, c});
    }

    // A flat quad a-b-c-d around its edge, with its own normal.
    void quad(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, glm::vec3 n) {
        auto ia = vertex(a, n);
        auto ib = vertex(b, n);
        auto ic = vertex(c, n);
        auto id = vertex(d, n);
        triangle(ia, ib, ic, n);
        triangle(ia, ic, id, n);
    }

    // A flat disc of radius 0.5 at height y facing up (+1) or down (-1).
    void disc(float y, float facing) {
        glm::vec3 n{0, facing, 0};
        auto centre = vertex({0, y, 0}, n);
        for (int i = 0; i <= segments; ++i) {
            float a = 2 * kPi * static_cast<float>(i) / segments;
            glm::vec2 c{std::cos(a), std::sin(a)};
            auto v = vertex({0.5f * c.x, y, 0.5f * c.y}, n);
            if (i > 0) triangle(centre, static_cast<std::uint16_t>(v - 1), v, n);
        }
    }

    // Rings of a round shape from top to bottom: each ring is a height, a
    // radius and the normal's rise; neighbouring rings are joined.
    struct Ring {
        float y, radius, normal_y, normal_xz;
    };
    void lathe(const std::vector<Ring>& rings) {
        std::uint16_t previous = 0;
        for (std::size_t r = 0; r < rings.size(); ++r) {
            const Ring& ring = rings[r];
            auto start = static_cast<std::uint16_t>(mesh.vertices.size());
            for (int i = 0; i <= segments; ++i) {
                float a = 2 * kPi * static_cast<float>(i) / segments;
                glm::vec2 c{std::cos(a), std::sin(a)};
                glm::vec3 n{ring.normal_xz * c.x, ring.normal_y, ring.normal_xz * c.y};
                vertex({ring.radius * c.x, ring.y, ring.radius * c.y}, n);
            }
            if (r > 0) {
                for (int i = 0; i < segments; ++i) {
                    auto a = static_cast<std::uint16_t>(previous + i);
                    auto b = static_cast<std::uint16_t>(start + i);
                    const auto& v = mesh.vertices;
                    glm::vec3 out = v[a].normal + v[b].normal + v[a + 1].normal + v[b + 1].normal;
                    // Poles make zero-area triangles; harmless and skipped here.
                    if (rings[r - 1].radius > 0)
                        triangle(a, b, static_cast<std::uint16_t>(a + 1), out);
                    if (ring.radius > 0)
                        triangle(static_cast<std::uint16_t>(a + 1), b,
                                 static_cast<std::uint16_t>(b + 1), out);
                }
            }
            previous = start;
        }
    }
};

MeshData box() {
    Builder b;
    for (int axis = 0; axis < 3; ++axis) {
        for (float s : {-1.0f, 1.0f}) {
            glm::vec3 n{0}, t{0}, u{0};
            n[axis] = s;
            // Two axes across the face, so t x u = n (counter-clockwise outside).
            glm::vec3 up = axis == 1 ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
            t = glm::cross(up, n);
            u = glm::cross(n, t);
            glm::vec3 c = 0.5f * n;
            b.quad(c - 0.5f * t - 0.5f * u, c + 0.5f * t - 0.5f * u, c + 0.5f * t + 0.5f * u,
                   c - 0.5f * t + 0.5f * u, n);
        }
    }
    return b.mesh;
}

MeshData plane() {
    Builder b;
    b.quad({-0.5f, 0, -0.5f}, {0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}, {-0.5f, 0, 0.5f}, {0, 1, 0});
    return b.mesh;
}

MeshData cylinder(int detail) {
    Builder b;
    b.segments = kSegments[detail];
    b.lathe({{0.5f, 0.5f, 0, 1}, {-0.5f, 0.5f, 0, 1}});
    b.disc(0.5f, 1);
    b.disc(-0.5f, -1);
    return b.mesh;
}

MeshData cone(int detail) {
    Builder b;
    b.segments = kSegments[detail];
    // The slant's normal: out and up by the ratio of radius to height.
    glm::vec2 n = glm::normalize(glm::vec2(1.0f, 0.5f));
    b.lathe({{0.5f, 0, n.y, n.x}, {-0.5f, 0.5f, n.y, n.x}});
    b.disc(-0.5f, -1);
    return b.mesh;
}

// A sphere of radius 0.5; capsule: the halves pulled 0.5 up and down, with
// the equator doubled so the band between is the cylinder.
MeshData round(bool capsule, int detail) {
    Builder b;
    b.segments = kSegments[detail];
    const int stacks = kStacks[detail];
    std::vector<Builder::Ring> rings;
    for (int i = 0; i <= stacks; ++i) {
        float lat = kPi * (0.5f - static_cast<float>(i) / stacks);
        float sy = std::sin(lat), cx = std::cos(lat);
        if (!capsule) {
            rings.push_back({0.5f * sy, 0.5f * cx, sy, cx});
            continue;
        }
        if (i * 2 == stacks) {
            rings.push_back({0.5f, 0.5f, 0, 1});
            rings.push_back({-0.5f, 0.5f, 0, 1});
            continue;
        }
        float offset = i * 2 < stacks ? 0.5f : -0.5f;
        rings.push_back({offset + 0.5f * sy, 0.5f * cx, sy, cx});
    }
    b.lathe(rings);
    return b.mesh;
}

// A ramp rising toward +z: full bottom and back, sloped top, triangle sides.
MeshData wedge() {
    Builder b;
    const float h = 0.5f;
    b.quad({-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {-h, -h, h}, {0, -1, 0});
    b.quad({-h, -h, h}, {h, -h, h}, {h, h, h}, {-h, h, h}, {0, 0, 1});
    b.quad({-h, -h, -h}, {h, -h, -h}, {h, h, h}, {-h, h, h}, glm::normalize(glm::vec3(0, 1, -1)));
    for (float s : {-h, h}) {
        glm::vec3 n{s > 0 ? 1.0f : -1.0f, 0, 0};
        auto a = b.vertex({s, -h, -h}, n);
        auto c = b.vertex({s, -h, h}, n);
        auto d = b.vertex({s, h, h}, n);
        b.triangle(a, c, d, n);
    }
    return b.mesh;
}

}  // namespace

bool has_detail_levels(MeshShape shape) {
    return shape == MeshShape::cylinder || shape == MeshShape::sphere || shape == MeshShape::cone ||
           shape == MeshShape::capsule;
}

MeshData make_mesh(MeshShape shape, int detail) {
    detail = std::clamp(detail, 0, kMeshDetails - 1);
    switch (shape) {
        case MeshShape::box:
            return box();
        case MeshShape::cylinder:
            return cylinder(detail);
        case MeshShape::sphere:
            return round(false, detail);
        case MeshShape::plane:
            return plane();
        case MeshShape::cone:
            return cone(detail);
        case MeshShape::capsule:
            return round(true, detail);
        case MeshShape::wedge:
            return wedge();
    }
    return box();
}

}  // namespace sw
