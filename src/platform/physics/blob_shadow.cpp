/*
 * Casts one downward ray per moving body and turns the hit into an ellipse lying on the surface
 * below. Each pass walks the object tree to refresh cached poses, measures only the bodies whose
 * pose changed, casts their rays as one batch, then emits shadows in tree order. Entries not
 * reached by the walk are dropped at the end, so the cache follows the scene without being told of
 * removals.
 */
#include "platform/physics/blob_shadow.hpp"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/world.hpp"
#include "platform/physics/physics.hpp"
#include "platform/render/scene_render.hpp"

namespace sw {

namespace {

// A shadow a little wider than the footprint, as its soft edge eats into it.
constexpr float kPadding = 1.25f;

// Looks at the object alone, not its ancestors; both tree walks stop at a hidden object, which
// hides its whole subtree.
bool shown(const SceneObject& o) {
    return o.active_self() && !o.destroy_pending();
}

// A kinematic body counts as none: it gets no shadow of its own, and its meshes widen the
// footprint of the dynamic body above it.
Rigidbody* dynamic_body(const SceneObject& o) {
    auto* rb = o.get_component<Rigidbody>();
    return rb && !rb->is_kinematic ? rb : nullptr;
}

// The meshes' extent across (a), along (c) a heading on the ground, and
// their lowest point.
struct Footprint {
    glm::vec3 across, along;
    float lo_a = INFINITY, hi_a = -INFINITY, lo_c = INFINITY, hi_c = -INFINITY;
    float lo_y = INFINITY;

    // The limits start inverted, so this holds until a mesh corner has been added.
    bool empty() const { return !(hi_a >= lo_a); }

    void add(const SceneObject& o, const glm::mat4& model) {
        for (auto& c : o.components()) {
            auto* mesh = dynamic_cast<const MeshRenderer*>(c.get());
            if (!mesh || !mesh->enabled()) continue;
            // Corners are taken in mesh space: one unit on a side, except a capsule, which is two
            // units tall. The model matrix supplies the real size.
            float half_y = mesh->shape == MeshShape::capsule ? 1.0f : 0.5f;
            for (float x : {-0.5f, 0.5f})
                for (float y : {-half_y, half_y})
                    for (float z : {-0.5f, 0.5f}) {
                        glm::vec3 p(model * glm::vec4(x, y, z, 1.0f));
                        float a = glm::dot(p, across), b = glm::dot(p, along);
                        lo_a = std::min(lo_a, a);
                        hi_a = std::max(hi_a, a);
                        lo_c = std::min(lo_c, b);
                        hi_c = std::max(hi_c, b);
                        lo_y = std::min(lo_y, p.y);
                    }
        }
    }

