/*
 * Drives a sound manager through scene loads, music, short sounds and stored volumes. The first
 * manager to start is kept in a static pointer and survives scene loads, and later copies remove
 * themselves while it lives. It plays through three audio channels on its own object: looping
 * music, button clicks, and the sting for a level's outcome. Playing only starts a channel;
 * running frames is what moves its time on, so the tests count frames against the lengths of the
 * registered clips.
 */
#include "frontend/SoundManager.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/game_types.hpp"
#include "platform/audio/audio.hpp"
#include "platform/core/log.hpp"
#include "platform/core/world.hpp"
#include "platform/data/registry.hpp"
#include "platform/data/scene_loader.hpp"
#include "platform/store/settings_store.hpp"
#include "progress/StoredKeys.hpp"
#include "register_types_once.hpp"

namespace {

using sw::game::SoundManager;

// The clip names have to match those registered in SetUp.
constexpr const char* kManager = R"({"type": "SoundManager", "mainMenuSound": "menu_music",
    "gamePlaySound": "gameplay_music", "buttonClick": "click",
    "levelFailed": "level_failed", "levelComplete": "level_complete"})";

class SoundManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test_support::register_types_once();
        // Audio is shared by the whole process, so it is reset before and after each test to keep
        // clips, volumes and playing sounds from carrying over.
        sw::reset_audio();
        for (const char* clip : {"menu_music", "gameplay_music", "level_failed", "level_complete"})
            sw::register_clip(clip, 3.0);
        sw::register_clip("click", 0.25);
        sw::install_settings(sw::SettingsStore::open_in_memory());
        sw::log::set_quiet(true);
    }
    void TearDown() override { sw::reset_audio(); }

    // Adds the roots of scene text to the world, as a scene load would.
    void load(const std::string& objects) {
        auto r = sw::load_scene_text(R"({"objects": [)" + objects + "]}", "scenes/audio.json", {});
        // A fatal failure here only leaves this helper; the calling test carries on.
        ASSERT_FALSE(r.error) << r.error->message();
        for (auto& root : r.roots) w.add_root(std::move(root));
    }
    static std::string manager_object(const std::string& name) {
        return R"({"name": ")" + name + R"(", "components": [)" + kManager + "]}";
    }
    // Loads a manager on first use and runs one frame, since the static pointer is filled only
    // once the manager has started. Later calls return the same one.
    SoundManager& manager() {
        if (!SoundManager::_SoundManager) {
            load(manager_object("SoundManager"));
            frames(1);
        }
        return *SoundManager::_SoundManager;
    }
    void frames(int n) {
        // A step of 1/64 s is exact in binary, so times add up without rounding: 64 frames are one
        // second.
        for (int i = 0; i < n; ++i) w.run_frame(1.0 / 64);
    }

    sw::World w;
};

// Both copies come from one load and start in the same frame, so the order in the scene decides
// which one stays.
TEST_F(SoundManagerTest, TwoManagersInOneLoadKeepOnlyTheFirst) {
    load(manager_object("Audio") + "," + manager_object("AudioCopy"));
    frames(1);
    SoundManager* first = SoundManager::_SoundManager.get();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->object().name(), "Audio");
    EXPECT_TRUE(w.is_persistent(first->object()));
    EXPECT_EQ(w.find_path("/AudioCopy"), nullptr) << "the copy's object is gone after the frame";
    ASSERT_NE(first->music_channel(), nullptr);
    EXPECT_EQ(first->object().components().size(), 4u) << "itself and its three channels";

    // A later scene's copy removes itself while the first lives, and the
    // music the first plays carries on.
    first->playMainMenuSounds(1.0f);
    load(manager_object("Audio"));
    frames(1);
    EXPECT_EQ(SoundManager::_SoundManager.get(), first);
    // The surviving manager is persistent and so not counted among the scene's roots; zero means
    // the new copy is gone.
    EXPECT_EQ(w.scene_roots().size(), 0u);
    EXPECT_TRUE(first->music_channel()->is_playing());

    // Once it is gone, the next one takes over.
    w.destroy(first->object());
    frames(1);
    // This works only if the static pointer reads as empty once its object is destroyed; otherwise
    // the new manager would take itself for a copy.
    load(manager_object("Audio2"));
    frames(1);
    ASSERT_TRUE(SoundManager::_SoundManager);
    EXPECT_EQ(SoundManager::_SoundManager->object().name(), "Audio2");
}

