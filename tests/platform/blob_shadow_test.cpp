// Shadows under moving bodies: where they lie, how big, how dark, and the
// bodies that get none.
#include "platform/physics/blob_shadow.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "platform/core/world.hpp"
#include "platform/physics/physics.hpp"
#include "platform/render/scene_render.hpp"

namespace {

using glm::vec3;

class BlobShadows : public ::testing::Test {
  protected:
    void SetUp() override { sw::register_physics_types(sw::types()); }

    sw::SceneObject& fixed(const std::string& name, vec3 position, vec3 size) {
        auto& o = w.create_object(name);
        o.transform().set_position(position);
        sw::add_registered<sw::BoxCollider>(o)->size = size;
        return o;
    }
    // A body floating where it is put, showing a box mesh of that size
    // on a child, as machines carry their models.
    sw::SceneObject& crate(vec3 position, vec3 size, float yaw = 0.0f) {
        auto& o = w.create_object("Crate");
        o.transform().set_position(position);
        o.transform().set_euler_angles({0, yaw, 0});
        sw::add_registered<sw::BoxCollider>(o)->size = size;
        sw::add_registered<sw::Rigidbody>(o)->use_gravity = false;
        auto& model = w.create_object("Model", &o);
        model.transform().set_local_scale(size);
        sw::add_registered<sw::MeshRenderer>(model);
        return o;
    }
    std::vector<sw::BlobShadow> shadows() {
        w.run_frame(1.0 / 50.0);
        std::vector<sw::BlobShadow> out;
        sw::collect_blob_shadows(w, out);
        return out;
    }

