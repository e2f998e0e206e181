/*
 * Links a behaviour to the world that schedules it, and skips that link when there is no world.
 */
#include "platform/core/behaviour.hpp"

#include "platform/core/world.hpp"

namespace sw {

Behaviour::~Behaviour() {
    if (World* w = world()) w->forget_behaviour(*this);
}

// An override that calls this base version takes itself off the update list as well.
void Behaviour::update() {
    wants_[kUpdate] = false;
    if (World* w = world()) w->forget_step(*this, kUpdate);
}

void Behaviour::late_update() {
    wants_[kLate] = false;
    if (World* w = world()) w->forget_step(*this, kLate);
}

void Behaviour::fixed_update() {
    wants_[kFixed] = false;
    if (World* w = world()) w->forget_step(*this, kFixed);
}

bool Behaviour::is_active_and_enabled() const {
    return live_;
}

void Behaviour::set_enabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    World* w = world();
    // Before creation or under an inactive object only the flag is kept; no enable or disable step
    // runs.
    if (!w || !object().created() || !object().active_in_hierarchy()) return;
    if (enabled && !live_) w->enable_behaviour(*this);
    if (!enabled && live_) w->disable_behaviour(*this);
}

// Without a world the routine is destroyed here, and none of its body has run.
void Behaviour::start_routine(Routine routine, const char* name) {
    if (World* w = world()) {
        w->start_routine(*this, std::move(routine), name);
    }
}

void Behaviour::stop_routines(std::string_view name) {
    if (World* w = world()) w->stop_routines(*this, name, false);
}

void Behaviour::stop_all_routines() {
    if (World* w = world()) w->stop_routines(*this, {}, true);
}

}  // namespace sw
