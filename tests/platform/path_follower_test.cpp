/*
 * Checks a component that walks its object along a list of waypoints, by running frames of 0.1 s
 * and comparing the position with distances worked out by hand. The fixture owns a world with one
 * walker; follow() gives it a path, run_frame() moves it, and warnings() collects what the
 * follower logged meanwhile. The tests cover corners, loops, heading, speed, time scale and
 * restart, then paths whose waypoints are gone, unset or all in one place.
 */
#include "platform/services/path_follower.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "platform/core/log.hpp"
#include "platform/core/world.hpp"
#include "platform/data/registry.hpp"

namespace {

// Slack for float error that adds up over the frames. Where the walker must stand exactly on a
// waypoint, the tests use EXPECT_EQ instead.
constexpr float kEps = 1e-4f;

class PathFollowerTest : public ::testing::Test {
  protected:
    // Runs once before the first test of the suite, so the type is registered by the time follow()
    // calls add_registered.
    static void SetUpTestSuite() { sw::types().add<sw::PathFollower>(); }

    void SetUp() override {
        sw::log::set_quiet(true);
        walker = &w.create_object("Walker");
        log_start = sw::log::line_count();
    }
    void TearDown() override { sw::log::set_quiet(false); }

    // Adds a follower to the walker and creates one object per point. The walker starts at the
    // origin unless a test moves it, so the first leg leads from there to points[0]. Speed is per
    // second: 3 gives 0.3 in a 0.1 s frame.
    sw::PathFollower* follow(const std::vector<glm::vec3>& points, float speed, bool loop = false) {
        auto* p = sw::add_registered<sw::PathFollower>(*walker);
        for (std::size_t i = 0; i < points.size(); ++i) {
            auto& wp = w.create_object("Point" + std::to_string(i));
            wp.transform().set_position(points[i]);
            p->waypoints.emplace_back(&wp);
            stops.push_back(&wp);
        }
        p->speed = speed;
        p->loop = loop;
        return p;
    }

    glm::vec3 pos() const { return walker->transform().position(); }

    // Filters by name so that lines from other parts of the platform do not upset the counts.
    std::vector<std::string> warnings() {
        std::vector<std::string> out;
        for (auto& line : sw::log::lines_since(log_start))
            if (line.find("PathFollower") != std::string::npos) out.push_back(line);
        return out;
    }

