/*
 * Plays the game's audio sources through SDL_mixer. open() starts the device, registers the clip
 * index, sends a thread to decode the clips and installs the backend; source and listener events
 * then reach that backend, which keeps a mixer channel for each source it plays. All of it shares
 * one static state. Whatever needs clips or channels goes through settle() first, which joins the
 * loader and takes over its results. close() undoes open() in the reverse sense: sounds stop
 * before their clips are freed, and the device goes last.
 */
#include "platform/backend/sdl_audio.hpp"

#include <SDL.h>
#include <SDL_mixer.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <thread>
#include <unordered_map>

#include "platform/audio/audio.hpp"
#include "platform/audio/audio_source.hpp"
#include "platform/core/log.hpp"
#include "platform/core/scene_object.hpp"
#include "platform/services/data_folders.hpp"

namespace sw::sdl_audio {

namespace fs = std::filesystem;

namespace {

// claim() doubles the pool whenever every channel has an owner: 32, 64, 128, then 256.
constexpr int kFirstChannels = 32;
// More sources than this at once is a leak somewhere, not a soundscape.
constexpr int kMaxChannels = 256;

// MIX_MAX_VOLUME is 128, so an effective volume of 0.5 gives level 64.
int mixer_level(const AudioSource& s) {
    return static_cast<int>(std::lround(s.effective_volume() * MIX_MAX_VOLUME));
}

// Declared ahead because the backend's methods call it, while its body needs State, which holds
// the backend.
void settle();

// Each playing (or paused) source owns one channel from play to stop.
class MixerBackend final : public AudioBackend {
  public:
    // Owns the chunks: settle() fills the map and frees an entry it replaces, close() frees the
    // rest.
    std::unordered_map<std::string, Mix_Chunk*> chunks;

    void source_changed(const AudioSource& s, AudioEvent event) override {
        // The clips must be in the map before a play event looks for one, or the first sounds
        // would be reported as missing.
        settle();
        switch (event) {
            case AudioEvent::play:
                start(s);
                break;
            case AudioEvent::resume:
                if (int ch = channel_of(s); ch >= 0) {
                    Mix_Volume(ch, mixer_level(s));
                    // Under a paused listener the channel stays paused; listener_changed resumes
                    // it when that pause ends.
                    if (!listener_paused()) Mix_Resume(ch);
                }
                break;
            case AudioEvent::pause:
                // The source keeps its channel, so a later resume goes on from the same place.
                if (int ch = channel_of(s); ch >= 0) Mix_Pause(ch);
                break;
            case AudioEvent::stop:
                release(s);
                break;
            case AudioEvent::volume:
                if (int ch = channel_of(s); ch >= 0) Mix_Volume(ch, mixer_level(s));
                break;
        }
    }

    // The levels are worked out again from each source, so the first argument is not needed.
    void listener_changed(float, bool paused) override {
        settle();
        for (std::size_t ch = 0; ch < owners_.size(); ++ch) {
            const AudioSource* s = owners_[ch];
            if (!s) continue;
            int c = static_cast<int>(ch);
            Mix_Volume(c, mixer_level(*s));
            // When the listener's pause ends, only sources that count as playing resume; one that
            // was paused by itself stays paused.
            if (paused)
                Mix_Pause(c);
            else if (s->is_playing())
                Mix_Resume(c);
        }
    }

    int channel_of(const AudioSource& s) const {
        auto it = channels_.find(&s);
        return it == channels_.end() ? -1 : it->second;
    }

    // Forgets the owners without halting anything, so the channels have to be silent already:
    // open() calls it on a fresh mixer, close() after halting them all. It also lets the one-time
    // warnings appear again.
    void reset(int channels) {
        owners_.assign(static_cast<std::size_t>(channels), nullptr);
        channels_.clear();
        warned_.clear();
        busy_warned_ = false;
    }

  private:
    // A source that already has a channel starts over on it. When its clip has no sound or the
    // mixer refuses, it ends up without a channel.
    void start(const AudioSource& s) {
        auto chunk = chunks.find(s.clip);
        if (chunk == chunks.end()) {
            // The source may still hold a channel from an earlier clip, which must not go on
            // sounding.
            release(s);
            if (warned_.insert(s.clip).second)
                log::warning("audio: no sound loaded for clip '" + s.clip + "' (" +
                             s.object().path() + "); it plays silent");
            return;
        }
        int ch = channel_of(s);
        if (ch < 0) ch = claim(s);
        if (ch < 0) return;
        // The level first, so the first samples are not heard at the old one.
        Mix_Volume(ch, mixer_level(s));
        // The last argument counts repeats, not plays: -1 loops forever, 0 plays once.
        if (Mix_PlayChannel(ch, chunk->second, s.loop ? -1 : 0) < 0) {
            log::warning("audio: clip '" + s.clip + "' did not start: " + Mix_GetError());
            release(s);
            return;
        }
        // Playing starts the channel at once, even when the listener is paused, so it has to be
        // paused again here.
        if (listener_paused()) Mix_Pause(ch);
    }