TEST_F(SoundManagerTest, MusicTracksShareTheLoopingChannel) {
    SoundManager& m = manager();
    const sw::AudioSource& music = *m.music_channel();
    EXPECT_TRUE(music.loop);
    EXPECT_FALSE(music.play_on_awake);
    EXPECT_FALSE(music.is_playing());

    enum Track { menu, gameplay };
    // A step without a volume keeps the one last set: after gameplay at 0.65 the menu track still
    // plays at 0.65, and after the menu at 1.0 gameplay plays at 1.0.
    struct Step {
        const char* what;
        Track track;
        std::optional<float> volume;  // none: the form without a volume
        float volume_after;
    };
    const Step steps[] = {
        {"main menu", menu, 1.0f, 1.0f},
        {"gameplay", gameplay, 0.65f, 0.65f},
        {"menu, no volume", menu, {}, 0.65f},
        {"main menu again", menu, 1.0f, 1.0f},
        {"gameplay, no volume", gameplay, {}, 1.0f},
    };
    for (const Step& s : steps) {
        // Lets the running track move on, so that a time of 0 after the switch proves a restart.
        frames(10);
        if (s.track == menu)
            s.volume ? m.playMainMenuSounds(*s.volume) : m.playMainMenuSounds();
        else
            s.volume ? m.playGameplaySounds(*s.volume) : m.playGameplaySounds();
        EXPECT_EQ(music.clip, s.track == menu ? "menu_music" : "gameplay_music") << s.what;
        EXPECT_FLOAT_EQ(music.volume(), s.volume_after) << s.what;
        EXPECT_TRUE(music.is_playing()) << s.what;
        EXPECT_EQ(music.time(), 0.0) << s.what << ": restarts from the beginning";
    }
    // 256 frames are 4 s, a second more than the clip lasts.
    frames(64 * 4);  // past the 3 s clip: it loops
    EXPECT_TRUE(music.is_playing());
    EXPECT_FALSE(m.sfx_channel()->is_playing());
    EXPECT_FALSE(m.outcome_channel()->is_playing());
}

TEST_F(SoundManagerTest, ClickAndStingsHaveChannelsOfTheirOwn) {
    SoundManager& m = manager();
    const sw::AudioSource& sfx = *m.sfx_channel();
    const sw::AudioSource& outcome = *m.outcome_channel();
    EXPECT_FALSE(sfx.loop || sfx.play_on_awake);
    EXPECT_FALSE(outcome.loop || outcome.play_on_awake);

    m.playMainMenuSounds(1.0f);
    m.playButtonClickSound();
    EXPECT_EQ(sfx.clip, "click");
    EXPECT_TRUE(sfx.is_playing());
    // 8 frames are 0.125 s, halfway through the 0.25 s click, so the next click interrupts one
    // that is still playing.
    frames(8);
    EXPECT_GT(sfx.time(), 0.0);
    m.playButtonClickSound();  // a click during a click restarts it
    EXPECT_EQ(sfx.time(), 0.0);
    EXPECT_TRUE(sfx.is_playing());
    // 17 frames are about 0.27 s, just over the clip's length.
    frames(17);  // past the quarter-second clip: it does not loop
    EXPECT_FALSE(sfx.is_playing());

    m.playLevelFailedSound();
    EXPECT_EQ(outcome.clip, "level_failed");
    frames(4);
    // Both stings share one channel, so the second replaces the first instead of playing over it.
    m.playLevelCompleteSound();  // cuts the failed sting
    EXPECT_EQ(outcome.clip, "level_complete");
    EXPECT_EQ(outcome.time(), 0.0);
    EXPECT_TRUE(outcome.is_playing());
    EXPECT_EQ(m.music_channel()->clip, "menu_music") << "music untouched";
    EXPECT_TRUE(m.music_channel()->is_playing());
}

TEST_F(SoundManagerTest, StoredVolumesApplyToTheClickChannelAndTheListener) {
    SoundManager& m = manager();
    sw::AudioSource* sfx = m.sfx_channel();
    sw::AudioSource* music = m.music_channel();
    struct Case {
        std::optional<float> stored;
        float applied;
    };
    // With no stored value the volume is full. A stored 0 has to stay 0 and not be taken for a
    // missing value.
    const Case cases[] = {{std::nullopt, 1.0f}, {0.3f, 0.3f}, {0.0f, 0.0f}, {1.0f, 1.0f}};
    for (const Case& c : cases) {
        // A new store per case, so the first case finds no keys and no later case sees an earlier
        // value.
        sw::install_settings(sw::SettingsStore::open_in_memory());
        if (c.stored) {
            sw::settings().set_float(sw::game::kSFXVol, *c.stored);
            sw::settings().set_float(sw::game::kVol, *c.stored);
        }
        // None of these starting volumes equals a value expected in the table, so a call that did
        // nothing would be noticed.
        sfx->set_volume(0.5f);
        music->set_volume(0.65f);
        sw::set_listener_volume(0.5f);

        m.sfxVolume();
        EXPECT_FLOAT_EQ(sfx->volume(), c.applied);
        EXPECT_FLOAT_EQ(sw::listener_volume(), 0.5f) << "sfxVolume leaves the listener";
        // Moved off the stored value again, so a change made by changeVolume would show.
        sfx->set_volume(0.5f);
        m.changeVolume();
        EXPECT_FLOAT_EQ(sw::listener_volume(), c.applied);
        EXPECT_FLOAT_EQ(sfx->volume(), 0.5f) << "changeVolume leaves the channels";
        EXPECT_FLOAT_EQ(music->volume(), 0.65f);
    }
    // Each key goes to its own target.
    sw::settings().set_float(sw::game::kSFXVol, 0.2f);
    sw::settings().set_float(sw::game::kVol, 0.7f);
    // Two different values, 0.2 and 0.7, would expose swapped keys, which the equal values in the
    // table cannot.
    m.sfxVolume();
    m.changeVolume();
    EXPECT_FLOAT_EQ(sfx->volume(), 0.2f);
    EXPECT_FLOAT_EQ(sw::listener_volume(), 0.7f);
}

}  // namespace
