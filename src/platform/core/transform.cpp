#include "platform/core/transform.hpp"

#include <cmath>
#include <cstdio>

#include "platform/core/log.hpp"

namespace sw {
namespace {

const glm::dvec3 kXAxis{1.0, 0.0, 0.0};
const glm::dvec3 kYAxis{0.0, 1.0, 0.0};
const glm::dvec3 kZAxis{0.0, 0.0, 1.0};

// Below this cos(pitch) yaw and roll are one axis. Float rounding alone puts
// an exact 90 degree pitch at about 1e-7, so this leaves a wide margin; the
// roll folded into yaw then moves the result by under 1e-5.
constexpr double kGimbalLockCos = 1e-5;
// Within this of the target a step lands on it, so float drift across many
// steps cannot leave a last sliver of a step.
constexpr float kArriveDegrees = 1e-3f;
constexpr float kArriveDistance = 1e-5f;

bool finite(glm::vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool finite(glm::quat q) {
    return std::isfinite(q.w) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z);
}

void warn_ignored(const char* where, float a, float b, float c, float d = 0.0f) {
    char text[160];
    std::snprintf(text, sizeof text, "Transform::%s: ignoring bad value (%g, %g, %g, %g)", where, a,
                  b, c, d);
    log::warning(text);
}

bool check(const char* where, glm::vec3 v) {
    if (finite(v)) return true;
    warn_ignored(where, v.x, v.y, v.z);
    return false;
}

// Rotations must be finite and not (near) zero length; they are normalised.
bool check(const char* where, glm::quat q) {
    if (finite(q) && glm::dot(q, q) > 1e-12f) return true;
    warn_ignored(where, q.w, q.x, q.y, q.z);
    return false;
}

// 1/s per axis, with a zero axis staying flat rather than going infinite.
glm::vec3 safe_inverse(glm::vec3 s) {
    auto inv = [](float v) { return v == 0.0f ? 0.0f : 1.0f / v; };
    return {inv(s.x), inv(s.y), inv(s.z)};
}

glm::dquat angle_axis_degrees(double degrees, glm::dvec3 axis) {
    return glm::angleAxis(glm::radians(degrees), axis);
}

// Shortest turn taking +z to the unit vector f.
glm::quat turn_from_forward(glm::vec3 f) {
    if (f.z < -0.999999f) return {0.0f, 0.0f, 1.0f, 0.0f};  // half turn about y
    // cross((0,0,1), f) = (-f.y, f.x, 0); half-angle form of the shortest arc.
    return glm::normalize(glm::quat(1.0f + f.z, -f.y, f.x, 0.0f));
}

}  // namespace

glm::quat euler_to_quat(glm::vec3 degrees) {
    // Doubles so exact angles like 90 round once, at the end.
    glm::dquat q = angle_axis_degrees(degrees.y, kYAxis) * angle_axis_degrees(degrees.x, kXAxis) *
                   angle_axis_degrees(degrees.z, kZAxis);
    return glm::quat(q);
}

glm::vec3 quat_to_euler(glm::quat in) {
    if (!finite(in)) return glm::vec3(0.0f);
    glm::dquat q = glm::normalize(glm::dquat(in));
    double w = q.w, x = q.x, y = q.y, z = q.z;
    // Entries of the rotation matrix R = Ry * Rx * Rz (row, column).
    double m00 = 1.0 - 2.0 * (y * y + z * z);
    double m02 = 2.0 * (x * z + w * y);
    double m10 = 2.0 * (x * y + w * z);
    double m11 = 1.0 - 2.0 * (x * x + z * z);
    double m12 = 2.0 * (y * z - w * x);
    double m20 = 2.0 * (x * z - w * y);
    double m22 = 1.0 - 2.0 * (x * x + y * y);
    // Column 2 is the forward axis: (sin yaw cos pitch, -sin pitch, cos yaw cos pitch).
    double cos_pitch = std::hypot(m02, m22);
    double pitch = std::atan2(-m12, cos_pitch);
    double yaw = 0.0;
    double roll = 0.0;
    if (cos_pitch < kGimbalLockCos) {
        // With roll 0, column 0 is (cos yaw, 0, -sin yaw) at any pitch.
        yaw = std::atan2(-m20, m00);
    } else {
        // Row 1 is (cos pitch sin roll, cos pitch cos roll, -sin pitch).
        yaw = std::atan2(m02, m22);
        roll = std::atan2(m10, m11);
    }
    // Wrap after narrowing: a tiny negative double would otherwise round to 360.
    return {wrap_degrees(float(glm::degrees(pitch))), wrap_degrees(float(glm::degrees(yaw))),
            wrap_degrees(float(glm::degrees(roll)))};
}

float angle_between(glm::quat a, glm::quat b) {
    glm::quat d = glm::conjugate(a) * b;
    // atan2 stays accurate for small angles where acos(w) does not.
    float half = std::atan2(glm::length(glm::vec3(d.x, d.y, d.z)), std::fabs(d.w));
    return glm::degrees(2.0f * half);
}

glm::quat rotate_toward(glm::quat from, glm::quat to, float max_degrees) {
    float step = max_degrees > 0.0f ? max_degrees : 0.0f;  // also catches NaN
    glm::quat d = glm::conjugate(from) * to;
    if (d.w < 0.0f) d = -d;  // shortest arc
    glm::vec3 axis(d.x, d.y, d.z);
    float remaining = glm::degrees(2.0f * std::atan2(glm::length(axis), d.w));
    if (!(remaining > step + kArriveDegrees)) return to;
    return glm::normalize(from * glm::angleAxis(glm::radians(step), glm::normalize(axis)));
}

glm::vec3 move_toward(glm::vec3 from, glm::vec3 to, float max_delta) {
    float step = max_delta > 0.0f ? max_delta : 0.0f;
    glm::vec3 d = to - from;
    float distance = glm::length(d);
    if (!(distance > step + kArriveDistance)) return to;
    return from + d * (step / distance);
}

glm::quat look_rotation(glm::vec3 forward, glm::vec3 up) {
    if (!finite(forward) || !finite(up) || glm::dot(forward, forward) < 1e-12f) {
        return {1.0f, 0.0f, 0.0f, 0.0f};
    }
    glm::vec3 f = glm::normalize(forward);
    float up_length = glm::length(up);
    glm::vec3 right = up_length > 0.0f ? glm::cross(up / up_length, f) : glm::vec3(0.0f);
    if (glm::dot(right, right) < 1e-10f) return turn_from_forward(f);
    right = glm::normalize(right);
    return glm::normalize(glm::quat_cast(glm::mat3(right, glm::cross(f, right), f)));
}

float wrap_degrees(float degrees) {
    float r = std::fmod(degrees, 360.0f);
    if (r < 0.0f) r += 360.0f;
    if (r >= 360.0f) r = 0.0f;  // -tiny + 360 rounds to 360
    return r + 0.0f;            // no -0
}

float delta_angle(float a, float b) {
    float d = wrap_degrees(b - a);
    return d > 180.0f ? d - 360.0f : d;
}

// --- Transform ---

void Transform::set_parent(Transform* parent, bool keep_world) {
    for (const Transform* t = parent; t != nullptr; t = t->parent_) {
        if (t == this) {
            log::error("Transform::set_parent: refused, the new parent is this object or below it");
            return;
        }
    }
    glm::vec3 p = position();
    glm::quat q = rotation();
    parent_ = parent;
    if (keep_world) {
        set_position(p);
        set_rotation(q);
    }
}

void Transform::set_local_position(glm::vec3 p) {
    if (check("set_local_position", p)) local_position_ = p;
}

void Transform::set_local_rotation(glm::quat q) {
    if (check("set_local_rotation", q)) local_rotation_ = glm::normalize(q);
}

void Transform::set_local_euler_angles(glm::vec3 degrees) {
    if (check("set_local_euler_angles", degrees)) local_rotation_ = euler_to_quat(degrees);
}

void Transform::set_local_scale(glm::vec3 s) {
    if (check("set_local_scale", s)) local_scale_ = s;
}

glm::vec3 Transform::position() const {
    return parent_ ? parent_->transform_point(local_position_) : local_position_;
}

void Transform::set_position(glm::vec3 p) {
    if (!check("set_position", p)) return;
    local_position_ = parent_ ? parent_->inverse_transform_point(p) : p;
}

glm::quat Transform::rotation() const {
    return parent_ ? parent_->rotation() * local_rotation_ : local_rotation_;
}

void Transform::set_rotation(glm::quat q) {
    if (!check("set_rotation", q)) return;
    q = glm::normalize(q);
    local_rotation_ = parent_ ? glm::normalize(glm::conjugate(parent_->rotation()) * q) : q;
}

void Transform::set_euler_angles(glm::vec3 degrees) {
    if (check("set_euler_angles", degrees)) set_rotation(euler_to_quat(degrees));
}

glm::vec3 Transform::lossy_scale() const {
    // Each world axis column of the matrix, measured along this object's axis.
    return {glm::dot(right(), transform_vector({1.0f, 0.0f, 0.0f})),
            glm::dot(up(), transform_vector({0.0f, 1.0f, 0.0f})),
            glm::dot(forward(), transform_vector({0.0f, 0.0f, 1.0f}))};
}

glm::mat4 Transform::local_to_world_matrix() const {
    glm::mat4 m(glm::mat3_cast(local_rotation_));
    m[0] *= local_scale_.x;
    m[1] *= local_scale_.y;
    m[2] *= local_scale_.z;
    m[3] = glm::vec4(local_position_, 1.0f);
    return parent_ ? parent_->local_to_world_matrix() * m : m;
}

glm::vec3 Transform::transform_point(glm::vec3 p) const {
    glm::vec3 in_parent = local_position_ + local_rotation_ * (local_scale_ * p);
    return parent_ ? parent_->transform_point(in_parent) : in_parent;
}

glm::vec3 Transform::inverse_transform_point(glm::vec3 p) const {
    glm::vec3 in_parent = parent_ ? parent_->inverse_transform_point(p) : p;
    return safe_inverse(local_scale_) *
           (glm::conjugate(local_rotation_) * (in_parent - local_position_));
}

glm::vec3 Transform::transform_vector(glm::vec3 v) const {
    glm::vec3 in_parent = local_rotation_ * (local_scale_ * v);
    return parent_ ? parent_->transform_vector(in_parent) : in_parent;
}

glm::vec3 Transform::inverse_transform_vector(glm::vec3 v) const {
    glm::vec3 in_parent = parent_ ? parent_->inverse_transform_vector(v) : v;
    return safe_inverse(local_scale_) * (glm::conjugate(local_rotation_) * in_parent);
}

glm::vec3 Transform::transform_direction(glm::vec3 d) const {
    return rotation() * d;
}

glm::vec3 Transform::inverse_transform_direction(glm::vec3 d) const {
    return glm::conjugate(rotation()) * d;
}

void Transform::translate(glm::vec3 v, Space space) {
    if (!check("translate", v)) return;
    glm::vec3 world_delta = space == Space::self ? rotation() * v : v;
    local_position_ += parent_ ? parent_->inverse_transform_vector(world_delta) : world_delta;
}

void Transform::rotate(glm::vec3 euler_degrees, Space space) {
    if (check("rotate", euler_degrees)) rotate_by(euler_to_quat(euler_degrees), space);
}

void Transform::rotate(glm::vec3 axis, float degrees, Space space) {
    if (!finite(axis) || glm::dot(axis, axis) < 1e-12f || !std::isfinite(degrees)) {
        warn_ignored("rotate", axis.x, axis.y, axis.z, degrees);
        return;
    }
    glm::dquat q = angle_axis_degrees(degrees, glm::normalize(glm::dvec3(axis)));
    rotate_by(glm::quat(q), space);
}

void Transform::rotate_by(glm::quat q, Space space) {
    if (space == Space::self) {
        local_rotation_ = glm::normalize(local_rotation_ * q);
    } else {
        set_rotation(q * rotation());
    }
}

void Transform::look_at(glm::vec3 world_target, glm::vec3 up) {
    if (!check("look_at", world_target) || !check("look_at", up)) return;
    glm::vec3 forward = world_target - position();
    // Within float noise of our own position there is no direction to face.
    if (glm::length(forward) <= kArriveDistance) return;
    set_rotation(look_rotation(forward, up));
}

}  // namespace sw
