/*
 * Decides when a tagged load counts as set down. Each physics step inside the volume compares the
 * load's position with its last one, and a running rest time grows or falls back to zero. Loads
 * are timed separately, but the first to rest long enough settles the zone for good.
 */
#include "levelplay/SettleTrigger.hpp"

#include <algorithm>
#include <cmath>

#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/vector_relational.hpp>

#include "platform/core/world.hpp"
#include "platform/physics/physics.hpp"

namespace sw::game {

void SettleTrigger::on_trigger_stay(sw::SceneObject& other) {
    if (settled_ || !other.compare_tag(tag)) return;
    auto it = std::find_if(inside_.begin(), inside_.end(),
                           [&](const Load& l) { return l.object.get() == &other; });
    if (it == inside_.end()) it = inside_.insert(inside_.end(), Load{&other});
    const float dt = sw::clock_of(*this).fixed_delta_time();
    const glm::vec3 at = other.transform().position();
    // Rounding can push the dot product just past 1, where acos gives NaN; the clamp prevents
    // that.
    const float tilt = glm::degrees(
        std::acos(std::clamp(glm::dot(other.transform().up(), glm::vec3(0, 1, 0)), -1.0f, 1.0f)));
    it->whole = wholeInside && wholly_inside(other);
    // The speed limit becomes a distance per step: 0.05 m/s at a 0.02 s step allows 0.001 m. A new
    // load's negative time fails the test, so its first step only records a pose.
    const bool resting = it->still >= 0.0f && glm::length(at - it->last) <= maxSpeed * dt &&
                         tilt <= maxTilt && (!wholeInside || it->whole);
    it->still = resting ? it->still + dt : 0.0f;
    it->last = at;
    show_lines();
    // The small margin absorbs rounding error in the summed steps.
    if (it->still + 1e-4f < seconds) return;
    // Settled: the lines stay as they are, the load being inside.
    settled_ = true;
    // Cleared without calling show_lines, which would turn the lines back.
    inside_.clear();
    onSettled.invoke();
}

void SettleTrigger::show_lines() {
    const bool lit = std::any_of(inside_.begin(), inside_.end(),
                                 [](const Load& l) { return l.object && l.whole; });
    if (lit == lit_) return;
    lit_ = lit;
    // Colours are saved afresh at each lighting, before being overwritten.
    if (lit) own_colors_.assign(lines.size(), sw::Color{});
    for (std::size_t i = 0; i < lines.size(); ++i) {
        sw::MeshRenderer* line = lines[i].get();
        if (!line) continue;  // a missing line just stays as it is
        if (lit) {
            own_colors_[i] = line->color;
            line->color = insideColor;
        } else if (i < own_colors_.size()) {
            line->color = own_colors_[i];
        }
    }
}

bool SettleTrigger::wholly_inside(const sw::SceneObject& other) const {
    const auto* mine = object().get_component<sw::BoxCollider>();
    const auto* theirs = other.get_component<sw::BoxCollider>();
    if (!mine || !theirs) return false;
    const glm::vec3 half = mine->size * 0.5f;
    // The three bits of the index pick the signs: corner 5 is +x, -y, +z. Boxes are convex, so
    // eight corners inside mean the whole load is inside.
    for (int corner = 0; corner < 8; ++corner) {
        const glm::vec3 sign((corner & 1) ? 1.0f : -1.0f, (corner & 2) ? 1.0f : -1.0f,
                             (corner & 4) ? 1.0f : -1.0f);
        const glm::vec3 world =
            other.transform().transform_point(theirs->center + sign * theirs->size * 0.5f);
        // Measured in the zone's own frame, so a rotated bay works too.
        const glm::vec3 local = object().transform().inverse_transform_point(world) - mine->center;
        if (glm::any(glm::greaterThan(glm::abs(local), half))) return false;
    }
    return true;
}

void SettleTrigger::on_trigger_exit(sw::SceneObject& other) {
    // Loads whose object no longer exists are dropped here as well.
    std::erase_if(inside_, [&](const Load& l) { return !l.object || l.object.get() == &other; });
    if (!settled_) show_lines();
}

void SettleTrigger::describe(sw::TypeBuilder<SettleTrigger>& t) {
    t.field("seconds", &SettleTrigger::seconds)
        .field("maxSpeed", &SettleTrigger::maxSpeed)
        .field("maxTilt", &SettleTrigger::maxTilt)
        .field("tag", &SettleTrigger::tag)
        .field("wholeInside", &SettleTrigger::wholeInside)
        .field("onSettled", &SettleTrigger::onSettled)
        .field("lines", &SettleTrigger::lines)
        .field("insideColor", &SettleTrigger::insideColor);
}

}  // namespace sw::game