    // Takes the lowest channel without an owner, growing the pool if there is none. Returns -1
    // once 256 sources hold one.
    int claim(const AudioSource& s) {
        std::size_t ch = 0;
        while (ch < owners_.size() && owners_[ch]) ++ch;
        if (ch == owners_.size()) {
            int more = std::min(kMaxChannels, static_cast<int>(owners_.size()) * 2);
            if (more <= static_cast<int>(owners_.size())) {
                if (!busy_warned_)
                    log::warning("audio: all " + std::to_string(kMaxChannels) +
                                 " channels are busy; clip '" + s.clip + "' is not heard");
                busy_warned_ = true;
                return -1;
            }
            // Mixer and owners_ must grow together, since an index in owners_ is the mixer's
            // channel number. ch is the old size here, so it names the first new channel.
            Mix_AllocateChannels(more);
            owners_.resize(static_cast<std::size_t>(more), nullptr);
        }
        owners_[ch] = &s;
        channels_[&s] = static_cast<int>(ch);
        return static_cast<int>(ch);
    }

    // Both lookups drop the source together. owners_ holds plain pointers that listener_changed
    // follows, so a stopped source must not linger there. A source without a channel is ignored.
    void release(const AudioSource& s) {
        auto it = channels_.find(&s);
        if (it == channels_.end()) return;
        Mix_HaltChannel(it->second);
        owners_[static_cast<std::size_t>(it->second)] = nullptr;
        channels_.erase(it);
    }

