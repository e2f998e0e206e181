/*
 * Halts the walking crowd and switches the horn object on when something enters the trigger, and
 * undoes both when something leaves. Both handlers change the pace through set_crowd_speed.
 */
#include "levelplay/Audience.hpp"

#include <string>

#include "platform/core/log.hpp"
#include "platform/services/path_follower.hpp"

namespace sw::game {

void Audience::on_trigger_enter(sw::SceneObject&) {
    set_crowd_speed(0.0f);
    HornSound->set_active(true);
}

void Audience::on_trigger_exit(sw::SceneObject&) {
    set_crowd_speed(kWalkSpeed);
    HornSound->set_active(false);
}

void Audience::set_crowd_speed(float speed) {
    sw::SceneObject* crowd = AudienceWalk.get();
    // Looked up on each call, so a crowd object that has gone is noticed; the warning tells that
    // case from a missing PathFollower.
    sw::PathFollower* walk = crowd ? crowd->get_component<sw::PathFollower>() : nullptr;
    if (!walk) {
        sw::log::warning(object().path() + " Audience: " +
                         (crowd ? crowd->path() + " has no PathFollower"
                                : std::string("AudienceWalk is not set or is gone")) +
                         "; the crowd keeps its pace");
        return;
    }
    walk->SetSpeed(speed);
}

void Audience::describe(sw::TypeBuilder<Audience>& t) {
    t.field("AudienceWalk", &Audience::AudienceWalk).field("HornSound", &Audience::HornSound);
}

}  // namespace sw::game
