/*
 * Runs the SDL_mixer backend on SDL's dummy audio driver and compares it with the audio model:
 * sources and the listener are changed through the model, and the tests read the result from the
 * mixer by channel number. channel_of() links the two and gives -1 for a source without a channel.
 * The fixture opens the backend before each test and closes it afterwards, and the log lines
 * written in between show what was reported. The mixer plays in real time, so a test about a
 * sound's end has to wait for it.
 */
#include "platform/backend/sdl_audio.hpp"

#include <gtest/gtest.h>

#define SDL_MAIN_HANDLED
#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/audio.hpp"
#include "platform/core/log.hpp"
#include "platform/core/world.hpp"
#include "platform/data/registry.hpp"

namespace {

namespace audio = sw::sdl_audio;

// The mixer's volume for 0 to 1, rounded to whole steps of its 128: 0.4 becomes 51.
int level(float volume) {
    return static_cast<int>(std::lround(volume * MIX_MAX_VOLUME));
}

// Waits (real time: the mixer runs on its own thread) until `done` or 3 s.
template <class F>
bool eventually(F done) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

class SdlAudioTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Has to be set before open(), as SDL looks at it when audio starts.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        sw::register_audio_types(sw::types());
        sw::reset_audio();
        sw::log::set_quiet(true);
        // Taken before open(), so the lines that opening writes are counted as well.
        log_from = sw::log::line_count();
        ASSERT_TRUE(audio::open()) << "the dummy driver always opens";
    }
    void TearDown() override {
        // Some tests have closed the backend already, so close() must also work when nothing is
        // open.
        audio::close();
        sw::reset_audio();
        // The test without a device leaves behind a driver name that cannot open.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }

    sw::AudioSource* source(const std::string& clip, bool loop = false) {
        // Numbered names keep the speakers apart. Clip and loop are set before flush_creation() is
        // called. The object belongs to the world, so callers do not delete the pointer.
        auto& o = w.create_object("Speaker" + std::to_string(++made));
        auto* s = sw::add_registered<sw::AudioSource>(o);
        s->clip = clip;
        s->loop = loop;
        w.flush_creation();
        return s;
    }
    bool logged(const std::string& part) {
        for (auto& line : sw::log::lines_since(log_from))
            if (line.find(part) != std::string::npos) return true;
        return false;
    }

    sw::World w;
    int made = 0;
    std::size_t log_from = 0;
};

TEST_F(SdlAudioTest, OpenLoadsAndRegistersEveryGeneratedClip) {
    EXPECT_TRUE(audio::is_open());
    for (const char* name : {"menu_music", "gameplay_music", "click", "level_complete",
                             "level_failed", "horn", "engine_hum"}) {
        EXPECT_TRUE(sw::has_clip(name)) << name;
        auto* s = source(name);
        s->play();
        int ch = audio::channel_of(*s);
        ASSERT_GE(ch, 0) << name;
        EXPECT_EQ(Mix_Playing(ch), 1) << name << " has a loaded sound";
        // The whole sound, at the device's rate and channels, is in its buffer
        // (the sanitizer build checks the last byte is still ours).
        const Mix_Chunk* chunk = Mix_GetChunk(ch);
        ASSERT_NE(chunk, nullptr);
        int rate = 0, channels = 0;
        Uint16 format = 0;
        ASSERT_EQ(Mix_QuerySpec(&rate, &format, &channels), 1);
        // Bytes in one moment of sound over all channels, 4 for 16-bit stereo; size / frame / rate
        // is then the length in seconds.
        const double frame = channels * SDL_AUDIO_BITSIZE(format) / 8.0;
        EXPECT_NEAR(chunk->alen / frame / rate, sw::clip_duration(name), 0.01) << name;
        // volatile makes the compiler keep the read, although the value is not used.
        volatile Uint8 last = chunk->abuf[chunk->alen - 1];
        (void)last;
    }
    EXPECT_FALSE(logged("plays silent"));
}

