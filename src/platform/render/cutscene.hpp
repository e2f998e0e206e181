#pragma once
// Plays a short prepared sequence on demand: a camera flown along a keyed
// clip and a full-screen image faded in and out, for `duration` seconds.
// Either part is optional.
//
// While it plays the camera object is active (it is activated if it was not)
// and takes the clip's pose at the player's time (the clip's own target and
// loop are not used); the fade image's object is shown and its colour alpha
// follows the fade keys (linear between keys, the first and last alpha held
// before and after them). At the end the image is hidden and, with
// `restoreCamera`, the camera gets back its pose and active flag; then
// `onFinished` runs. Stopping it, or deactivating its object, jumps to that
// end state without `onFinished`, so nothing stays faded or switched over.
// A missing reference or unusable keys skip the part that needs them,
// logged once with the player's path.

#include <cstdint>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "platform/core/behaviour.hpp"
#include "platform/data/registry.hpp"
#include "platform/render/effects.hpp"

namespace sw {

class Image;

class CutscenePlayer : public Behaviour {
    SW_COMPONENT(CutscenePlayer)
  public:
    // Seconds; 0 or less (or not a number): as long as the longer part.
    float duration = 0.0f;
    Ref<SceneObject> camera;
    bool restore_camera = true;
    Ref<AnimationClip> camera_clip;  // its positions and eulers move `camera`
    Ref<Image> fade_image;
    std::vector<float> fade_times;  // seconds, ascending
    std::vector<float> fade_alphas;
    bool play_on_awake = false;  // plays each time the object becomes active
    ActionList on_finished;      // only when it ends by itself
    bool use_unscaled_time = false;

    // From time 0, also when it is already playing.
    void play();
    // Jumps to the end state without running `on_finished`.
    void stop();

    bool is_playing() const { return playing_; }
    // Seconds into the sequence; its length once it has ended or stopped.
    float time() const { return static_cast<float>(time_); }
    // Seconds the current (or last) play lasts.
    float length() const { return length_; }

    void on_enable() override;
    // Deactivated mid-sequence: nothing may stay faded or switched over.
    void on_disable() override;
    void update() override;

    static void describe(TypeBuilder<CutscenePlayer>& t);

  private:
    enum Problem : std::uint8_t {
        kNoCamera = 1,
        kNoClip = 2,
        kBadClip = 4,
        kNoImage = 8,
        kBadFade = 16,
    };
    bool duration_unset() const;
    // Why the fade keys cannot be used, or empty.
    std::string fade_problem() const;
    // The keys' alpha at t, clamped to 0..1 (keys without a problem only).
    float fade_alpha(float t) const;
    // Logs a problem the first time this player meets it.
    void warn_once(Problem p, const std::string& what);
    // Works out which parts can play now, logging those that cannot.
    void check_parts();
    void apply();
    void end(bool finished);

    bool playing_ = false;
    double time_ = 0.0;
    std::uint64_t started_frame_ = 0;
    std::uint8_t warned_ = 0;

    // Parts in use for the current play.
    Ref<SceneObject> moving_camera_;  // shown, and moved when `moving_`
    Ref<AnimationClip> clip_;
    bool moving_ = false;
    Ref<Image> image_;
    bool fading_ = false;
    float length_ = 0.0f;

    // The camera as it was before the play, put back at the end.
    bool camera_saved_ = false;
    bool camera_was_active_ = false;
    glm::vec3 camera_position_{0.0f};
    glm::quat camera_rotation_{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 camera_scale_{1.0f};
};

}  // namespace sw