    std::vector<const AudioSource*> owners_;  // by channel
    std::unordered_map<const AudioSource*, int> channels_;
    std::set<std::string> warned_;  // clips without a sound, logged once
    bool busy_warned_ = false;
};

// Clips decoded off the main thread, handed over at the first use of sound.
struct Loaded {
    // In index order; when a name is listed twice, settle() keeps the later chunk and frees the
    // earlier one.
    std::vector<std::pair<std::string, Mix_Chunk*>> chunks;
    std::vector<std::string> errors;
};

struct State {
    MixerBackend backend;
    bool open = false;
    // The device did not open but the subsystem is still up: SDL's device
    // watcher takes up to a tenth of a second to stop, so that waits for close().
    bool failed = false;
    // Joinable from open() until settle(), which makes it the sign that `loaded` still waits to be
    // taken over.
    std::thread loader;
    Loaded loaded;
    std::string dir;
};

State& state() {
    static State s;
    return s;
}

// Waits for the clips and puts them in place, once.
void settle() {
    State& g = state();
    if (!g.loader.joinable()) return;
    // The worker fills `loaded` without a lock, so nothing may read it before this join. Its
    // errors are logged here, on the calling thread.
    g.loader.join();
    for (const std::string& e : g.loaded.errors) log::error(e);
    for (auto& [name, chunk] : g.loaded.chunks) {
        if (auto old = g.backend.chunks.find(name); old != g.backend.chunks.end())
            Mix_FreeChunk(old->second);
        g.backend.chunks[name] = chunk;
    }
    g.loaded = {};
    log::info("audio: open, " + std::to_string(g.backend.chunks.size()) + " clips from " + g.dir);
}

// A line of the index, or the reason it is not one.
bool parse_line(const std::string& line, ClipInfo& out, std::string& why) {
    std::istringstream in(line);
    std::string name, seconds, extra;
    in >> name >> seconds;
    // Catches a line with a single word; the caller has already dropped blank ones.
    if (seconds.empty()) {
        why = "expected \"name seconds\"";
        return false;
    }
    if (in >> extra) {
        why = "unexpected '" + extra + "' after the duration";
        return false;
    }
    double value = 0.0;
    const char* end = seconds.data() + seconds.size();
    auto [p, ec] = std::from_chars(seconds.data(), end, value);
    // The number must use up the whole word, so "1.5s" is refused. Written as a negated test, so
    // that NaN, which compares false, is refused too.
    if (ec != std::errc() || p != end || !(value > 0.0 && std::isfinite(value))) {
        why = "duration '" + seconds + "' is not a positive number of seconds";
        return false;
    }
    out = {name, value};
    return true;
}

// Registers what the index lists. Scene data may name a clip whose line was
// skipped: that clip plays silent rather than stopping the game.
bool register_index(const std::string& dir, std::vector<ClipInfo>& clips) {
    std::size_t skipped = 0;
    if (!read_clip_index(dir, clips, &skipped)) return false;
    for (auto& c : clips) register_clip(c.name, c.seconds);
    if (skipped > 0) mark_clip_index_incomplete();
    return true;
}

}  // namespace

std::string sounds_dir() {
    // A variable set to nothing counts as not set.
    if (const char* env = std::getenv("SITEWORK_SOUNDS"); env && *env) return env;
    if (auto folder = find_data_folder("sounds", "index.txt")) return folder->string();
    return "sounds";
}

bool read_clip_index(const std::string& dir, std::vector<ClipInfo>& clips, std::size_t* skipped) {
    const std::string path = (fs::path(dir) / "index.txt").string();
    auto text = read_asset(path);
    if (!text) {
        log::warning("audio: no clip index " + path + "; clip lengths are unknown");
        return false;
    }
    std::istringstream file(*text);
    std::string line;
    // Blank and comment lines are counted too, so the number in a warning is the line's place in
    // the file.
    for (int number = 1; std::getline(file, line); ++number) {
        auto first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#') continue;
        ClipInfo clip;
        std::string why;
        if (parse_line(line, clip, why)) {
            clips.push_back(std::move(clip));
        } else {
            log::warning("audio: " + path + ":" + std::to_string(number) + ": " + why +
                         "; line skipped");
            if (skipped) ++*skipped;
        }
    }
    return true;
}

bool register_generated_clips() {
    std::vector<ClipInfo> clips;
    return register_index(sounds_dir(), clips);
}

bool open() {
    State& g = state();
    // A mixer that failed to open is not tried again until close() clears the mark. A failed
    // SDL_InitSubSystem leaves no mark, so the next call tries anew.
    if (g.open) return true;
    if (g.failed) return false;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        log::warning(std::string("audio: no sound device (") + SDL_GetError() +
                     "); the game runs silent");
        return false;
    }
    // 44.1 kHz stereo with a buffer of 1024 sample frames, about 23 ms of sound.
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        log::warning(std::string("audio: the mixer did not open (") + Mix_GetError() +
                     "); the game runs silent");
        g.failed = true;
        return false;
    }
    Mix_AllocateChannels(kFirstChannels);
    g.backend.reset(kFirstChannels);

    g.dir = sounds_dir();
    std::vector<ClipInfo> clips;
    // The result is not needed: without an index the list stays empty, and the device opens all
    // the same.
    register_index(g.dir, clips);
    // Decoding and converting the clips takes tens of milliseconds: it runs
    // beside the window's start-up, and the first sound waits for it.
    g.loader = std::thread([dir = g.dir, clips = std::move(clips), &out = g.loaded] {
        for (auto& c : clips) {
            const std::string path = (fs::path(dir) / (c.name + ".wav")).string();
            std::string why = "cannot be read";
            auto bytes = read_asset(path, &why);
            // The stream reads straight from `bytes`, which therefore has to outlive the load
            // below.
            SDL_RWops* rw = bytes
                                ? SDL_RWFromConstMem(bytes->data(), static_cast<int>(bytes->size()))
                                : nullptr;
            // The mixer decodes into its own buffer and closes the stream.
            if (Mix_Chunk* chunk = rw ? Mix_LoadWAV_RW(rw, 1) : nullptr) {
                // Converting to the device's rate and channels leaves a
                // buffer several times the sound's size; keep the sound.
                if (chunk->allocated && chunk->alen > 0)
                    if (void* fitted = SDL_realloc(chunk->abuf, chunk->alen))
                        chunk->abuf = static_cast<Uint8*>(fitted);
                out.chunks.emplace_back(c.name, chunk);
            } else
                out.errors.push_back("audio: " + path + ": " + (bytes ? Mix_GetError() : why) +
                                     "; clip '" + c.name + "' plays silent");
        }
    });
    // Installed before the clips are ready; an event that comes early waits in settle().
    set_audio_backend(&g.backend);
    g.open = true;
    return true;
}

void close() {
    State& g = state();
    if (g.failed) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        g.failed = false;
    }
    if (!g.open) return;
    // The loader must finish while the mixer is still open, and its chunks must reach the map to
    // be freed below.
    settle();
    // A backend that someone else installed in the meantime is left in place.
    if (&audio_backend() == &g.backend) set_audio_backend(nullptr);
    // Stops every channel first, so that none is playing from a chunk as it is freed.
    Mix_HaltChannel(-1);
    for (auto& [name, chunk] : g.backend.chunks) Mix_FreeChunk(chunk);
    g.backend.chunks.clear();
    g.backend.reset(0);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    g.open = false;
}

bool is_open() {
    return state().open;
}

int channel_of(const AudioSource& source) {
    settle();
    return state().open ? state().backend.channel_of(source) : -1;
}

}  // namespace sw::sdl_audio
