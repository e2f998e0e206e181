#include "levelplay/SettleTrigger.hpp"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "platform/core/world.hpp"

namespace sw::game {

void SettleTrigger::on_trigger_stay(sw::SceneObject& other) {
    if (settled_ || !other.compare_tag("Red")) return;
    auto it = std::find_if(inside_.begin(), inside_.end(),
                           [&](const Load& l) { return l.object.get() == &other; });
    if (it == inside_.end()) it = inside_.insert(inside_.end(), Load{&other});
    const float dt = sw::clock_of(*this).fixed_delta_time();
    const glm::vec3 at = other.transform().position();
    const float tilt = glm::degrees(
        std::acos(std::clamp(glm::dot(other.transform().up(), glm::vec3(0, 1, 0)), -1.0f, 1.0f)));
    const bool resting =
        it->still >= 0.0f && glm::length(at - it->last) <= maxSpeed * dt && tilt <= maxTilt;
    it->still = resting ? it->still + dt : 0.0f;
    it->last = at;
    if (it->still + 1e-4f < seconds) return;
    settled_ = true;
    inside_.clear();
    onSettled.invoke();
}

void SettleTrigger::on_trigger_exit(sw::SceneObject& other) {
    std::erase_if(inside_, [&](const Load& l) { return !l.object || l.object.get() == &other; });
}

void SettleTrigger::describe(sw::TypeBuilder<SettleTrigger>& t) {
    t.field("seconds", &SettleTrigger::seconds)
        .field("maxSpeed", &SettleTrigger::maxSpeed)
        .field("maxTilt", &SettleTrigger::maxTilt)
        .field("onSettled", &SettleTrigger::onSettled);
}

}  // namespace sw::game
