// Synthesizes the game's sounds at build time, so no sound file is downloaded
// or kept in the repository. Writes 16-bit mono WAV files and an index of
// their durations into the folder given on the command line:
//
//   sw_make_sounds OUT_DIR
//
// Every recipe is plain arithmetic with fixed seeds: the same build makes the
// same bytes. Music loops end in silence and the engine hum is periodic and
// starts at a zero crossing, so looping them does not click.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979323846;

using Buffer = std::vector<float>;

std::size_t samples_of(double seconds) {
    return static_cast<std::size_t>(std::lround(seconds * kRate));
}

// ---- building blocks ----------------------------------------------------------

// xorshift32: the same sequence with every compiler, unlike the standard
// distributions.
struct Noise {
    std::uint32_t s;
    explicit Noise(std::uint32_t seed) : s(seed ? seed : 1u) {}
    double next() {  // -1..1
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return static_cast<double>(s) / 2147483648.0 - 1.0;
    }
};

double midi_hz(double note) {
    return 440.0 * std::pow(2.0, (note - 69.0) / 12.0);
}

// Rounds off the jump of a naive square or saw (band-limited step), which
// keeps high notes from aliasing into hiss at this sample rate.
double poly_blep(double t, double dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

enum class Wave { square, saw, triangle, sine };

// One oscillator; the phase runs 0..1.
struct Osc {
    Wave wave = Wave::square;
    double duty = 0.5;
    double phase = 0.0;

    double next(double hz) {
        double dt = hz / kRate;
        double v = 0.0;
        switch (wave) {
            case Wave::square:
                v = phase < duty ? 1.0 : -1.0;
                v += poly_blep(phase, dt);
                v -= poly_blep(std::fmod(phase + 1.0 - duty, 1.0), dt);
                break;
            case Wave::saw:
                v = 2.0 * phase - 1.0 - poly_blep(phase, dt);
                break;
            case Wave::triangle:
                v = phase < 0.5 ? 4.0 * phase - 1.0 : 3.0 - 4.0 * phase;
                break;
            case Wave::sine:
                v = std::sin(2.0 * kPi * phase);
                break;
        }
        phase += dt;
        if (phase >= 1.0) phase -= 1.0;
        return v;
    }
};

struct Envelope {
    double attack = 0.005, decay = 0.08, sustain = 0.7, release = 0.04;  // seconds, level
};

// Level at `t` seconds into a note of `length` seconds, its release included:
// every note is silent again by the end of its slot.
double envelope_at(const Envelope& e, double t, double length) {
    double level;
    if (t < e.attack)
        level = t / e.attack;
    else if (t < e.attack + e.decay)
        level = 1.0 - (1.0 - e.sustain) * (t - e.attack) / e.decay;
    else
        level = e.sustain;
    double release = std::min(e.release, length * 0.5);
    return level * std::clamp((length - t) / release, 0.0, 1.0);
}

struct Instrument {
    Wave wave = Wave::square;
    double duty = 0.5;
    Envelope env;
    double vibrato_depth = 0.0;   // semitones
    double vibrato_delay = 0.15;  // seconds before it sets in
    double vibrato_rate = 5.5;    // Hz
    double gain = 1.0;
};

// Adds a pitched note to `out`; it is cut to end (with its release) inside
// the buffer, so nothing spills past the end of a loop.
void note(Buffer& out, const Instrument& ins, double start_s, double length_s, double midi,
          double velocity = 1.0) {
    std::size_t first = samples_of(start_s);
    if (first >= out.size()) return;
    double length = std::min(length_s, static_cast<double>(out.size() - first) / kRate);
    std::size_t count = std::min(samples_of(length), out.size() - first);
    Osc osc{ins.wave, ins.duty, 0.0};
    double hz = midi_hz(midi);
    for (std::size_t i = 0; i < count; ++i) {
        double t = static_cast<double>(i) / kRate;
        double bend = 0.0;
        if (ins.vibrato_depth > 0.0 && t > ins.vibrato_delay) {
            double depth = ins.vibrato_depth * std::min(1.0, (t - ins.vibrato_delay) / 0.2);
            bend = depth * std::sin(2.0 * kPi * ins.vibrato_rate * (t - ins.vibrato_delay));
        }
        double v = osc.next(hz * std::pow(2.0, bend / 12.0));
        out[first + i] +=
            static_cast<float>(v * envelope_at(ins.env, t, length) * velocity * ins.gain);
    }
}

// ---- drums ----------------------------------------------------------------------

void kick(Buffer& out, double start_s, double gain) {
    std::size_t first = samples_of(start_s);
    const double length = 0.16;
    double phase = 0.0;
    for (std::size_t i = 0; i < samples_of(length) && first + i < out.size(); ++i) {
        double t = static_cast<double>(i) / kRate;
        phase += (45.0 + 95.0 * std::exp(-t / 0.03)) / kRate;
        double env = std::min(1.0, t / 0.002) * std::exp(-t / 0.05) * (1.0 - t / length);
        out[first + i] += static_cast<float>(std::sin(2.0 * kPi * phase) * env * gain);
    }
}

// High-passed noise (hats), with a low tone under it for a snare.
void noise_hit(Buffer& out, Noise& rng, double start_s, double length, double decay, double tone_hz,
               double tone_gain, double gain) {
    std::size_t first = samples_of(start_s);
    double prev = 0.0, hp = 0.0;
    for (std::size_t i = 0; i < samples_of(length) && first + i < out.size(); ++i) {
        double t = static_cast<double>(i) / kRate;
        double n = rng.next();
        hp = 0.6 * (hp + n - prev);
        prev = n;
        double env = std::min(1.0, t / 0.001) * std::exp(-t / decay) * (1.0 - t / length);
        double tone = tone_gain * std::sin(2.0 * kPi * tone_hz * t);
        out[first + i] += static_cast<float>((hp + tone) * env * gain);
    }
}

// ---- mixing -----------------------------------------------------------------------

void low_pass(Buffer& b, double cutoff_hz) {
    double a = 1.0 - std::exp(-2.0 * kPi * cutoff_hz / kRate);
    double y = 0.0;
    for (float& s : b) {
        y += a * (s - y);
        s = static_cast<float>(y);
    }
}

void normalize(Buffer& b, double peak) {
    float m = 0.0f;
    for (float s : b) m = std::max(m, std::abs(s));
    if (m <= 0.0f) return;
    auto k = static_cast<float>(peak / m);
    for (float& s : b) s *= k;
}

// ---- music ------------------------------------------------------------------------

struct Tune {
    double bpm;
    int beats;  // the loop
    std::size_t samples() const { return samples_of(beats * 60.0 / bpm); }
    double at(double beat) const { return beat * 60.0 / bpm; }
};

struct Step {
    double beat, length, midi;
};

// Notes as (length in beats, midi) one after another from `beat`; a negative
// midi number rests.
void phrase(std::vector<Step>& out, double beat,
            std::initializer_list<std::pair<double, int>> notes) {
    for (auto [length, midi] : notes) {
        if (midi >= 0) out.push_back({beat, length, static_cast<double>(midi)});
        beat += length;
    }
}

void play(Buffer& out, const Tune& tune, const Instrument& ins, const std::vector<Step>& steps) {
    for (const Step& s : steps) note(out, ins, tune.at(s.beat), tune.at(s.length), s.midi);
}

Instrument lead_voice() {
    Instrument i;
    i.wave = Wave::square;
    i.duty = 0.25;
    i.env = {0.006, 0.09, 0.6, 0.05};
    i.vibrato_depth = 0.15;
    i.gain = 0.30;
    return i;
}

Instrument bass_voice() {
    Instrument i;
    i.wave = Wave::triangle;
    i.env = {0.004, 0.06, 0.8, 0.03};
    i.gain = 0.60;
    return i;
}

Instrument arp_voice() {
    Instrument i;
    i.wave = Wave::square;
    i.duty = 0.5;
    i.env = {0.003, 0.05, 0.25, 0.03};
    i.gain = 0.10;
    return i;
}

// An arpeggio through the three chord tones, `per_beat` notes a beat.
void arpeggio(std::vector<Step>& out, double beat, const int (&chord)[3], int per_beat,
              int octave_shift) {
    const int order[4] = {0, 1, 2, 1};
    double step = 1.0 / per_beat;
    for (int k = 0; k < 4 * per_beat; ++k)
        out.push_back(
            {beat + k * step, step, static_cast<double>(chord[order[k % 4]] + octave_shift)});
}

// Calm, in C major: C, Am, F, G; bass, a soft arpeggio and a singing lead.
Buffer menu_music() {
    const Tune tune{100.0, 16};
    Buffer out(tune.samples(), 0.0f);
    const int roots[4] = {48, 45, 41, 43};  // C3 A2 F2 G2
    const int chords[4][3] = {{72, 76, 79}, {69, 72, 76}, {65, 69, 72}, {67, 71, 74}};
    std::vector<Step> bass, arp, lead;
    for (int bar = 0; bar < 4; ++bar) {
        double b = bar * 4.0;
        int r = roots[bar];
        phrase(bass, b, {{1.0, r}, {0.5, r + 12}, {0.5, r}, {1.0, r}, {1.0, r + 7}});
        arpeggio(arp, b, chords[bar], 2, 0);
    }
    phrase(lead, 0,
           {{1, 76},
            {0.5, 74},
            {0.5, 76},
            {1, 79},
            {1, 76},  // C
            {1, 72},
            {1, 76},
            {1.5, 81},
            {0.5, 79},  // Am
            {1, 77},
            {1, 81},
            {1, 84},
            {1, 81},  // F
            {1.5, 79},
            {0.5, 77},
            {1, 74},
            {1, 71}});  // G
    play(out, tune, bass_voice(), bass);
    play(out, tune, arp_voice(), arp);
    play(out, tune, lead_voice(), lead);
    low_pass(out, 6000.0);
    normalize(out, 0.55);
    return out;
}

// Driving, in A minor: Am, F, C, G; drums, a pumping bass and a busy lead.
Buffer gameplay_music() {
    const Tune tune{140.0, 16};
    Buffer out(tune.samples(), 0.0f);
    const int roots[4] = {45, 41, 48, 43};  // A2 F2 C3 G2
    const int chords[4][3] = {{69, 72, 76}, {65, 69, 72}, {72, 76, 79}, {67, 71, 74}};
    std::vector<Step> bass, arp, lead;
    for (int bar = 0; bar < 4; ++bar) {
        double b = bar * 4.0;
        const int offsets[8] = {0, 0, 12, 0, 0, 12, 7, 12};
        for (int k = 0; k < 8; ++k)
            bass.push_back({b + k * 0.5, 0.5, static_cast<double>(roots[bar] + offsets[k])});
        arpeggio(arp, b, chords[bar], 4, 12);
    }
    phrase(lead, 0,
           {{0.5, 81}, {0.5, 84}, {0.5, 88}, {0.5, 84}, {1, 81},   {0.5, 79}, {0.5, 81}, {0.5, 77},
            {0.5, 81}, {1, 84},   {0.5, 81}, {0.5, 77}, {1, 76},   {0.5, 76}, {0.5, 79}, {0.5, 84},
            {0.5, 88}, {1, 86},   {1, 84},   {1, 83},   {0.5, 86}, {0.5, 83}, {1, 79},   {1, -1}});
    Instrument bass_ins = bass_voice();
    bass_ins.wave = Wave::square;
    bass_ins.gain = 0.22;
    Instrument arp_ins = arp_voice();
    arp_ins.gain = 0.07;
    play(out, tune, bass_ins, bass);
    play(out, tune, bass_voice(), bass);  // a triangle under the square for weight
    play(out, tune, arp_ins, arp);
    play(out, tune, lead_voice(), lead);

    Noise rng(0x5eed0001u);
    for (int beat = 0; beat < tune.beats; ++beat) {
        if (beat % 2 == 0) kick(out, tune.at(beat), 0.9);
        if (beat % 2 == 1) noise_hit(out, rng, tune.at(beat), 0.14, 0.045, 185.0, 0.5, 0.45);
        noise_hit(out, rng, tune.at(beat + 0.5), 0.04, 0.012, 0.0, 0.0, 0.22);
    }
    kick(out, tune.at(tune.beats - 1.5), 0.7);  // a push into the next round
    low_pass(out, 7000.0);
    normalize(out, 0.55);
    return out;
}

// ---- effects ----------------------------------------------------------------------

// A short tick for buttons: a falling blip over a breath of noise.
Buffer click() {
    Buffer out(samples_of(0.045), 0.0f);
    Noise rng(0x5eed0002u);
    double phase = 0.0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        double t = static_cast<double>(i) / kRate;
        phase += (1200.0 + 700.0 * std::exp(-t / 0.006)) / kRate;
        double tail = 1.0 - t / 0.045;
        double tone = std::sin(2.0 * kPi * phase) * std::exp(-t / 0.008);
        double noise = rng.next() * std::exp(-t / 0.002) * 0.5;
        out[i] = static_cast<float>((tone + noise) * std::min(1.0, t / 0.0005) * tail);
    }
    normalize(out, 0.7);
    return out;
}

