#pragma once
// Effects the renderer draws but does not decide: lines between points or
// objects, billboard particle bursts, and keyframed transform animations
// played by state name. Model and simulation only; no GL here.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "platform/core/behaviour.hpp"
#include "platform/data/registry.hpp"

namespace sw {

class World;

// A straight line of one width between two world points, e.g. a crane
// cable. Each end follows its object while that is set and alive, and falls
// back to its point otherwise.
class LineRenderer : public Behaviour {
    SW_COMPONENT(LineRenderer)
  public:
    Ref<SceneObject> start_object;
    Ref<SceneObject> end_object;
    glm::vec3 start{0.0f};
    glm::vec3 end{0.0f};
    float width = 0.05f;  // world units
    Color color;

    glm::vec3 start_point() const;
    glm::vec3 end_point() const;
    // Width to draw: 0 for a negative or non-finite width.
    float drawn_width() const;

    // Sets both points and lets go of the end objects, so what is set is what
    // is drawn.
    void set_positions(glm::vec3 a, glm::vec3 b);

    static void describe(TypeBuilder<LineRenderer>& t);
};

// Billboard particles from the object's position. A play is a cycle of
// `duration` seconds: `burst_count` particles leave at its start and `rate`
// per second during it. Looping systems start a new cycle (with its burst)
// every `duration` seconds (with duration 0: one burst, then `rate` for
// ever) until stopped; others stop emitting at the end of the cycle.
// Particles leave in a cone around the object's up axis whose half-angle is
// `spread` degrees (0 straight up, 90 a hemisphere, 180 every way), at
// `speed`, and fall with `gravity` (world units/s^2, down the world y).
// They live in world space: moving the emitter leaves them where they are.
// Runs on game time; directions come from the game's seedable generator.
// Bad numbers are read as the nearest sane value, never as a crash.
class ParticleSystem : public Behaviour {
    SW_COMPONENT(ParticleSystem)
  public:
    static constexpr std::size_t kMaxParticles = 1000;

    struct Particle {
        glm::vec3 position;
        glm::vec3 velocity;
        float age, lifetime, size;
        Color color;
    };

    bool play_on_awake = false;  // plays each time the object becomes active
    bool loop = false;
    int burst_count = 10;
    float rate = 0.0f;  // particles per second while emitting
    float lifetime = 1.0f;
    float speed = 2.0f;
    float spread = 30.0f;
    float gravity = 0.0f;
    float start_size = 0.2f;
    float end_size = 0.0f;
    Color start_color;
    Color end_color{1, 1, 1, 0};
    float duration = 1.0f;

    // From the start of a cycle: emits the burst now.
    void play();
    // Stops emitting; particles already out live out their lifetime.
    void stop();
    // Removes every particle; emission goes on if it was playing.
    void clear();
    // Emitting (particles may outlive it).
    bool is_playing() const { return playing_; }
    const std::vector<Particle>& particles() const { return particles_; }

    void on_enable() override;
    void on_disable() override;
    void update() override;

    static void describe(TypeBuilder<ParticleSystem>& t);

  private:
    void emit(std::size_t count);

    std::vector<Particle> particles_;
    bool playing_ = false;
    double cycle_time_ = 0.0;
    double rate_carry_ = 0.0;  // fraction of a particle owed to the next frame
};

// One named animation state: keyframes of a target's local position, Euler
// rotation and scale. Each channel is empty (not animated) or has one value
// per key time. Times are seconds from the start of the state, 0 or more
// and strictly ascending; before the first key the pose is the first key's,
// after the last the last key's. The state lasts until its last key.
class AnimationClip : public Behaviour {
    SW_COMPONENT(AnimationClip)
  public:
    AnimationClip() { target_.set_field_name("target"); }

    // Empty: the name of the object this clip sits on.
    std::string state_name;
    std::vector<float> times;
    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> eulers;  // degrees
    std::vector<glm::vec3> scales;
    bool loop = false;

    const std::string& state() const;
    // Unset: the Animator's own object.
    Ref<SceneObject> target() const { return target_; }
    void set_target(Ref<SceneObject> target);
    // Set, whether or not its object still exists.
    bool has_target() const { return target_set_; }

    // Why the clip cannot be played, or empty when it can.
    std::string problem() const;
    // Time of the last key.
    float length() const { return times.empty() ? 0.0f : times.back(); }

    struct Pose {
        bool has_position = false, has_rotation = false, has_scale = false;
        glm::vec3 position{0.0f};
        glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
        glm::vec3 scale{1.0f};
    };
    // The pose at time t (clamped to the keys). Only for a clip without a
    // problem; any other gives an empty pose.
    Pose sample(float t) const;

    static void describe(TypeBuilder<AnimationClip>& t);

  private:
    Ref<SceneObject> target_;
    bool target_set_ = false;
};

// Plays one AnimationClip at a time by state name (a single layer). A state
// plays from time 0 at game time x speed; at its end a looping one wraps and
// any other stops, holding its last pose. While the object is inactive the
// state stands still and goes on when it is active again.
class Animator : public Behaviour {
    SW_COMPONENT(Animator)
  public:
    std::vector<Ref<AnimationClip>> clips;
    std::string default_state;  // played on start when set
    float speed = 1.0f;         // negative or non-finite counts as 0
    // A looping state goes on for ever, for the look (a worker pacing, a
    // marker bobbing): its pose is written this many times a second at most
    // (sampled at the time it has reached), so a level where nothing else
    // moves is drawn at that rate and not at every frame. 0: every frame.
    // One-shot states are written every frame.
    float loop_frame_rate = 30.0f;

    // Restarts the named state from time 0, even when it is already playing.
    // An unknown name is logged and changes nothing.
    void play(const std::string& state);
    // Holds the current pose.
    void stop();

    const std::string& current_state() const { return state_; }
    float state_time() const { return static_cast<float>(time_); }
    bool is_playing() const { return playing_; }

    void awake() override;
    void start() override;
    void update() override;

    static void describe(TypeBuilder<Animator>& t);

  private:
    AnimationClip* find_clip(const std::string& state) const;
    void apply();

    Ref<AnimationClip> clip_;
    Ref<SceneObject> target_;
    std::string state_;
    double time_ = 0.0;
    std::optional<std::int64_t> shown_slot_;  // animation_slot of the pose last written
    bool playing_ = false;
    // The frame play() ran in does not count towards the state's time.
    std::uint64_t started_frame_ = 0;
};

// Every enabled line and particle system on an active object, in hierarchy
// order (persistent objects first), for the renderer.
void visit_line_renderers(const World& world, const std::function<void(const LineRenderer&)>& fn);
void visit_particle_systems(const World& world,
                            const std::function<void(const ParticleSystem&)>& fn);

// LineRenderer, ParticleSystem, AnimationClip, Animator.
void register_effects_types(TypeRegistry& registry);

}  // namespace sw