    sw::World w;
};

TEST_F(BlobShadows, LieOnTheGroundUnderTheFootprintAlongTheHeading) {
    fixed("Ground", {0, -0.5f, 0}, {40, 1, 40});
    crate({3, 0.5f, -2}, {2, 1, 4}, 90);  // heading along +x
    auto s = shadows();
    ASSERT_EQ(s.size(), 1u);
    EXPECT_NEAR(glm::distance(s[0].centre, vec3(3, 0, -2)), 0.0f, 1e-3f);
    EXPECT_NEAR(s[0].normal.y, 1.0f, 1e-4f);
    // Half the footprint, padded for the soft edge, turned with the body.
    EXPECT_NEAR(glm::distance(s[0].half_along, vec3(2.5f, 0, 0)), 0.0f, 1e-3f);
    EXPECT_NEAR(glm::distance(s[0].half_across, vec3(0, 0, -1.25f)), 0.0f, 1e-3f);
    EXPECT_FLOAT_EQ(s[0].alpha, sw::kBlobShadowAlpha);
}

struct Height {
    float bottom;  // of the crate above the ground
    float alpha;   // share of the full darkness, 0 for none
    float spread;  // size against the shadow on the ground
};

class BlobShadowHeights : public BlobShadows, public ::testing::WithParamInterface<Height> {};

TEST_P(BlobShadowHeights, FadeAndSpreadAsTheBodyRises) {
    Height h = GetParam();
    fixed("Ground", {0, -0.5f, 0}, {40, 1, 40});
    crate({0, h.bottom + 0.5f, 0}, {2, 1, 2});
    auto s = shadows();
    if (h.alpha == 0.0f) {
        EXPECT_TRUE(s.empty());
        return;
    }
    ASSERT_EQ(s.size(), 1u);
    EXPECT_NEAR(s[0].centre.y, 0.0f, 1e-3f);
    EXPECT_NEAR(s[0].alpha, sw::kBlobShadowAlpha * h.alpha, 1e-3f);
    EXPECT_NEAR(glm::length(s[0].half_along), 1.25f * h.spread, 1e-3f);
}

constexpr Height kHeights[] = {
    {0.0f, 1.0f, 1.0f},   // resting
    {2.0f, 0.5f, 1.25f},  // halfway up the fade
    {3.9f, 0.025f, 1.4875f},
    {4.5f, 0.0f, 0.0f},  // too high: none
};
INSTANTIATE_TEST_SUITE_P(Table, BlobShadowHeights, ::testing::ValuesIn(kHeights));

TEST_F(BlobShadows, FallOnFixedSurfacesOnlyAndNeedGroundBelow) {
    fixed("Ground", {0, -0.5f, 0}, {10, 1, 10});
    fixed("Deck", {0, 1.0f, 0}, {3, 0.2f, 3});  // top at 1.1
    crate({0, 1.6f, 0}, {1, 1, 1});             // on the deck
    crate({0, 2.6f, 0}, {1, 1, 1});             // on that crate: the deck again
    crate({30, 0.5f, 0}, {1, 1, 1});            // past the ground's edge: none
    auto s = shadows();
    ASSERT_EQ(s.size(), 2u);
    for (auto& shadow : s) EXPECT_NEAR(shadow.centre.y, 1.1f, 1e-3f);
    EXPECT_GT(s[0].alpha, s[1].alpha);
}

TEST_F(BlobShadows, OnlyDynamicBodiesThatShowAMesh) {
    fixed("Ground", {0, -0.5f, 0}, {40, 1, 40});
    auto& lift = crate({-5, 0.5f, 0}, {1, 1, 1});
    lift.get_component<sw::Rigidbody>()->is_kinematic = true;
    auto& bare = crate({5, 0.5f, 0}, {1, 1, 1});
    bare.find_child("Model")->get_component<sw::MeshRenderer>()->set_enabled(false);
    auto& hidden = crate({10, 0.5f, 0}, {1, 1, 1});
    hidden.set_active(false);
    EXPECT_TRUE(shadows().empty());
}

// Kept from frame to frame, as the renderer does.
class CachedBlobShadows : public BlobShadows {
  protected:
    std::vector<sw::BlobShadow> cached() {
        w.run_frame(1.0 / 50.0);
        std::vector<sw::BlobShadow> out;
        cache.collect(w, out);
        return out;
    }
    sw::BlobShadowCache cache;
};

TEST_F(CachedBlobShadows, AMovedBodyGetsANewShadowAStillOneKeepsItsOwn) {
    fixed("Pad A", {0, -0.5f, 0}, {4, 1, 4});
    auto& pad_b = fixed("Pad B", {10, -0.5f, 0}, {4, 1, 4});
    fixed("Deck", {20, 0.5f, 0}, {4, 1, 4});  // top at 1
    auto& a = crate({0, 0.5f, 0}, {1, 1, 1});
    crate({10, 0.5f, 0}, {1, 1, 1});
    auto first = cached();
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(cached().size(), 2u);

    a.transform().set_position({20, 1.5f, 0});  // onto the deck
    a.transform().set_euler_angles({0, 90, 0});
    // The still body is not measured again: its ground moving away leaves
    // its shadow as it was.
    pad_b.transform().set_position({10, -2.0f, 0});
    auto s = cached();
    ASSERT_EQ(s.size(), 2u);
    EXPECT_NEAR(glm::distance(s[0].centre, vec3(20, 1, 0)), 0.0f, 1e-3f);
    EXPECT_NEAR(glm::distance(s[0].half_along, vec3(0.625f, 0, 0)), 0.0f, 1e-3f);
    EXPECT_EQ(s[1].centre, first[1].centre);
    EXPECT_EQ(s[1].alpha, first[1].alpha);
}

TEST_F(CachedBlobShadows, AStillBodyShowsWhatAFreshLookWouldSee) {
    fixed("Ground", {0, -0.5f, 0}, {40, 1, 40});
    crate({3, 1.5f, -2}, {2, 1, 4}, 30);
    cached();
    auto kept = cached();
    std::vector<sw::BlobShadow> fresh;
    sw::collect_blob_shadows(w, fresh);
    ASSERT_EQ(kept.size(), 1u);
    ASSERT_EQ(fresh.size(), 1u);
    EXPECT_EQ(kept[0].centre, fresh[0].centre);
    EXPECT_EQ(kept[0].half_along, fresh[0].half_along);
    EXPECT_EQ(kept[0].alpha, fresh[0].alpha);
}

TEST_F(CachedBlobShadows, ARemovedOrHiddenBodyLosesItsShadow) {
    fixed("Ground", {0, -0.5f, 0}, {40, 1, 40});
    auto& gone = crate({-5, 0.5f, 0}, {1, 1, 1});
    auto& hidden = crate({0, 0.5f, 0}, {1, 1, 1});
    crate({5, 0.5f, 0}, {1, 1, 1});
    ASSERT_EQ(cached().size(), 3u);
    w.destroy(gone);
    hidden.set_active(false);
    auto s = cached();
    ASSERT_EQ(s.size(), 1u);
    EXPECT_NEAR(s[0].centre.x, 5.0f, 1e-3f);
    EXPECT_EQ(cache.size(), 1u) << "nothing kept for bodies no longer shown";

    // Shown again where it was put meanwhile.
    hidden.transform().set_position({0, 0.5f, 8});
    hidden.set_active(true);
    s = cached();
    ASSERT_EQ(s.size(), 2u);
    EXPECT_NEAR(s[0].centre.z, 8.0f, 1e-3f);
}

TEST(BlobShadowsWithoutPhysics, AWorldWithoutPhysicsHasNone) {
    sw::World w;
    w.create_object("Mesh").add_component<sw::MeshRenderer>();
    std::vector<sw::BlobShadow> out(3);
    sw::collect_blob_shadows(w, out);
    EXPECT_TRUE(out.empty());
}

}  // namespace