// A bright rising arpeggio into a held major chord.
Buffer level_complete() {
    Buffer out(samples_of(1.5), 0.0f);
    Instrument lead = lead_voice();
    lead.duty = 0.5;
    lead.env = {0.004, 0.05, 0.7, 0.04};
    const int run[4] = {72, 76, 79, 84};
    for (int k = 0; k < 4; ++k) note(out, lead, 0.1 * k, 0.11, run[k]);
    Instrument held = lead_voice();
    held.env = {0.01, 0.3, 0.5, 0.45};
    held.vibrato_depth = 0.2;
    held.vibrato_delay = 0.25;
    for (int n : {84, 88, 91}) note(out, held, 0.42, 1.05, n, 0.8);
    Instrument bass = bass_voice();
    bass.env = {0.005, 0.3, 0.6, 0.45};
    note(out, bass, 0.42, 1.05, 48);
    low_pass(out, 7000.0);
    normalize(out, 0.75);
    return out;
}

// Three falling steps and a long sagging note.
Buffer level_failed() {
    Buffer out(samples_of(1.9), 0.0f);
    Instrument voice;
    voice.wave = Wave::saw;
    voice.env = {0.01, 0.1, 0.75, 0.06};
    voice.gain = 0.5;
    const int steps[3] = {67, 66, 65};  // G4 F#4 F4
    for (int k = 0; k < 3; ++k) note(out, voice, 0.32 * k, 0.3, steps[k]);
    voice.env = {0.01, 0.2, 0.7, 0.5};
    voice.vibrato_depth = 0.35;
    voice.vibrato_delay = 0.1;
    voice.vibrato_rate = 4.5;
    note(out, voice, 0.96, 0.94, 64);  // E4
    Instrument under = bass_voice();
    under.env = {0.01, 0.2, 0.7, 0.5};
    note(out, under, 0.96, 0.94, 40, 0.7);  // E2
    low_pass(out, 1800.0);
    normalize(out, 0.75);
    return out;
}

