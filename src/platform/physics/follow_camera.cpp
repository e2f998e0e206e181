#include "platform/physics/follow_camera.hpp"

#include <cmath>
#include <sstream>
#include <string>

#include <glm/geometric.hpp>

#include "platform/core/log.hpp"
#include "platform/core/world.hpp"
#include "platform/physics/physics.hpp"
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
    float side = 0.0f;       // degrees round from behind, to the left
    float ahead = 0.0f;      // m ahead of the target it looks at
};
// Behind, farther and higher, close, and low from the left side, looking
// at the front, where a fork or bucket meets its load.
constexpr View kViews[] = {{1.0f, 1.0f}, {1.7f, 2.2f}, {0.55f, 0.6f}, {0.8f, 0.3f, 90.0f, 1.5f}};
constexpr int kViewCount = static_cast<int>(sizeof(kViews) / sizeof(kViews[0]));
constexpr float kWallGap = 0.3f;  // m kept clear of a wall behind the camera

// Where x, trailing a target that went from `from` to `to` over dt seconds,
// gets to: exact for a target moving steadily, so it trails by the same
// amount at any frame rate (a plain exponential step trails further at low
// frame rates, and jitters when they vary).
template <class T>
T follow(T x, T from, T to, float dt, float lag) {
    if (lag <= 0.0f) return to;
    if (dt <= 0.0f) return x;
    const T drift = (to - from) * (lag / dt);
    return to - drift + (x - from + drift) * std::exp(-dt / lag);
}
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
    const float lag = usable(turn_lag, 0.3f, 0.0f, 32u, "turnLag");
    const float dt = time().delta_time();

    const Transform& tt = t->transform();
    const glm::vec3 origin = tt.position();
    const bool jump = snap_ || last_.get() != t;
    glm::vec3 forward = tt.forward();
    forward.y = 0.0f;
    // Pointing straight up or down: keep the last heading.
    float yaw = target_yaw_;
    if (glm::length(forward) > 1e-3f) {
        const float now = glm::degrees(std::atan2(forward.x, forward.z));
        yaw = jump ? now : target_yaw_ + delta_angle(target_yaw_, now);
    }
    if (jump) {
        yaw_ = yaw;
        pivot_ = origin;
        back_ = back;
        up_ = up;
    } else {
        yaw_ = follow(yaw_, target_yaw_, yaw, dt, lag);
        pivot_ = follow(pivot_, target_at_, origin, dt, ease);
        back_ = follow(back_, back, back, dt, ease);
        up_ = follow(up_, up, up, dt, ease);
    }
    target_yaw_ = yaw;
    target_at_ = origin;
    snap_ = false;
    last_ = t;

    auto along = [](float degrees) {
        return glm::vec3(std::sin(glm::radians(degrees)), 0.0f, std::cos(glm::radians(degrees)));
    };
    const glm::vec3 look = pivot_ + along(yaw_) * v.ahead + glm::vec3(0.0f, aim, 0.0f);
    const glm::vec3 want =
        pivot_ + along(yaw_) * v.ahead - along(yaw_ + v.side) * back_ + glm::vec3(0.0f, up_, 0.0f);
    // Walls: along a ray from the target's look point to that place, the
    // first fixed solid thing that is not the target pulls the camera in at
    // once (loads and debris knocked about do not); it eases back out once
    // the way is clear.
    const glm::vec3 from = origin + glm::vec3(0.0f, aim, 0.0f);
    const glm::vec3 ray = want - from;
    const float length = glm::length(ray);
    float pull = 0.0f;
    if (World* w = world(); w && length > 1e-4f)
        if (auto hit = physics_world(*w).raycast_fixed(from, ray, length + kWallGap, t))
            pull = length - std::max(0.0f, hit->distance - kWallGap);
    pull_ = jump ? pull : std::max(pull, follow(pull_, 0.0f, 0.0f, dt, ease));
    const glm::vec3 position =
        length > 1e-4f ? from + ray * (std::max(0.0f, length - pull_) / length) : want;
    transform().set_position(position);
    if (glm::length(look - position) > 1e-4f) transform().look_at(look);
}

void FollowCamera::describe(TypeBuilder<FollowCamera>& t) {
    t.field("target", &FollowCamera::target)
        .field("distance", &FollowCamera::distance)
        .field("height", &FollowCamera::height)
        .field("lookHeight", &FollowCamera::look_height)
        .field("smoothing", &FollowCamera::smoothing)
        .field("turnLag", &FollowCamera::turn_lag)
        .op("SetTarget", &FollowCamera::set_target)
        .op("Snap", &FollowCamera::snap)
        .op("NextView", &FollowCamera::next_view);
}

}  // namespace sw
