/*
 * Takes over the main view with one of two cameras and hands it back afterwards. on_enable turns
 * on the chosen camera, then disables the ones still picked ahead of it and remembers them in
 * stood_down_; on_disable goes through that list to restore them. fromGround decides which camera
 * is meant throughout.
 */
#include "machines/CraneCamera.hpp"

namespace sw::game {

sw::Camera* CraneCamera::shown() const {
    return fromGround ? groundCamera.get() : cabCamera.get();
}

void CraneCamera::show() {
    cabCamera->set_enabled(!fromGround);
    groundCamera->set_enabled(fromGround);
}

void CraneCamera::on_enable() {
    // Our camera is enabled before the loop asks for the main one, because the loop ends only when
    // it gets ours or none.
    show();
    // Every camera main_camera() would pick before ours stands down.
    for (sw::Camera* main = sw::main_camera(); main && main != shown(); main = sw::main_camera()) {
        main->set_enabled(false);
        stood_down_.emplace_back(main);
    }
}

void CraneCamera::on_disable() {
    const sw::Camera* from = shown();
    for (auto& camera : stood_down_) {
        if (!camera) continue;
        if (from) {
            camera->transform().set_position(from->transform().position());
            camera->transform().set_rotation(from->transform().rotation());
        }
        camera->set_enabled(true);
    }
    // Emptied so that the next on_disable restores only the cameras stood down by its own
    // on_enable.
    stood_down_.clear();
}

void CraneCamera::late_update() {
    if (fromGround && groundTarget)
        groundCamera->transform().look_at(groundTarget->transform().position());
}

void CraneCamera::SwitchView() {
    // Only our two cameras change here; the ones in stood_down_ stay off until on_disable.
    fromGround = !fromGround;
    show();
}

void CraneCamera::describe(sw::TypeBuilder<CraneCamera>& t) {
    t.field("cabCamera", &CraneCamera::cabCamera)
        .field("groundCamera", &CraneCamera::groundCamera)
        .field("groundTarget", &CraneCamera::groundTarget)
        .field("fromGround", &CraneCamera::fromGround)
        .op("SwitchView", &CraneCamera::SwitchView);
}

}  // namespace sw::game