    // Children with a body of their own cast their own shadow.
    void walk(const SceneObject& o, const glm::mat4& parent) {
        for (auto& child : o.children()) {
            if (!shown(*child) || dynamic_body(*child)) continue;
            const Transform& t = child->transform();
            glm::mat4 model =
                glm::translate(parent, t.local_position()) * glm::mat4_cast(t.local_rotation());
            model = glm::scale(model, t.local_scale());
            add(*child, model);
            walk(*child, model);
        }
    }
};

// The body's heading flattened onto the ground; a body on its nose or tail
// uses its up axis instead.
glm::vec3 heading(const Transform& t) {
    // Perpendicular unit axes cannot both be near vertical, so when forward is too steep to give a
    // steady direction, up has a long flat part.
    for (glm::vec3 axis : {t.forward(), t.up()}) {
        glm::vec3 flat(axis.x, 0.0f, axis.z);
        if (glm::length(flat) > 0.2f) return glm::normalize(flat);
    }
    return {0.0f, 0.0f, 1.0f};
}

// The footprint of a body and its meshes, and where its ray starts.
Footprint footprint_of(const SceneObject& body) {
    const Transform& t = body.transform();
    Footprint f;
    f.along = heading(t);
    f.across = {f.along.z, 0.0f, -f.along.x};
    glm::mat4 model = t.local_to_world_matrix();
    f.add(body, model);
    f.walk(body, model);
    return f;
}

// Both axes are flat unit vectors, so the middles rebuild a world x and z, with y left at 0. With
// along = +z and across = +x, limits 2..6 and -1..3 give (4, 0, 1).
glm::vec3 middle_of(const Footprint& f) {
    return f.across * ((f.lo_a + f.hi_a) * 0.5f) + f.along * ((f.lo_c + f.hi_c) * 0.5f);
}

std::optional<BlobShadow> shadow_from(const Footprint& f, const std::optional<RaycastHit>& hit) {
    if (!hit) return std::nullopt;
    // A body sunk into the ground counts as touching it. Lowest point 3 over ground at 1 gives
    // height 2, alpha 0.45 * 0.5 = 0.225 and spread 1.25 * 1.25 = 1.5625.
    float height = std::max(f.lo_y - hit->point.y, 0.0f);
    float alpha = kBlobShadowAlpha * std::clamp(1.0f - height / kBlobShadowFade, 0.0f, 1.0f);
    if (alpha < 0.01f) return std::nullopt;

    glm::vec3 n =
        glm::length(hit->normal) > 0.5f ? glm::normalize(hit->normal) : glm::vec3(0, 1, 0);
    // Higher up, the shadow spreads as it fades.
    float spread = kPadding * (1.0f + 0.5f * height / kBlobShadowFade);
    // Removes the part along the normal, so the ellipse lies in the slope instead of cutting
    // through it.
    auto on_ground = [&](glm::vec3 v) { return v - n * glm::dot(v, n); };
    BlobShadow s;
    s.centre = hit->point;
    s.normal = n;
    s.half_across = on_ground(f.across) * ((f.hi_a - f.lo_a) * 0.5f * spread);
    s.half_along = on_ground(f.along) * ((f.hi_c - f.lo_c) * 0.5f * spread);
    s.alpha = alpha;
    return s;
}

}  // namespace

void collect_blob_shadows(const World& world, std::vector<BlobShadow>& out) {
    BlobShadowCache().collect(world, out);
}

void BlobShadowCache::collect(const World& world, std::vector<BlobShadow>& out) {
    out.clear();
    PhysicsWorld* physics = find_physics_world(world);
    if (!physics) {
        bodies_.clear();
        return;
    }
    for (auto& [key, b] : bodies_) b.seen = false;
    order_.clear();
    moved_.clear();
    for (auto& root : world.persistent_roots()) visit(*root);
    for (auto& root : world.scene_roots()) visit(*root);

    std::vector<Footprint> prints;
    std::vector<glm::vec3> origins;
    std::vector<Body*> cast;
    for (Body* b : moved_) {
        Footprint f = footprint_of(*b->object);
        // Skipping before the pushes keeps prints, origins and cast on the same index. The shadow
        // was already reset, so the body stays without one until its pose changes.
        if (f.empty() || !std::isfinite(f.lo_y)) continue;
        glm::vec3 middle = middle_of(f);
        prints.push_back(f);
        // Starting half a unit above the lowest point lets the ray still find ground the body has
        // sunk into slightly; the ray is longer by the same amount, so it reaches the full fade
        // height below the body.
        origins.emplace_back(middle.x, f.lo_y + 0.5f, middle.z);
        cast.push_back(b);
    }
    std::vector<std::optional<RaycastHit>> hits;
    physics->raycast_fixed(origins, {0.0f, -1.0f, 0.0f}, kBlobShadowFade + 0.5f, hits);
    for (std::size_t i = 0; i < cast.size(); ++i) cast[i]->shadow = shadow_from(prints[i], hits[i]);
    for (const Body* b : order_)
        if (b->shadow) out.push_back(*b->shadow);
    std::erase_if(bodies_, [](const auto& e) { return !e.second.seen; });
}

void BlobShadowCache::visit(const SceneObject& o) {
    if (!shown(o)) return;
    if (dynamic_body(o)) {
        // Pointers to map elements survive later insertions, so order_ and moved_ can hold them
        // while the walk adds more bodies.
        Body& b = bodies_[&o];
        const Transform& t = o.transform();
        glm::vec3 position = t.position();
        glm::quat rotation = t.rotation();
        // A new body, or a new object where a removed one was.
        bool fresh = b.object.get() != &o;
        // The comparison is exact, so even a tiny drift costs a new measurement and ray.
        if (fresh || position != b.position || rotation != b.rotation) {
            b.object = const_cast<SceneObject*>(&o);
            b.position = position;
            b.rotation = rotation;
            b.shadow.reset();
            moved_.push_back(&b);
        }
        b.seen = true;
        order_.push_back(&b);
    }
    for (auto& child : o.children()) visit(*child);
}

}  // namespace sw