    sw::World w;
    sw::SceneObject* walker = nullptr;
    // The waypoint objects in path order, so that a test can destroy one by its index.
    std::vector<sw::SceneObject*> stops;
    std::size_t log_start = 0;
};

void expect_near(glm::vec3 a, glm::vec3 b) {
    EXPECT_NEAR(a.x, b.x, kEps);
    EXPECT_NEAR(a.y, b.y, kEps);
    EXPECT_NEAR(a.z, b.z, kEps);
}

TEST_F(PathFollowerTest, CoversExactDistanceEachFrameThroughCorners) {
    // 0.3 a frame along an L: the fourth frame turns the corner at x = 1.
    follow({{1, 0, 0}, {1, 0, 1}, {1, 0, 3}}, 3.0f);
    // After four frames 1.2 has been walked: 1 up to the corner and the remaining 0.2 along z. The
    // turn must not cost any distance.
    const std::vector<glm::vec3> expected = {
        {0.3f, 0, 0}, {0.6f, 0, 0}, {0.9f, 0, 0}, {1, 0, 0.2f},
        {1, 0, 0.5f}, {1, 0, 0.8f}, {1, 0, 1.1f},
    };
    for (std::size_t f = 0; f < expected.size(); ++f) {
        w.run_frame(0.1);
        SCOPED_TRACE("frame " + std::to_string(f));
        expect_near(pos(), expected[f]);
    }
}

TEST_F(PathFollowerTest, StopsOnTheLastWaypointWithoutOvershoot) {
    auto* p = follow({{1, 0, 0}, {2, 0, 0}}, 7.0f);  // 0.7 a frame: 2 is not a multiple
    // The third frame would reach 2.1 and has to be cut short at 2; the other seven must leave the
    // walker there.
    for (int f = 0; f < 10; ++f) w.run_frame(0.1);
    EXPECT_EQ(pos(), glm::vec3(2, 0, 0));
    EXPECT_FALSE(p->is_moving());
    EXPECT_EQ(p->current_index(), 1u);
    p->Play();  // nothing left to walk
    w.run_frame(0.1);
    EXPECT_EQ(pos(), glm::vec3(2, 0, 0));
    EXPECT_FALSE(p->is_moving());
}

TEST_F(PathFollowerTest, LoopWrapsToTheFirstWaypoint) {
    // A unit square of perimeter 4 from the first corner, 0.5 a frame.
    auto* p = follow({{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}, 5.0f, true);
    for (int f = 0; f < 9; ++f) w.run_frame(0.1);  // 4.5: once round and half a side
    expect_near(pos(), {0.5f, 0, 0});
    // The lap closes at waypoint 0 after 4.0, so the walker is now heading for waypoint 1.
    EXPECT_EQ(p->current_index(), 1u);
    EXPECT_TRUE(p->is_moving());
}

TEST_F(PathFollowerTest, FacesTheDirectionOfTravelAboutUpOnly) {
    auto* p = follow({{2, 1, 0}, {2, 1, 2}}, 5.0f);  // the climb must not pitch it
    p->faceDirection = true;
    w.run_frame(0.1);
    expect_near(walker->transform().forward(), glm::normalize(glm::vec3(1, 0, 0)));
    for (int f = 0; f < 5; ++f) w.run_frame(0.1);
    // The first leg is sqrt(5), about 2.24, long. Six frames cover 3.0, so the walker is well into
    // the leg along z.
    expect_near(walker->transform().forward(), {0, 0, 1});
    // Standing at the end keeps the last heading.
    w.run_frame(0.1);
    expect_near(walker->transform().forward(), {0, 0, 1});
}

TEST_F(PathFollowerTest, SpeedChangesAndStopTakeEffectAtOnce) {
    auto* p = follow({{10, 0, 0}}, 1.0f);
    w.run_frame(0.1);
    expect_near(pos(), {0.1f, 0, 0});
    p->SetSpeed(4.0f);
    w.run_frame(0.1);
    expect_near(pos(), {0.5f, 0, 0});
    // A negative speed must not walk backwards, and NaN must not get into the position, from where
    // it could never be removed by adding.
    for (float bad : {-2.0f, std::numeric_limits<float>::quiet_NaN()}) {
        p->SetSpeed(bad);
        w.run_frame(0.1);
        expect_near(pos(), {0.5f, 0, 0});
    }
    p->speed = std::numeric_limits<float>::quiet_NaN();  // set directly, not through SetSpeed
    w.run_frame(0.1);
    expect_near(pos(), {0.5f, 0, 0});
    p->SetSpeed(2.0f);
    p->Stop();
    w.run_frame(0.1);
    EXPECT_FALSE(p->is_moving());
    expect_near(pos(), {0.5f, 0, 0});
    p->Play();
    w.run_frame(0.1);
    expect_near(pos(), {0.7f, 0, 0});
}

TEST_F(PathFollowerTest, TimeScaleZeroFreezesIt) {
    follow({{10, 0, 0}}, 2.0f);
    w.run_frame(0.1);
    w.time().time_scale = 0;
    for (int f = 0; f < 5; ++f) w.run_frame(0.1);
    expect_near(pos(), {0.2f, 0, 0});
    // At half scale a 0.1 s frame counts as 0.05 s, so speed 2 adds 0.1 to the 0.2 already walked.
    w.time().time_scale = 0.5f;
    w.run_frame(0.1);
    expect_near(pos(), {0.3f, 0, 0});
}

TEST_F(PathFollowerTest, RestartGoesBackToTheFirstWaypoint) {
    auto* p = follow({{1, 0, 0}, {1, 0, 5}}, 10.0f);
    p->playOnStart = false;
    w.run_frame(0.1);
    EXPECT_EQ(pos(), glm::vec3(0, 0, 0));
    EXPECT_FALSE(p->is_moving());
    p->Play();
    // One unit a frame: the first reaches (1, 0, 0), the next two go along z to 2.
    for (int f = 0; f < 3; ++f) w.run_frame(0.1);
    expect_near(pos(), {1, 0, 2});
    p->Restart();
    // Restart() itself puts the walker on waypoint 0, before another frame has run.
    EXPECT_EQ(pos(), glm::vec3(1, 0, 0));
    EXPECT_EQ(p->current_index(), 0u);
    w.run_frame(0.1);
    expect_near(pos(), {1, 0, 1});
}

TEST_F(PathFollowerTest, DestroyedWaypointIsSkippedWithOneWarning) {
    follow({{1, 0, 0}, {5, 0, 5}, {1, 0, 2}}, 5.0f);
    w.run_frame(0.1);
    // The object goes at the end of the next frame, in which the walker gets to (1, 0, 0). The
    // frame after that sets off for the third point.
    w.destroy(*stops[1]);
    for (int f = 0; f < 2; ++f) w.run_frame(0.1);
    // Straight on from the first waypoint to the third.
    expect_near(pos(), {1, 0, 0.5f});
    for (int f = 0; f < 5; ++f) w.run_frame(0.1);
    EXPECT_EQ(pos(), glm::vec3(1, 0, 2));
    auto lines = warnings();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("/Walker"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("waypoint 1"), std::string::npos) << lines[0];
}

TEST_F(PathFollowerTest, NoWaypointLeftStandsStillWithAWarning) {
    struct Case {
        const char* name;
        bool loop;
        bool empty_list;
    };
    for (const Case& c : {Case{"once", false, false}, Case{"loop", true, false},
                          Case{"empty", false, true}, Case{"empty loop", true, true}}) {
        SCOPED_TRACE(c.name);
        walker = &w.create_object(std::string("Walker ") + c.name);
        walker->transform().set_position({3, 0, 3});
        auto& gone = w.create_object("Gone");
        // Taken while the object is alive, so this becomes a reference whose target has gone,
        // unlike the one below that never had a target.
        sw::Ref<sw::SceneObject> dead(&gone);
        w.destroy(gone);
        w.run_frame(0.1);  // destroys happen at the end of a frame
        log_start = sw::log::line_count();
        auto* p = follow({}, 5.0f, c.loop);
        if (!c.empty_list) {
            p->waypoints.emplace_back();  // never set
            p->waypoints.push_back(dead);
        }
        for (int f = 0; f < 4; ++f) w.run_frame(0.1);
        EXPECT_EQ(pos(), glm::vec3(3, 0, 3));
        EXPECT_FALSE(p->is_moving());
        auto lines = warnings();
        // One line for each of the two bad waypoints and one for having none left. The four frames
        // must not repeat them.
        EXPECT_EQ(lines.size(), c.empty_list ? 1u : 3u);
        bool none_left = false;
        for (auto& l : lines)
            none_left = none_left || l.find("no waypoint left") != std::string::npos;
        EXPECT_TRUE(none_left);
        p->Restart();  // nothing to go back to either
        EXPECT_EQ(pos(), glm::vec3(3, 0, 3));
    }
}

TEST_F(PathFollowerTest, LoopOfCoincidentPointsEndsTheFrame) {
    // No distance is ever used up here; the frame must still end.
    auto* p =
        follow({{1, 0, 0}, {1, 0, 0}, {1, 0, 0}}, std::numeric_limits<float>::infinity(), true);
    // The leg from the origin uses up 1 of an infinite distance and the loop's own legs use 0, so
    // the follower needs another way to stop than running out of distance.
    w.run_frame(0.1);
    EXPECT_EQ(pos(), glm::vec3(1, 0, 0));
    EXPECT_TRUE(p->is_moving());
}

}  // namespace