TEST_F(SdlAudioTest, ChannelVolumeIsSourceTimesListener) {
    auto* music = source("menu_music", true);
    music->set_volume(0.5f);
    sw::set_listener_volume(0.8f);
    music->play();
    int ch = audio::channel_of(*music);
    ASSERT_GE(ch, 0);
    // Mix_Volume with -1 only asks and changes nothing.
    EXPECT_EQ(Mix_Volume(ch, -1), level(0.4f));

    struct Step {
        const char* what;
        void (*apply)(sw::AudioSource&);
        float heard;
    };
    // Each step builds on the one before, so their order matters: 0.5 * 0.25 = 0.125, then 1 *
    // 0.25 = 0.25, then muted, then 0.25 again, which shows that muting did not lose the volume.
    const Step steps[] = {
        {"listener down scales music too", [](auto&) { sw::set_listener_volume(0.25f); }, 0.125f},
        {"source up", [](auto& s) { s.set_volume(1.0f); }, 0.25f},
        {"muted", [](auto& s) { s.set_mute(true); }, 0.0f},
        {"unmuted", [](auto& s) { s.set_mute(false); }, 0.25f},
        {"listener full", [](auto&) { sw::set_listener_volume(1.0f); }, 1.0f},
    };
    for (const Step& step : steps) {
        step.apply(*music);
        EXPECT_EQ(Mix_Volume(ch, -1), level(step.heard)) << step.what;
    }
}

TEST_F(SdlAudioTest, SourcesGetTheirOwnChannelsAndStopFreesThem) {
    auto* a = source("menu_music", true);
    auto* b = source("engine_hum", true);
    a->play();
    b->play();
    int ca = audio::channel_of(*a), cb = audio::channel_of(*b);
    ASSERT_GE(ca, 0);
    ASSERT_GE(cb, 0);
    EXPECT_NE(ca, cb);

    a->play();  // again: from the start on the same channel
    EXPECT_EQ(audio::channel_of(*a), ca);

    a->stop();
    EXPECT_EQ(audio::channel_of(*a), -1);
    EXPECT_EQ(Mix_Playing(ca), 0);
    EXPECT_EQ(Mix_Playing(cb), 1) << "the other source plays on";

    auto* c = source("horn");
    c->play();
    EXPECT_EQ(audio::channel_of(*c), ca) << "a freed channel is used again";
}

TEST_F(SdlAudioTest, DestroyedSourceFreesItsChannel) {
    auto* s = source("engine_hum", true);
    s->play();
    // Asked for now, because s must not be used once the object is destroyed.
    int ch = audio::channel_of(*s);
    ASSERT_GE(ch, 0);
    w.destroy(s->object());
    w.run_frame(1.0 / 60.0);
    EXPECT_EQ(Mix_Playing(ch), 0);
    auto* next = source("horn");
    next->play();
    EXPECT_EQ(audio::channel_of(*next), ch);
}

TEST_F(SdlAudioTest, LoopPlaysPastTheClipLengthAndOnceDoesNot) {
    ASSERT_LT(sw::clip_duration("click"), 0.2);
    auto* looped = source("click", true);
    auto* once = source("click", false);
    looped->play();
    once->play();
    int cl = audio::channel_of(*looped), co = audio::channel_of(*once);
    // Both have the same length and the looped one started first, so once the single play has
    // ended the loop has reached its first end too.
    ASSERT_TRUE(eventually([&] { return Mix_Playing(co) == 0; }))
        << "a clip played once ends by itself";
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // two more lengths
    EXPECT_EQ(Mix_Playing(cl), 1);
}

TEST_F(SdlAudioTest, PauseResumeAndListenerPause) {
    auto* a = source("menu_music", true);
    auto* b = source("engine_hum", true);
    a->play();
    b->play();
    int ca = audio::channel_of(*a), cb = audio::channel_of(*b);

    a->pause();
    EXPECT_EQ(Mix_Paused(ca), 1);
    EXPECT_EQ(audio::channel_of(*a), ca) << "a paused source keeps its channel";
    a->unpause();
    EXPECT_EQ(Mix_Paused(ca), 0);

    // b is now held twice, by its own pause and by the listener's. When the listener lets go only
    // its own is left, which is how the checks below tell the two apart.
    b->pause();
    sw::set_listener_paused(true);
    EXPECT_EQ(Mix_Paused(ca), 1);
    auto* c = source("horn");
    c->play();
    EXPECT_EQ(Mix_Paused(audio::channel_of(*c)), 1) << "starts held while the listener is paused";
    a->unpause();  // no-op in the model: a is playing, held by the listener
    EXPECT_EQ(Mix_Paused(ca), 1);

    sw::set_listener_paused(false);
    EXPECT_EQ(Mix_Paused(ca), 0);
    EXPECT_EQ(Mix_Paused(audio::channel_of(*c)), 0);
    EXPECT_EQ(Mix_Paused(cb), 1) << "a source paused by itself stays paused";
    b->play();
    EXPECT_EQ(Mix_Paused(cb), 0) << "playing again starts over, not held";
    EXPECT_EQ(audio::channel_of(*b), cb);
}

