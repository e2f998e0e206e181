/*
 * Offers each current touch to the on-screen UI first, then casts it into the scene and runs the
 * hold list of the control it meets.
 */
#include "machines/TouchManager.hpp"

#include <vector>

#include "machines/DashboardButton.hpp"
#include "platform/core/input.hpp"
#include "platform/core/log.hpp"
#include "platform/physics/physics.hpp"
#include "platform/render/scene_render.hpp"
#include "platform/ui/event_system.hpp"

namespace sw::game {

void TouchManager::update() {
    if (sw::input().touches().empty()) return;
    const std::vector<sw::Touch> touches = sw::input().touches();
    sw::Camera* camera = sw::main_camera();
    if (!camera) {
        // reported_ is not cleared again, so a missing camera is logged once per component instead
        // of every frame.
        if (!reported_)
            sw::log::error(object().path() + " TouchManager.update: no camera; touches do nothing");
        reported_ = true;
        return;
    }
    for (const sw::Touch& touch : touches) {
        if (sw::event_system().hit_test(touch.x, touch.y)) continue;
        auto hit = sw::raycast_from_screen(*camera, touch.x, touch.y);
        if (!hit) continue;
        // A hit can come without a collider; the object named in the hit is then used.
        sw::SceneObject& touched = hit->collider ? hit->collider->object() : *hit->object;
        if (auto* control = touched.get_component<DashboardButton>()) control->onHold.invoke();
    }
}

}  // namespace sw::game
