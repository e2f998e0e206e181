/*
 * Checks audio sources without any sound device: a recording backend notes the events it is told,
 * and the clips are just names with a length. A source is added to a world, which is then stepped
 * at 60 frames per second so that play positions can be worked out from frame counts. Clips,
 * listener volume and backend are shared by the whole process, so they are reset before and after
 * each test. A source needs one frame after it is made before play() is expected to work.
 */
#include "platform/audio/audio.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/core/log.hpp"
#include "platform/core/world.hpp"
#include "platform/data/registry.hpp"

namespace {

// Records what a window backend would be told.
struct RecordingBackend : sw::AudioBackend {
    std::vector<sw::AudioEvent> events;
    std::vector<float> listener;
    void source_changed(const sw::AudioSource&, sw::AudioEvent e) override { events.push_back(e); }
    // Notes only the volume, so tests can count the changes that were really passed on.
    void listener_changed(float volume, bool) override { listener.push_back(volume); }
};

class AudioTest : public ::testing::Test {
  protected:
    void SetUp() override {
        sw::register_audio_types(sw::types());
        sw::reset_audio();
        sw::set_audio_backend(&backend);
        sw::log::set_quiet(true);
        log_from = sw::log::line_count();
        sw::register_clip("beep", 0.5);
        sw::register_clip("music", 2.0);
    }
    void TearDown() override { sw::reset_audio(); }

    // Only sets the source up. With on_awake it starts in the next frame, not here.
    sw::AudioSource* source(const std::string& clip, bool on_awake = false) {
        auto& o = w.create_object("Speaker");
        auto* s = sw::add_registered<sw::AudioSource>(o);
        s->clip = clip;
        s->play_on_awake = on_awake;
        return s;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) w.run_frame(1.0 / 60.0);
    }
    // Counts matching lines since SetUp, so a test can tell reported once from reported each time.
    int logged(const std::string& part) {
        int n = 0;
        for (auto& line : sw::log::lines_since(log_from)) n += line.find(part) != std::string::npos;
        return n;
    }

    // Declared before the world and so destroyed after it: sources that go with the world can
    // still report to it.
    RecordingBackend backend;
    sw::World w;
    std::size_t log_from = 0;
};

using E = sw::AudioEvent;

TEST_F(AudioTest, PlayPauseAndStopReportEachChange) {
    auto* s = source("music");
    frames(1);
    EXPECT_FALSE(s->is_playing());
    s->play();
    // 30 frames at 60 per second are the 0.5 s checked below; the 6 frames after unpause() add 0.1
    // s.
    frames(30);
    EXPECT_TRUE(s->is_playing());
    EXPECT_NEAR(s->time(), 0.5, 1e-9);

    s->pause();
    frames(30);
    EXPECT_FALSE(s->is_playing());
    EXPECT_TRUE(s->is_paused());
    EXPECT_NEAR(s->time(), 0.5, 1e-9) << "a paused source keeps its place";
    s->unpause();
    frames(6);
    EXPECT_NEAR(s->time(), 0.6, 1e-9);

    s->stop();
    EXPECT_FALSE(s->is_playing() || s->is_paused());
    EXPECT_EQ(s->time(), 0.0);
    s->stop();  // nothing to stop: no event
    EXPECT_EQ(backend.events, (std::vector<E>{E::play, E::pause, E::resume, E::stop}));
}

TEST_F(AudioTest, ClipEndsAfterItsDurationOfRealTime) {
    auto* s = source("beep");
    frames(1);
    sw::set_time_scale(0.0f);  // a paused game does not hold its sounds
    s->play();
    // One frame short of the clip's 0.5 s.
    frames(29);
    EXPECT_TRUE(s->is_playing());
    frames(1);
    EXPECT_FALSE(s->is_playing()) << "0.5 s is 30 frames at 60 per second";
    EXPECT_EQ(backend.events, (std::vector<E>{E::play, E::stop}));

    // Started inside a frame, the frame it started in does not count.
    auto* t = source("beep", true);
    // The first of these frames starts the clip and adds no time, so 29/60 s have played here and
    // the 31st frame reaches the end.
    frames(30);
    EXPECT_TRUE(t->is_playing());
    frames(1);
    EXPECT_FALSE(t->is_playing());
}

TEST_F(AudioTest, LoopingClipKeepsPlaying) {
    auto* s = source("beep");
    s->loop = true;
    frames(1);
    s->play();
    // 10 seconds, or 20 passes of the clip. Going round must show up neither as a stop nor as a
    // new play.
    frames(600);
    EXPECT_TRUE(s->is_playing());
    EXPECT_GE(s->time(), 0.0);
    EXPECT_LT(s->time(), 0.5);
    EXPECT_EQ(backend.events, (std::vector<E>{E::play}));
}

