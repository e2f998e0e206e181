#include "platform/physics/follow_camera.hpp"

#include <cmath>
#include <sstream>
#include <string>

#include <glm/geometric.hpp>

#include "platform/core/log.hpp"
#include "platform/core/world.hpp"
#include "platform/physics/vehicle_controller.hpp"

namespace sw {

SceneObject* FollowCamera::followed() const {
    if (SceneObject* t = target.get()) return t;
    VehicleController* v = VehicleController::current();
    return v ? &v->object() : nullptr;
}

void FollowCamera::set_target(SceneObject* object) {
    target = object;
}

void FollowCamera::snap() {
    snap_ = true;
}

namespace {
struct View {
    float distance, height;  // factors of the fields
};
constexpr View kViews[] = {{1.0f, 1.0f}, {1.7f, 2.2f}, {0.55f, 0.6f}};
constexpr int kViewCount = static_cast<int>(sizeof(kViews) / sizeof(kViews[0]));
}  // namespace

void FollowCamera::next_view() {
    view_ = (view_ + 1) % kViewCount;
}

float FollowCamera::usable(float v, float fallback, float lo, unsigned bit, const char* name) {
    if (std::isfinite(v) && v >= lo) return v;
    if (!(reported_ & bit)) {
        reported_ |= bit;
        std::ostringstream s;
        s << object().path() << " FollowCamera: " << name << " " << v << " is not usable, using "
          << fallback;
        log::warning(s.str());
    }
    return fallback;
}

void FollowCamera::late_update() {
    SceneObject* t = followed();
    if (t == &object()) {
        if (!(reported_ & 16u)) {
            reported_ |= 16u;
            log::warning(object().path() + " FollowCamera: cannot follow itself");
        }
        t = nullptr;
    }
    if (!t) {
        last_.reset();
        return;
    }
    const View& v = kViews[view_];
    const float back = usable(distance, 8.0f, 0.0f, 1u, "distance") * v.distance;
    const float up = usable(height, 4.0f, -1e4f, 2u, "height") * v.height;
    const float aim = usable(look_height, 1.5f, -1e4f, 4u, "lookHeight");
    const float ease = usable(smoothing, 0.25f, 0.0f, 8u, "smoothing");

    const Transform& tt = t->transform();
    glm::vec3 forward = tt.forward();
    forward.y = 0.0f;
    // Pointing straight up or down: keep the last heading.
    if (glm::length(forward) > 1e-3f) heading_ = glm::normalize(forward);
    const glm::vec3 origin = tt.position();
    const glm::vec3 want = origin - heading_ * back + glm::vec3(0.0f, up, 0.0f);
    const glm::vec3 want_look = origin + glm::vec3(0.0f, aim, 0.0f);

    const bool changed = last_.get() != t;
    if (snap_ || changed || ease <= 0.0f) {
        position_ = want;
        look_ = want_look;
    } else {
        // The share of the gap closed this frame, the same at any frame rate.
        const float k = 1.0f - std::exp(-time().delta_time() / ease);
        position_ += (want - position_) * k;
        look_ += (want_look - look_) * k;
    }
    snap_ = false;
    last_ = t;
    transform().set_position(position_);
    if (glm::length(look_ - position_) > 1e-4f) transform().look_at(look_);
}

void FollowCamera::describe(TypeBuilder<FollowCamera>& t) {
    t.field("target", &FollowCamera::target)
        .field("distance", &FollowCamera::distance)
        .field("height", &FollowCamera::height)
        .field("lookHeight", &FollowCamera::look_height)
        .field("smoothing", &FollowCamera::smoothing)
        .op("SetTarget", &FollowCamera::set_target)
        .op("Snap", &FollowCamera::snap)
        .op("NextView", &FollowCamera::next_view);
}

}  // namespace sw