// A truck's two-tone air horn: detuned saws a major third apart that bend
// up to pitch as the air comes in.
Buffer horn() {
    Buffer out(samples_of(0.9), 0.0f);
    const double tones[2] = {185.0, 233.0};
    for (double base : tones) {
        for (double detune : {-0.004, 0.004}) {
            Osc osc{Wave::saw, 0.5, 0.0};
            for (std::size_t i = 0; i < out.size(); ++i) {
                double t = static_cast<double>(i) / kRate;
                double bend = 1.0 - 0.04 * std::exp(-t / 0.04);
                Envelope e{0.025, 0.05, 0.85, 0.09};
                double v = osc.next(base * (1.0 + detune) * bend);
                out[i] += static_cast<float>(v * envelope_at(e, t, 0.9) * 0.25);
            }
        }
    }
    low_pass(out, 1400.0);
    low_pass(out, 2500.0);
    normalize(out, 0.8);
    return out;
}

// A diesel idle: a low fundamental with falling harmonics, a firing pulse and
// some rumble. Every part repeats a whole number of times in the loop, so the
// loop is exactly periodic; it is then turned to start at a rising zero
// crossing.
Buffer engine_hum() {
    const double seconds = 2.0;
    Buffer out(samples_of(seconds), 0.0f);
    const double base = 50.0;  // Hz; whole cycles in the loop
    for (std::size_t i = 0; i < out.size(); ++i) {
        double t = static_cast<double>(i) / kRate;
        double v = 0.0;
        for (int k = 1; k <= 12; ++k) {
            double amp = std::pow(k, -1.1) * (k % 2 ? 1.0 : 0.6);
            v += amp * std::sin(2.0 * kPi * base * k * t + 0.7 * k);
        }
        double pulse = 1.0 + 0.3 * std::sin(2.0 * kPi * 25.0 * t);  // firing rhythm
        out[i] = static_cast<float>(v * pulse);
    }
    Noise rng(0x5eed0003u);
    for (int f = 20; f <= 300; f += 1) {
        double amp = 0.02 * (1.0 + rng.next()) * std::exp(-(f - 20) / 120.0);
        double phase = kPi * (1.0 + rng.next());
        for (std::size_t i = 0; i < out.size(); ++i) {
            double t = static_cast<double>(i) / kRate;
            out[i] += static_cast<float>(amp * std::sin(2.0 * kPi * f * t + phase));
        }
    }
    // Start where the wave crosses zero going up, as close to zero as it gets.
    std::size_t best = 0;
    float best_gap = 1e9f;
    for (std::size_t i = 1; i < out.size(); ++i) {
        if (out[i - 1] < 0.0f && out[i] >= 0.0f && out[i] - out[i - 1] < best_gap) {
            best_gap = out[i] - out[i - 1];
            best = i;
        }
    }
    std::rotate(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(best), out.end());
    normalize(out, 0.6);
    return out;
}

