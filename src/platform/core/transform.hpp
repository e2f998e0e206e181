#pragma once
// Position, rotation and scale of a scene object, and the rotation maths the
// game uses.
//
// Axes: y up, left-handed (+x right, +y up, +z forward). A positive angle
// about +y turns clockwise seen from above, so +90 about y takes forward
// (0,0,1) to right (1,0,0). The usual quaternion formulas give exactly this on
// these coordinates; only the reading is left-handed.
//
// Euler angles are degrees (x pitch, y yaw, z roll), applied roll about z
// first, then pitch about x, then yaw about y, all about fixed axes:
// q = qy * qx * qz. Reported angles are each in [0, 360).

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace sw {

// Degrees to quaternion, order above.
glm::quat euler_to_quat(glm::vec3 degrees);
// Quaternion to degrees, each in [0, 360). With pitch at +-90 the yaw and roll
// axes coincide: the whole turn is reported as yaw and roll is 0.
// euler_to_quat(quat_to_euler(q)) is q or -q (the same rotation).
glm::vec3 quat_to_euler(glm::quat q);

// Angle of the turn taking a to b, degrees in [0, 180].
float angle_between(glm::quat a, glm::quat b);
// Turns from toward to along the shortest arc by at most max_degrees. Once the
// remaining angle is within max_degrees the result is `to` itself, bit for bit,
// so a loop of steps ends on the target. A negative step counts as 0.
glm::quat rotate_toward(glm::quat from, glm::quat to, float max_degrees);
// Moves along the straight line by at most max_delta; `to` itself once within
// reach. Never overshoots.
glm::vec3 move_toward(glm::vec3 from, glm::vec3 to, float max_delta);
// Rotation whose +z is forward and whose +y is as close to up as possible.
// Zero forward gives identity; forward along up gives the shortest turn from
// +z to forward.
glm::quat look_rotation(glm::vec3 forward, glm::vec3 up = {0.0f, 1.0f, 0.0f});

// Angle in [0, 360).
float wrap_degrees(float degrees);
// Shortest signed turn from a to b, degrees in (-180, 180].
float delta_angle(float a, float b);

// A scene object's placement. Local values are relative to the parent (or to
// the world for a root); world values are worked out on demand by walking the
// parent chain. The scene object owns the hierarchy; parent_ is not owned.
// Setters ignore non-finite values (with a warning) so one bad number cannot
// poison a whole hierarchy.
class Transform {
  public:
    enum class Space { self, world };

    Transform* parent() const { return parent_; }
    // keep_world: adjust the local position and rotation so the world ones stay
    // put (local scale is kept as it is). A parent that would make a loop is
    // refused with an error in the log.
    void set_parent(Transform* parent, bool keep_world);

    glm::vec3 local_position() const { return local_position_; }
    void set_local_position(glm::vec3 p);
    glm::quat local_rotation() const { return local_rotation_; }
    void set_local_rotation(glm::quat q);
    glm::vec3 local_euler_angles() const { return quat_to_euler(local_rotation_); }
    void set_local_euler_angles(glm::vec3 degrees);
    glm::vec3 local_scale() const { return local_scale_; }
    void set_local_scale(glm::vec3 s);

    glm::vec3 position() const;
    void set_position(glm::vec3 p);
    glm::quat rotation() const;
    void set_rotation(glm::quat q);
    glm::vec3 euler_angles() const { return quat_to_euler(rotation()); }
    void set_euler_angles(glm::vec3 degrees);
    // World scale along this object's own axes. Exact unless a parent with
    // non-uniform scale is rotated against its child (then the world matrix
    // is skewed and no scale describes it).
    glm::vec3 lossy_scale() const;

    // World unit vectors of this object's axes.
    glm::vec3 forward() const { return transform_direction({0.0f, 0.0f, 1.0f}); }
    glm::vec3 right() const { return transform_direction({1.0f, 0.0f, 0.0f}); }
    glm::vec3 up() const { return transform_direction({0.0f, 1.0f, 0.0f}); }

    // Parent chain of translate * rotate * scale.
    glm::mat4 local_to_world_matrix() const;

    // Points get translation, rotation and scale; vectors rotation and scale;
    // directions rotation only (their length is kept). A zero scale flattens
    // that axis on the way back instead of dividing by zero.
    glm::vec3 transform_point(glm::vec3 p) const;
    glm::vec3 inverse_transform_point(glm::vec3 p) const;
    glm::vec3 transform_vector(glm::vec3 v) const;
    glm::vec3 inverse_transform_vector(glm::vec3 v) const;
    glm::vec3 transform_direction(glm::vec3 d) const;
    glm::vec3 inverse_transform_direction(glm::vec3 d) const;

    // self: v is along this object's own axes (world delta = rotation() * v,
    // own scale not applied). world: v is a world delta.
    void translate(glm::vec3 v, Space space = Space::self);
    // self: about this object's own axes (local_rotation * q).
    // world: about the world axes (rotation = q * rotation).
    void rotate(glm::vec3 euler_degrees, Space space = Space::self);
    void rotate(glm::vec3 axis, float degrees, Space space = Space::self);
    // Points +z at the target with +y as close to up as possible. No change
    // when the target is at this object's position.
    void look_at(glm::vec3 world_target, glm::vec3 up = {0.0f, 1.0f, 0.0f});

  private:
    void rotate_by(glm::quat q, Space space);

    glm::vec3 local_position_{0.0f};
    glm::quat local_rotation_{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 local_scale_{1.0f};
    Transform* parent_ = nullptr;
};

}  // namespace sw
