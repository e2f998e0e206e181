/*
 * Runs a source as a small state machine: playing, paused, or stopped when both flags are false.
 * play(), pause(), unpause() and stop() change the flags and then report to the backend, while
 * update() advances the clip's time and ends or wraps it. Volume changes are reported only while
 * the source is playing or paused, since play() starts with the current values.
 */
#include "platform/audio/audio_source.hpp"

#include <algorithm>
#include <cmath>

#include "platform/audio/audio.hpp"
#include "platform/core/log.hpp"
#include "platform/core/world.hpp"

namespace sw {

// The last chance to report: the backend may still hold a reference to this source, and must drop
// it on this stop.
AudioSource::~AudioSource() {
    if (playing_ || paused_) audio_backend().source_changed(*this, AudioEvent::stop);
}

void AudioSource::set_volume(float volume) {
    if (std::isnan(volume)) return;
    float v = std::clamp(volume, 0.0f, 1.0f);
    if (v == volume_) return;
    volume_ = v;
    if (playing_ || paused_) audio_backend().source_changed(*this, AudioEvent::volume);
}

void AudioSource::set_mute(bool mute) {
    if (mute == mute_) return;
    mute_ = mute;
    if (playing_ || paused_) audio_backend().source_changed(*this, AudioEvent::volume);
}

float AudioSource::effective_volume() const {
    return mute_ ? 0.0f : volume_ * listener_volume();
}

// Also restarts a source that is already playing or paused, from 0 and with a new play event.
void AudioSource::play() {
    if (clip.empty()) {
        log::warning(object().path() + " AudioSource: play refused, no clip is set");
        return;
    }
    if (!enabled() || !object().active_in_hierarchy()) {
        log::warning(object().path() + " AudioSource: play of '" + clip +
                     "' refused, the source is not active");
        return;
    }
    clip_duration(clip);  // an unknown clip is reported now, not at its end
    playing_ = true;
    paused_ = false;
    time_ = 0.0;
    started_frame_ = clock_of(*this).frame;
    audio_backend().source_changed(*this, AudioEvent::play);
}

void AudioSource::stop() {
    if (!playing_ && !paused_) return;
    playing_ = false;
    paused_ = false;
    time_ = 0.0;
    audio_backend().source_changed(*this, AudioEvent::stop);
}

void AudioSource::pause() {
    if (!playing_) return;
    playing_ = false;
    paused_ = true;
    audio_backend().source_changed(*this, AudioEvent::pause);
}

void AudioSource::unpause() {
    if (!paused_) return;
    paused_ = false;
    playing_ = true;
    // Set again here, so the frame that resumes adds no time, just like the frame that starts.
    started_frame_ = clock_of(*this).frame;
    audio_backend().source_changed(*this, AudioEvent::resume);
}

void AudioSource::set_playing(bool playing) {
    if (playing)
        play();
    else
        stop();
}

void AudioSource::on_enable() {
    if (play_on_awake) play();
}

// A paused source loses its position too; enabling it again starts it only with play_on_awake.
void AudioSource::on_disable() {
    stop();
}

void AudioSource::update() {
    if (!playing_ || listener_paused()) return;
    const Time& t = clock_of(*this);
    if (t.frame == started_frame_) return;
    // Adds the whole frame's time, so one long frame can carry time_ well past the clip's end.
    time_ += t.frame_dt;
    double length = clip_duration(clip);
    // The same tolerance as the world's waits, so N frames of dt add up to N * dt.
    if (time_ + 1e-7 < length) return;
    if (loop) {
        // Keeps the overshoot: a 2 s clip at 2.3 s goes on from 0.3 s. No event is sent for the
        // wrap.
        time_ = std::fmod(time_, length);
        // Covers a time let through by the tolerance: 1.99999995 of 2 s is unchanged by fmod, and
        // would otherwise count as a second ending next frame.
        if (time_ + 1e-7 >= length) time_ = 0.0;
        return;
    }
    stop();
}

void AudioSource::describe(TypeBuilder<AudioSource>& t) {
    t.checked("clip", &AudioSource::clip, unknown_clip)
        .field("playOnAwake", &AudioSource::play_on_awake)
        .field("loop", &AudioSource::loop)
        .op("Play", &AudioSource::play)
        .op("Stop", &AudioSource::stop)
        .op("Pause", &AudioSource::pause)
        .op("UnPause", &AudioSource::unpause)
        .op("SetVolume", &AudioSource::set_volume)
        .op("SetMute", &AudioSource::set_mute);
    // Properties go through the setters, so values from scene data are clamped and reported like
    // any other change.
    t.property("volume", &AudioSource::volume, &AudioSource::set_volume)
        .property("mute", &AudioSource::muted, &AudioSource::set_mute)
        .property("isPlaying", &AudioSource::is_playing, &AudioSource::set_playing);
}

}  // namespace sw