// ---- output -------------------------------------------------------------------------

void put16(std::ofstream& f, std::uint16_t v) {
    const char b[2] = {static_cast<char>(v & 0xff), static_cast<char>(v >> 8)};
    f.write(b, 2);
}

void put32(std::ofstream& f, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) f.put(static_cast<char>((v >> (8 * i)) & 0xff));
}

// 16-bit PCM mono, little-endian, the plain 44-byte header.
bool write_wav(const std::filesystem::path& path, const Buffer& samples) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    if (!f) return false;
    const auto data_bytes = static_cast<std::uint32_t>(samples.size() * 2);
    f.write("RIFF", 4);
    put32(f, 36 + data_bytes);
    f.write("WAVE", 4);
    f.write("fmt ", 4);
    put32(f, 16);
    put16(f, 1);  // PCM
    put16(f, 1);  // mono
    put32(f, kRate);
    put32(f, kRate * 2);  // bytes a second
    put16(f, 2);          // bytes a frame
    put16(f, 16);
    f.write("data", 4);
    put32(f, data_bytes);
    for (float s : samples) {
        long v = std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f);
        put16(f, static_cast<std::uint16_t>(static_cast<std::int16_t>(v)));
    }
    return static_cast<bool>(f);
}

struct Recipe {
    const char* name;
    Buffer (*make)();
};

