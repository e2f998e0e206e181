#pragma once
// The game's one audio manager, on a persistent object: menu and gameplay
// music on a looping channel, the button click on its own channel and the
// level outcome stings on a third. Screens reach it through _SoundManager.

#include <string>

#include "platform/audio/audio_source.hpp"
#include "platform/core/behaviour.hpp"
#include "platform/data/registry.hpp"

namespace sw::game {

class SoundManager : public sw::Behaviour {
    SW_COMPONENT(SoundManager)
  public:
    // Clip names.
    std::string mainMenuSound;
    std::string gamePlaySound;
    std::string buttonClick;
    std::string levelFailed;
    std::string levelComplete;

    // The first manager made; a later one, while it lives, removes itself.
    static inline sw::Ref<SoundManager> _SoundManager;

    void awake() override;

    // Restart the music track; with a volume, the music channel takes it
    // afterwards, without one it keeps the last volume set.
    void playMainMenuSounds();
    void playMainMenuSounds(float temp);
    void playGameplaySounds();
    void playGameplaySounds(float temp);
    void playButtonClickSound();
    // The click on the registered manager; nothing when there is none.
    static void click();
    void playLevelFailedSound();
    void playLevelCompleteSound();
    // Apply the stored "SFXVol" to the click channel and "Vol" to the listener.
    void sfxVolume();
    void changeVolume();

    // The channels, for tests and tools (null before creation).
    sw::AudioSource* music_channel() const { return musicSource.get(); }
    sw::AudioSource* sfx_channel() const { return sfxSource.get(); }
    sw::AudioSource* outcome_channel() const { return levelFail_CompleteSource.get(); }

    static void describe(sw::TypeBuilder<SoundManager>& t);

  private:
    void verifyAudioSources();
    static void play_on(sw::AudioSource& channel, const std::string& clip);

    sw::Ref<sw::AudioSource> musicSource;
    sw::Ref<sw::AudioSource> sfxSource;
    sw::Ref<sw::AudioSource> levelFail_CompleteSource;
};

}  // namespace sw::game
