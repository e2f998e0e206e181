#pragma once
// Drives the player's wheeled machine: a raycast vehicle on the object's
// dynamic Rigidbody (a BoxCollider chassis), driven by the on-screen pedals
// and arrows, the keyboard (Up/W, Down/S, Left/A, Right/D, Space) or a game
// controller (left stick, right and left triggers).
//
// Wheels are objects (children, usually) placed at the wheel centres as the
// machine stands on level ground: the suspension is set so it settles there.
// Their local position is fixed when the controller is first enabled; after
// each physics step they are moved along their suspension, spun about their
// own x axis and, when steered, turned about the machine's up axis, so a
// visual wheel under them follows.
//
// The accelerator drives forward; the brake pedal brakes while rolling
// forward and reverses (at a third of the top speed) once nearly stopped.
// With neither, engine braking rolls the machine to a stop and the brakes
// hold it; standing still so for half a second, it rests (resting()). Only the current() controller
// reads the player's input; others hold still unless code sets their inputs.

#include <memory>
#include <vector>

#include "platform/core/behaviour.hpp"
#include "platform/data/registry.hpp"

namespace sw {

class Button;

class VehicleController : public Behaviour {
    SW_COMPONENT(VehicleController)
  public:
    VehicleController();
    ~VehicleController() override;

    // The vehicle the player drives now: the most recently enabled active
    // controller; null when none is active.
    static VehicleController* current();

    // km/h; the controller never drives the machine faster. Lowered below
    // the speed it is going, it brakes down to it. A negative value reads
    // as 0; a non-finite one is ignored (logged).
    float top_speed() const { return top_speed_; }
    void set_top_speed(float kmh);

    // Scene fields. Non-finite or out-of-range values fall back to their
    // defaults with one log line.
    std::vector<Ref<SceneObject>> wheels;
    // -1: the wheels ahead of the middle of the wheelbase; n >= 0: the first
    // n wheels of the list. Steered wheels behind that middle turn the other
    // way (rear steering).
    int steered_wheels = -1;
    float wheel_radius = 0.5f;  // m
    // Per wheel, in the order of `wheels`, for machines whose wheels differ
    // (a roller's drum); wheels past its end use wheel_radius.
    std::vector<float> wheel_radii;
    float suspension_rest = 0.3f;        // m: the spring unloaded, all of it travel
    float suspension_stiffness = 40.0f;  // per wheel, N/m per kg of machine
    float damping = 0.4f;                // of critical, per wheel
    float friction = 1.5f;               // tyre grip (1: as much as the load)
    float motor_force = 0.0f;            // N, whole machine, from rest; 0: 6 m/s2 times the mass
    float brake_force = 0.0f;            // N, whole machine; 0: 8 m/s2 times the mass
    float max_steer_angle = 35.0f;       // degrees at walking pace; narrower at speed
    float steer_time = 0.4f;             // s from straight to the lock while held
    float centre_time = 0.25f;           // s from the lock back to straight once let go
    float roll_influence = 0.1f;         // share of the tyres' side force that rolls it
    float anti_roll = 40.0f;             // per axle, N/m per kg of machine
    float center_of_mass_height = 0.0f;  // m above the wheel centres
    Ref<Button> accelerate_button;
    Ref<Button> brake_button;
    Ref<Button> left_button;
    Ref<Button> right_button;
    // Shown when this controller becomes enabled or current.
    Ref<SceneObject> driving_canvas;

    // Signed, forward positive, as of the last physics step.
    float speed_kmh() const;
    // Degrees the steered front wheels are turned now, right positive.
    float steer_angle() const;
    int wheels_on_ground() const;
    // The raycast vehicle is built and running.
    bool driving() const;
    // Held still: it came to rest with no input and its body sleeps, its
    // wheels as they were. Input, a contact, code moving it or a part of it
    // moving wakes it.
    bool resting() const;

    // Inputs set by code (scripts, tests, a demo driver): added to the
    // player's, and they drive this vehicle even when it is not current.
    // Amounts are 0..1 (steer -1 left .. 1 right); they stay until changed.
    void set_throttle(float amount);
    void set_brake(float amount);
    void set_steer(float amount);
    void set_hand_brake(bool on);

    // Puts the machine back upright and at rest where it stood when it was
    // last enabled (a free-mode pick's spot).
    void reset();

    void on_enable() override;
    void fixed_update() override;
    void on_disable() override;
    void on_destroy() override;

    static void describe(TypeBuilder<VehicleController>& t);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    float top_speed_ = 50.0f;
};

}  // namespace sw
