#pragma once
// A sound channel on a scene object: one clip, played, looped, paused and
// stopped. Its clock is real (unscaled) frame time, so pausing the game does
// not stretch its sounds; a clip that does not loop stops by itself once its
// duration has passed.

#include <cstdint>
#include <string>

#include "platform/core/behaviour.hpp"
#include "platform/data/registry.hpp"

namespace sw {

class AudioSource : public Behaviour {
    SW_COMPONENT(AudioSource)
  public:
    ~AudioSource() override;

    std::string clip;
    // Plays each time the source becomes enabled and active.
    bool play_on_awake = false;
    bool loop = false;

    float volume() const { return volume_; }
    // Clamped to 0..1 (NaN is ignored).
    void set_volume(float volume);
    bool muted() const { return mute_; }
    void set_mute(bool mute);
    // Volume as heard: own volume times the listener's, 0 when muted.
    float effective_volume() const;

    // From the start. Refused (with a warning) without a clip or while the
    // source is disabled or its object inactive.
    void play();
    void stop();
    // Keeps the position; unpause() goes on from it.
    void pause();
    void unpause();
    bool is_playing() const { return playing_; }
    bool is_paused() const { return paused_; }
    // Seconds into the clip.
    double time() const { return time_; }
    // Scene data and scripts: true plays, false stops.
    void set_playing(bool playing);

    void on_enable() override;
    void on_disable() override;
    void update() override;

    static void describe(TypeBuilder<AudioSource>& t);

  private:
    float volume_ = 1.0f;
    bool mute_ = false;
    bool playing_ = false;
    bool paused_ = false;
    double time_ = 0.0;
    // The frame play() ran in does not count towards the clip's time.
    std::uint64_t started_frame_ = 0;
};

}  // namespace sw