TEST_F(AudioTest, PlayOnAwakePlaysEachTimeTheSourceIsEnabled) {
    auto* quiet = source("music");
    auto* s = source("music", true);
    EXPECT_FALSE(s->is_playing()) << "not before its object is created";
    frames(1);
    EXPECT_TRUE(s->is_playing());
    EXPECT_FALSE(quiet->is_playing());

    // Switching the object or the source off and on takes effect at once, with no frame between.
    s->object().set_active(false);
    EXPECT_FALSE(s->is_playing()) << "deactivation stops it";
    s->object().set_active(true);
    EXPECT_TRUE(s->is_playing());
    EXPECT_EQ(s->time(), 0.0);

    s->set_enabled(false);
    EXPECT_FALSE(s->is_playing());
    s->play();
    EXPECT_FALSE(s->is_playing()) << "a disabled source does not play";
    EXPECT_EQ(logged("/Speaker AudioSource: play of 'music' refused"), 1);

    w.destroy(quiet->object());
    s->set_enabled(true);
    // Forgets the events so far, so that the stop below can only come from destroying the source.
    backend.events.clear();
    w.destroy(s->object());
    frames(1);
    EXPECT_EQ(backend.events, (std::vector<E>{E::stop})) << "a destroyed source is stopped";
}

TEST_F(AudioTest, VolumesAreClampedOnEveryWayIn) {
    auto* s = source("music");
    // Scene data sets the volume through this field and not through set_volume(), so both ways
    // need the same limits.
    const sw::FieldInfo* field = sw::types().find("AudioSource")->field("volume");
    ASSERT_TRUE(field);
    struct Case {
        float in, want;
    };
    // The order matters: the NaN row expects the 0.25 set by the row before it.
    const Case cases[] = {{0.25f, 0.25f}, {NAN, 0.25f}, {-0.5f, 0.0f}, {3.0f, 1.0f}};
    for (const Case& k : cases) {
        s->set_volume(k.in);
        EXPECT_EQ(s->volume(), k.want) << "setter " << k.in;
        sw::set_listener_volume(k.in);
        EXPECT_EQ(sw::listener_volume(), k.want) << "listener " << k.in;
    }
    for (const Case& k : cases) {
        sw::FieldValue v;
        v.kind = sw::Kind::number;
        v.d = k.in;
        field->set(*s, v);
        EXPECT_EQ(s->volume(), k.want) << "scene data " << k.in;
    }
    // Four values were set but only three reported.
    EXPECT_EQ(backend.listener, (std::vector<float>{0.25f, 0.0f, 1.0f})) << "NaN changes nothing";

    s->set_volume(0.8f);
    sw::set_listener_volume(0.5f);
    // Source volume times listener volume: 0.8 * 0.5 = 0.4.
    EXPECT_FLOAT_EQ(s->effective_volume(), 0.4f);
    s->set_mute(true);
    EXPECT_EQ(s->effective_volume(), 0.0f);
}

TEST_F(AudioTest, PausedListenerHoldsEverySource) {
    auto* s = source("beep", true);
    frames(10);
    double at = s->time();
    sw::set_listener_paused(true);
    // 2 seconds, far longer than the clip. The source still counts as playing but does not move
    // on.
    frames(120);
    EXPECT_TRUE(s->is_playing());
    EXPECT_EQ(s->time(), at);
    sw::set_listener_paused(false);
    frames(60);
    EXPECT_FALSE(s->is_playing());
}

TEST_F(AudioTest, MissingClipsAreReportedAndDoNotHang) {
    auto* none = source("");
    auto* unknown = source("roar");
    frames(1);
    none->play();
    EXPECT_FALSE(none->is_playing());
    EXPECT_EQ(logged("/Speaker AudioSource: play refused, no clip is set"), 1);

    unknown->play();
    // 60 frames are the one second an unknown clip is given, so code that waits for it to end does
    // not wait forever.
    frames(60);
    EXPECT_FALSE(unknown->is_playing()) << "an unknown clip counts as one second";
    unknown->play();
    frames(1);
    EXPECT_EQ(logged("no clip 'roar'"), 1) << "reported once";

    // A negative or NaN length is refused, and the name stays unregistered.
    EXPECT_FALSE(sw::register_clip("bad", -1.0));
    EXPECT_FALSE(sw::register_clip("nan", NAN));
    EXPECT_FALSE(sw::has_clip("bad"));
    EXPECT_DOUBLE_EQ(sw::clip_duration("music"), 2.0);
}

}  // namespace
