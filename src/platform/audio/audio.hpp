#pragma once
// The audio model: clips by name, the listener (global volume and pause) and
// the backend that makes the sound. Headless runs keep the same state with a
// backend that does nothing, so tests and scripts see what a player would hear.

#include <string>
#include <string_view>

#include "platform/audio/audio_source.hpp"
#include "platform/data/registry.hpp"

namespace sw {

// ---- Clips ------------------------------------------------------------------

// Clips are made at build time; the backend registers each one it loads.
// A duration must be positive and finite; anything else is logged and refused.
bool register_clip(std::string name, double seconds);
bool has_clip(std::string_view name);
// Seconds of a registered clip. An unknown name is logged once and counts as
// a one-second clip, so a missing sound never stalls what waits for it.
double clip_duration(std::string_view name);
// For scene data naming a clip: empty when `name` is empty or a known clip,
// else the reason with the known names. Without any clip (no catalogue was
// read) every name passes: the game then runs silent rather than not at all.
// So does every name once the catalogue is marked incomplete: a clip on a
// line that could not be read plays silent instead.
std::string unknown_clip(const std::string& name);
void mark_clip_index_incomplete();
void clear_clips();

// ---- Listener ---------------------------------------------------------------

float listener_volume();
// Clamped to 0..1 (NaN is ignored).
void set_listener_volume(float volume);
// Paused: no source advances and the backend is silent.
bool listener_paused();
void set_listener_paused(bool paused);

// ---- Backend ----------------------------------------------------------------

enum class AudioEvent {
    play,    // from the start
    resume,  // after a pause
    pause,
    stop,    // stopped, ended, disabled or destroyed
    volume,  // the source's effective volume changed
};

// What the window backend implements. Sources report every change of state;
// the backend reads the rest (clip, loop, time) from the source. After `stop`
// from a destroyed source the reference must be dropped.
class AudioBackend {
  public:
    virtual ~AudioBackend() = default;
    virtual void source_changed(const AudioSource& source, AudioEvent event) = 0;
    // Listener volume or pause changed.
    virtual void listener_changed(float volume, bool paused) = 0;
};

// The current backend: a silent one until set. Null restores the silent one;
// the caller keeps ownership.
AudioBackend& audio_backend();
void set_audio_backend(AudioBackend* backend);

// Back to no clips, full listener volume, not paused, silent backend (tests).
void reset_audio();

// AudioSource.
void register_audio_types(TypeRegistry& registry);

}  // namespace sw
