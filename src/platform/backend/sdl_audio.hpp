#pragma once
// Sound through SDL_mixer. The clips are WAV files made at build time
// (tools/make_sounds.cpp) with an index of their durations; every audio
// source that plays gets a mixer channel of its own. Without a sound device
// the game runs silent and the audio model keeps its state as headless.

#include <cstddef>
#include <string>
#include <vector>

namespace sw {
class AudioSource;
}

namespace sw::sdl_audio {

// The folder of generated clips: $SITEWORK_SOUNDS when set, else the
// "sounds" data folder found from the program (find_data_folder); "sounds"
// when none has an index.
std::string sounds_dir();

struct ClipInfo {
    std::string name;
    double seconds = 0.0;
};

// Reads `dir`/index.txt: one "name seconds" a line, '#' starts a comment.
// A bad line is a warning with file and line, skipped and counted in
// `skipped`. False (with a warning) when the index cannot be read.
bool read_clip_index(const std::string& dir, std::vector<ClipInfo>& clips,
                     std::size_t* skipped = nullptr);

// Registers every clip of the index with its duration, so headless runs know
// clip lengths too. A missing index is a warning and false, a bad line a
// warning (the clip it meant plays silent); neither is fatal.
bool register_generated_clips();

// Opens the audio device and the mixer, registers the clips of the index
// and installs the mixer as the audio backend; the clips load on a worker
// thread, and the first sound (or close) waits for them. Call it before
// sources start playing: ones already playing stay silent. Failure is one
// log line and false; the game goes on silent.
bool open();
// Stops every sound, frees the clips and restores the silent backend; after
// a failed open it releases the audio subsystem.
void close();
bool is_open();

// The mixer channel playing `source`, or -1 (tests).
int channel_of(const AudioSource& source);

}  // namespace sw::sdl_audio