const Recipe kRecipes[] = {
    {"menu_music", menu_music},         {"gameplay_music", gameplay_music}, {"click", click},
    {"level_complete", level_complete}, {"level_failed", level_failed},     {"horn", horn},
    {"engine_hum", engine_hum},
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: sw_make_sounds OUT_DIR\n";
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        std::cerr << "sw_make_sounds: cannot create " << dir.string() << ": " << ec.message()
                  << "\n";
        return 1;
    }
    std::string index = "# name seconds (16-bit mono PCM at " + std::to_string(kRate) +
                        " Hz, made by sw_make_sounds)\n";
    for (const Recipe& r : kRecipes) {
        Buffer b = r.make();
        const auto path = dir / (std::string(r.name) + ".wav");
        if (!write_wav(path, b)) {
            std::cerr << "sw_make_sounds: cannot write " << path.string() << "\n";
            return 1;
        }
        char line[128];
        std::snprintf(line, sizeof line, "%s %.6f\n", r.name,
                      static_cast<double>(b.size()) / kRate);
        index += line;
    }
    // The index last: its date says every clip is there.
    std::ofstream f(dir / "index.txt", std::ios::trunc);
    f << index;
    if (!f) {
        std::cerr << "sw_make_sounds: cannot write " << (dir / "index.txt").string() << "\n";
        return 1;
    }
    return 0;
}
