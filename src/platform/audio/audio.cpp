/*
 * Keeps the audio state that the whole program shares: clip durations by name, the listener's
 * volume and pause flag, and the pointer to the backend that makes the sound. The functions all
 * work on one AudioState reached through state(). The listener setters store the new value first
 * and then report volume and pause together through audio_backend(), which stands in a silent
 * backend when none is set.
 */
#include "platform/audio/audio.hpp"

#include <algorithm>
#include <cmath>
#include <set>
#include <unordered_map>
#include <vector>

#include "platform/core/log.hpp"

namespace sw {

namespace {

class SilentBackend final : public AudioBackend {
  public:
    void source_changed(const AudioSource&, AudioEvent) override {}
    void listener_changed(float, bool) override {}
};

struct AudioState {
    std::unordered_map<std::string, double> clips;
    std::set<std::string, std::less<>> warned;  // unknown clips already logged
    bool incomplete = false;                    // the index had lines it could not read
    float volume = 1.0f;
    bool paused = false;
    AudioBackend* backend = nullptr;
};

// Built on the first call, so code that runs during static initialisation can use it too.
AudioState& state() {
    static AudioState s;
    return s;
}

}  // namespace

bool register_clip(std::string name, double seconds) {
    // Written as a negation so that NaN is refused as well: it fails the comparison with 0.
    if (!(seconds > 0.0 && std::isfinite(seconds))) {
        log::warning("audio: clip '" + name + "' refused, its duration " + std::to_string(seconds) +
                     " s is not a positive number");
        return false;
    }
    // Must come before the next line, which moves `name` away.
    state().warned.erase(name);
    state().clips[std::move(name)] = seconds;
    return true;
}

bool has_clip(std::string_view name) {
    return state().clips.count(std::string(name)) != 0;
}

double clip_duration(std::string_view name) {
    auto& s = state();
    if (auto it = s.clips.find(std::string(name)); it != s.clips.end()) return it->second;
    // insert() reports true just for a name not yet in the set, which limits the log to one line
    // per name.
    if (s.warned.insert(std::string(name)).second)
        log::warning("audio: no clip '" + std::string(name) + "', playing it as 1 s of silence");
    return 1.0;
}

std::string unknown_clip(const std::string& name) {
    const auto& clips = state().clips;
    if (name.empty() || clips.empty() || state().incomplete || clips.count(name)) return {};
    std::vector<std::string> known;
    for (auto& [clip, seconds] : clips) known.push_back(clip);
    // The map has no fixed order; sorting keeps the message the same from run to run.
    std::sort(known.begin(), known.end());
    std::string list;
    for (auto& k : known) list += (list.empty() ? "" : ", ") + k;
    return "unknown clip '" + name + "' (known: " + list + ")";
}

void mark_clip_index_incomplete() {
    state().incomplete = true;
}

void clear_clips() {
    state().clips.clear();
    state().warned.clear();
    state().incomplete = false;
}

float listener_volume() {
    return state().volume;
}

void set_listener_volume(float volume) {
    // std::clamp would let NaN through, as both of its comparisons are false for it.
    if (std::isnan(volume)) return;
    state().volume = std::clamp(volume, 0.0f, 1.0f);
    audio_backend().listener_changed(state().volume, state().paused);
}

bool listener_paused() {
    return state().paused;
}

void set_listener_paused(bool paused) {
    const bool changed = paused != state().paused;
    state().paused = paused;
    // The backend is told even when nothing changed; just the log line waits for a real change.
    audio_backend().listener_changed(state().volume, state().paused);
    if (changed) log::info(paused ? "audio: paused" : "audio: resumed");
}

AudioBackend& audio_backend() {
    static SilentBackend silent;
    AudioBackend* b = state().backend;
    return b ? *b : silent;
}

void set_audio_backend(AudioBackend* backend) {
    state().backend = backend;
}

// Writes the fields directly, so the old backend gets no listener_changed call.
void reset_audio() {
    clear_clips();
    state().volume = 1.0f;
    state().paused = false;
    state().backend = nullptr;
}

void register_audio_types(TypeRegistry& registry) {
    registry.add<AudioSource>();
}

}  // namespace sw
