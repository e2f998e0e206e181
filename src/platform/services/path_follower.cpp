/*
 * Moves its object along a list of waypoints at a set speed, one step per update. index_ is the
 * waypoint being walked to, moving_ says whether update() does anything, and finished_ marks a
 * path walked to its end, which Play() does not start again; only Restart() clears it. Missing or
 * destroyed waypoints are skipped, with one warning for each index.
 */
#include "platform/services/path_follower.hpp"

#include <cmath>
#include <string>

#include <glm/geometric.hpp>

#include "platform/core/log.hpp"
#include "platform/core/transform.hpp"
#include "platform/core/world.hpp"

namespace sw {

namespace {

// Arrivals allowed in one frame: a looped path whose points sit on top of
// each other (or an absurd speed) would otherwise never use up its distance.
constexpr std::size_t kArrivalsPerWaypoint = 4;

// NaN fails the comparison too and becomes 0.
float usable_speed(float s) {
    return s > 0.0f ? s : 0.0f;
}

}  // namespace

void PathFollower::describe(TypeBuilder<PathFollower>& t) {
    t.field("waypoints", &PathFollower::waypoints);
    t.field("speed", &PathFollower::speed);
    t.field("loop", &PathFollower::loop);
    t.field("faceDirection", &PathFollower::faceDirection);
    t.field("playOnStart", &PathFollower::playOnStart);
    t.op("Play", &PathFollower::Play);
    t.op("Stop", &PathFollower::Stop);
    t.op("SetSpeed", &PathFollower::SetSpeed);
    t.op("Restart", &PathFollower::Restart);
}

void PathFollower::start() {
    if (playOnStart) Play();
}

void PathFollower::Play() {
    warned_none_ = false;
    moving_ = !finished_;
}

void PathFollower::Stop() {
    moving_ = false;
}

void PathFollower::SetSpeed(float value) {
    speed = usable_speed(value);
}

void PathFollower::Restart() {
    finished_ = false;
    warned_none_ = false;
    for (std::size_t i = 0; i < waypoints.size(); ++i) {
        if (SceneObject* w = live_waypoint(i)) {
            // index_ stays on the waypoint the object is put on; if neither moves, the next update
            // reaches it at distance 0, spends nothing and goes on to the one after.
            index_ = i;
            transform().set_position(w->transform().position());
            moving_ = true;
            return;
        }
    }
    index_ = 0;
    moving_ = false;
    warn_none_left();
}

SceneObject* PathFollower::live_waypoint(std::size_t i) {
    if (SceneObject* w = waypoints[i].get()) return w;
    // Grown on demand because the list may have got longer since the last warning; i must be below
    // waypoints.size().
    if (warned_.size() < waypoints.size()) warned_.resize(waypoints.size(), false);
    if (!warned_[i]) {
        warned_[i] = true;
        log::warning("PathFollower on '" + object().path() + "': waypoint " + std::to_string(i) +
                     " is missing or destroyed; skipped");
    }
    return nullptr;
}

void PathFollower::warn_none_left() {
    if (warned_none_) return;
    warned_none_ = true;
    log::warning("PathFollower on '" + object().path() +
                 "': no waypoint left to follow; standing still");
}

void PathFollower::face(glm::vec3 travel) {
    travel.y = 0.0f;
    // With height removed, a purely vertical move leaves no direction to turn to, so the rotation
    // is kept.
    if (!faceDirection || glm::dot(travel, travel) <= 1e-12f) return;
    transform().set_rotation(look_rotation(travel));
}

void PathFollower::update() {
    if (!moving_) return;
    const std::size_t n = waypoints.size();
    if (n == 0) {
        moving_ = false;
        warn_none_left();
        return;
    }
    float budget = usable_speed(speed) * time().delta_time();
    if (!(budget > 0.0f)) return;

    const glm::vec3 start = transform().position();
    glm::vec3 pos = start;
    glm::vec3 travel{0.0f};
    // Spends the frame's distance over as many waypoints as it reaches: with 5 units left, a point
    // 2 away is reached and 3 go towards the next. With three waypoints the cap is 4 * 3 + 1 = 13
    // arrivals; what is left then is dropped.
    for (std::size_t arrivals = 0; arrivals < kArrivalsPerWaypoint * n + 1; ++arrivals) {
        SceneObject* target = nullptr;
        for (std::size_t checked = 0; checked < n && !target; ++checked) {
            if (index_ >= n) {
                if (!loop) break;
                index_ = 0;
            }
            target = live_waypoint(index_);
            if (!target) ++index_;
        }
        if (!target) {
            bool any_left = false;
            for (const auto& w : waypoints) any_left = any_left || w.alive();
            if (!any_left) warn_none_left();
            if (index_ >= n && !loop) {
                // The last waypoints are gone: the walk ends where it is.
                index_ = n - 1;
                finished_ = true;
            } else {
                // finished_ stays false here, so Play() can set it moving again; the % brings an
                // index of n back to 0.
                index_ %= n;
            }
            moving_ = false;
            break;
        }
        const glm::vec3 to = target->transform().position();
        const float dist = glm::distance(pos, to);
        // A waypoint at the current position gives no direction, so the last real leg is kept for
        // face().
        if (to != pos) travel = to - pos;
        if (budget < dist) {
            pos = move_toward(pos, to, budget);
            break;
        }
        budget -= dist;
        pos = to;
        if (index_ + 1 >= n && !loop) {
            finished_ = true;
            moving_ = false;
            break;
        }
        ++index_;
    }
    if (pos != start) transform().set_position(pos);
    face(travel);
}

}  // namespace sw