TEST_F(SdlAudioTest, ChannelsGrowBeyondTheFirstThirtyTwo) {
    // The sounds loop so that none ends and gives its channel back meanwhile. Forty different
    // numbers, with -1 ruled out, mean that each source has a channel of its own.
    std::set<int> channels;
    for (int i = 0; i < 40; ++i) {
        auto* s = source("engine_hum", true);
        s->play();
        channels.insert(audio::channel_of(*s));
    }
    EXPECT_EQ(channels.size(), 40u);
    EXPECT_FALSE(channels.count(-1));
    EXPECT_GE(Mix_AllocateChannels(-1), 40);
}

TEST_F(SdlAudioTest, ClipWithoutSoundStaysSilentAndIsReportedOnce) {
    // Gives the model a clip with a length but no sound for the mixer to play.
    sw::register_clip("not_generated", 1.0);
    auto* a = source("not_generated");
    auto* b = source("not_generated");
    a->play();
    b->play();
    EXPECT_TRUE(a->is_playing()) << "the model plays it anyway";
    EXPECT_EQ(audio::channel_of(*a), -1);
    int reports = 0;
    for (auto& line : sw::log::lines_since(log_from))
        reports += line.find("no sound loaded for clip 'not_generated'") != std::string::npos;
    EXPECT_EQ(reports, 1);
}

TEST_F(SdlAudioTest, CloseRestoresTheSilentBackend) {
    auto* s = source("engine_hum", true);
    s->play();
    // Closed while a sound is still playing; the source itself lives on in the world and is used
    // again below.
    audio::close();
    EXPECT_FALSE(audio::is_open());
    EXPECT_EQ(audio::channel_of(*s), -1);
    s->stop();  // goes to the silent backend, nothing dangles
    s->play();
    EXPECT_TRUE(s->is_playing());
}

TEST_F(SdlAudioTest, CloseWhileTheClipsLoadThenOpenAgain) {
    // The clips load on a thread: closing at once must wait for it and free
    // what it loaded, and a second open loads them again.
    audio::close();
    ASSERT_TRUE(audio::open());
    auto* s = source("gameplay_music", true);
    s->play();
    const int ch = audio::channel_of(*s);
    ASSERT_GE(ch, 0);
    EXPECT_EQ(Mix_Playing(ch), 1) << "the first sound waited for its clip";
    // The open in SetUp and the one above each write a line with the clip count, and both come
    // after log_from.
    int opened = 0;
    for (auto& line : sw::log::lines_since(log_from))
        opened += line.find("audio: open, 7 clips") != std::string::npos;
    EXPECT_EQ(opened, 2) << "once for each open";
    EXPECT_FALSE(logged("plays silent"));
}

TEST_F(SdlAudioTest, NoSoundDeviceIsOneLogLineAndSilence) {
    audio::close();
    setenv("SDL_AUDIODRIVER", "nonexistent", 1);
    // Counted after close(), so that only the lines of the failing open() are looked at.
    const std::size_t before = sw::log::line_count();
    EXPECT_FALSE(audio::open());
    EXPECT_FALSE(audio::is_open());
    auto lines = sw::log::lines_since(before);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("runs silent"), std::string::npos) << lines[0];

    auto* s = source("click");
    s->play();
    EXPECT_TRUE(s->is_playing()) << "the model keeps its state without a device";
    EXPECT_EQ(audio::channel_of(*s), -1);
}

}  // namespace
