/*
 * Runs one timed sequence as a small state machine. play() settles which parts are usable and how
 * long they last, saves the camera's state and shows time 0; update() then adds frame time and
 * poses the camera and fade through apply(). Both ways out, running to length_ or stop(), go
 * through end(), which hides the image and puts the camera back. The part references and flags set
 * by check_parts() hold for one play, and apply() drops a part whose object disappears midway.
 */
#include "platform/render/cutscene.hpp"

#include <algorithm>
#include <cmath>

#include "platform/core/log.hpp"
#include "platform/core/world.hpp"
#include "platform/ui/widgets.hpp"

namespace sw {

namespace {

// Float sums of frame times land a hair short of a whole number of seconds.
constexpr double kTimeSlack = 1e-6;

}  // namespace

// Zero, negative, NaN and infinite durations all count as unset, so length_ never takes a
// non-finite value from this field.
bool CutscenePlayer::duration_unset() const {
    return !(std::isfinite(duration) && duration > 0.0f);
}

// fade_alpha() indexes both lists and calls front() and back() unguarded, so it relies on these
// checks: non-empty, equal in size, finite and ascending. The order matters too, as the loop reads
// fade_alphas[i] only after the sizes match.
std::string CutscenePlayer::fade_problem() const {
    if (fade_times.empty()) return "fadeTimes is empty";
    if (fade_alphas.size() != fade_times.size())
        return "fadeAlphas has " + std::to_string(fade_alphas.size()) + " values for " +
               std::to_string(fade_times.size()) + " fadeTimes";
    for (std::size_t i = 0; i < fade_times.size(); ++i) {
        if (!std::isfinite(fade_times[i]) || fade_times[i] < 0.0f)
            return "fadeTimes[" + std::to_string(i) + "] is not a time of 0 or more";
        // Equal times are allowed: a jump from one alpha to the next.
        if (i > 0 && fade_times[i] < fade_times[i - 1])
            return "fadeTimes are not ascending (fadeTimes[" + std::to_string(i) + "])";
        if (!std::isfinite(fade_alphas[i]))
            return "fadeAlphas[" + std::to_string(i) + "] is not a number";
    }
    return {};
}

// With times 0, 1, 3 and alphas 0, 1, 0, t = 2 finds b = 2 and a = 1, so f = (2 - 1) / (3 - 1) =
// 0.5 and alpha is 0.5.
float CutscenePlayer::fade_alpha(float t) const {
    // The first key later than t; t lies between the one before it and it.
    auto later = std::upper_bound(fade_times.begin(), fade_times.end(), t);
    float alpha = 0.0f;
    if (later == fade_times.begin()) {
        alpha = fade_alphas.front();
    } else if (later == fade_times.end()) {
        alpha = fade_alphas.back();
    } else {
        const auto b = static_cast<std::size_t>(later - fade_times.begin());
        const std::size_t a = b - 1;
        // The divisor cannot be zero: upper_bound gives fade_times[a] <= t < fade_times[b], even
        // where keys share a time. At such a time the last of the equal keys wins.
        const float f = (t - fade_times[a]) / (fade_times[b] - fade_times[a]);
        alpha = fade_alphas[a] + (fade_alphas[b] - fade_alphas[a]) * f;
    }
    return std::clamp(alpha, 0.0f, 1.0f);
}

// Each Problem is one bit of warned_, which stays set across plays, so a later problem of the same
// kind is silent even if its text differs.
void CutscenePlayer::warn_once(Problem p, const std::string& what) {
    if (warned_ & p) return;
    warned_ |= p;
    log::warning(object().path() + " CutscenePlayer: " + what);
}

void CutscenePlayer::check_parts() {
    SceneObject* cam = camera.get();
    AnimationClip* clip = camera_clip.get();
    // Set even without a usable clip, so that play() still shows the camera and end() still
    // restores it.
    moving_camera_ = cam;
    clip_ = nullptr;
    if (cam && clip) {
        if (std::string problem = clip->problem(); problem.empty())
            clip_ = clip;
        else
            warn_once(kBadClip, "cameraClip on " + clip->object().path() + " not played: " +
                                    problem + "; the camera is shown but does not move");
    } else if (cam) {
        warn_once(kNoClip,
                  "cameraClip is not set or is gone; the camera is shown but does not move");
    } else if (clip) {
        warn_once(kNoCamera, "camera is not set or is gone; cameraClip not played");
    }

    moving_ = clip_.alive();
    // A set duration wins over both parts, even if it cuts them short. Unset, a 4 s clip with a
    // last fade key at 5 s gives 5; with neither part it stays 0.
    length_ = duration_unset() ? 0.0f : duration;
    if (duration_unset() && moving_) length_ = clip_->length();

    Image* image = fade_image.get();
    image_ = nullptr;
    if (image) {
        if (std::string problem = fade_problem(); problem.empty())
            image_ = image;
        else
            warn_once(kBadFade, "no fade: " + problem);
    } else if (!fade_times.empty() || !fade_alphas.empty()) {
        warn_once(kNoImage, "fadeImage is not set or is gone; no fade");
    }
    fading_ = image_.alive();
    if (duration_unset() && fading_) length_ = std::max(length_, fade_times.back());
}

void CutscenePlayer::play() {
    if (!is_active_and_enabled()) {
        log::warning(object().path() + " CutscenePlayer: not played, it is inactive");
        return;
    }
    // A restart begins from the state before the first play.
    if (playing_) end(false);
    // Must follow the end(false) above, which needs the old play's references and puts the camera
    // back before its pose is saved again. Otherwise a mid-flight pose would be saved as the
    // original.
    check_parts();
    if (SceneObject* cam = moving_camera_.get()) {
        camera_saved_ = true;
        camera_was_active_ = cam->active_self();
        camera_position_ = cam->transform().local_position();
        camera_rotation_ = cam->transform().local_rotation();
        camera_scale_ = cam->transform().local_scale();
        cam->set_active(true);
    }
    if (Image* image = image_.get()) image->object().set_active(true);
    playing_ = true;
    time_ = 0.0;
    // update() skips this frame, so a delta that passed before the play began is not counted and
    // time 0 is kept for a frame.
    started_frame_ = clock_of(*this).frame;
    apply();
}

void CutscenePlayer::stop() {
    if (playing_) end(false);
}

void CutscenePlayer::apply() {
    const auto t = static_cast<float>(time_);
    if (moving_) {
        SceneObject* cam = moving_camera_.get();
        const AnimationClip* clip = clip_.get();
        if (cam && clip) {
            AnimationClip::Pose pose = clip->sample(t);
            Transform& tr = cam->transform();
            if (pose.has_position) tr.set_local_position(pose.position);
            if (pose.has_rotation) tr.set_local_rotation(pose.rotation);
            if (pose.has_scale) tr.set_local_scale(pose.scale);
        } else {
            // Only the motion stops here; length_ is unchanged, so the sequence still runs its
            // full time and ends normally.
            moving_ = false;
            warn_once(cam ? kNoClip : kNoCamera,
                      std::string(cam ? "cameraClip" : "camera") + " went while playing");
        }
    }
    if (fading_) {
        if (Image* image = image_.get()) {
            image->color.a = fade_alpha(t);
        } else {
            fading_ = false;
            warn_once(kNoImage, "fadeImage went while playing");
        }
    }
}

// playing_ is cleared and the camera restored before on_finished runs, as the last step, so an
// action may call play() again without its new state being overwritten.
void CutscenePlayer::end(bool finished) {
    playing_ = false;
    time_ = length_;
    if (Image* image = image_.get()) image->object().set_active(false);
    if (SceneObject* cam = moving_camera_.get(); cam && camera_saved_ && restore_camera) {
        Transform& tr = cam->transform();
        tr.set_local_position(camera_position_);
        tr.set_local_rotation(camera_rotation_);
        tr.set_local_scale(camera_scale_);
        if (!camera_was_active_) cam->set_active(false);
    }
    camera_saved_ = false;
    if (finished) on_finished.invoke();
}

void CutscenePlayer::on_enable() {
    if (play_on_awake) play();
}

void CutscenePlayer::on_disable() {
    stop();
}

void CutscenePlayer::update() {
    if (!playing_) return;
    const Time& clock = clock_of(*this);
    if (clock.frame == started_frame_) return;
    const double dt = use_unscaled_time ? clock.unscaled_delta_time() : clock.delta_time();
    time_ += dt;
    // With a length of 2, a sum of 1.9999995 already ends the play instead of costing one more
    // frame. A length of 0 ends on the first update after the starting frame.
    if (time_ + kTimeSlack < length_) {
        apply();
        return;
    }
    // Pulls an overshoot back to the exact end, so the last pose does not depend on frame rate. It
    // is what remains when restore_camera is off.
    time_ = length_;
    apply();
    end(true);
}

void CutscenePlayer::describe(TypeBuilder<CutscenePlayer>& t) {
    t.field("duration", &CutscenePlayer::duration)
        .field("camera", &CutscenePlayer::camera)
        .field("restoreCamera", &CutscenePlayer::restore_camera)
        .field("cameraClip", &CutscenePlayer::camera_clip)
        .field("fadeImage", &CutscenePlayer::fade_image)
        .field("fadeTimes", &CutscenePlayer::fade_times)
        .field("fadeAlphas", &CutscenePlayer::fade_alphas)
        .field("playOnAwake", &CutscenePlayer::play_on_awake)
        .field("onFinished", &CutscenePlayer::on_finished)
        .field("useUnscaledTime", &CutscenePlayer::use_unscaled_time)
        .op("Play", &CutscenePlayer::play)
        .op("Stop", &CutscenePlayer::stop);
}

}  // namespace sw
