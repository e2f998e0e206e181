/*
 * Plays the game's music, click and outcome stings through three audio sources that awake adds to
 * the manager's own object. The play methods all end in play_on, which swaps the clip and restarts
 * one channel, so a new sound replaces only what its own channel was playing. Loudness has two
 * separate paths: a volume on a channel, and a listener volume read from the settings store. awake
 * has to run before the play methods and sfxVolume, because they dereference the channels without
 * a check.
 */
#include "frontend/SoundManager.hpp"

#include "platform/audio/audio.hpp"
#include "platform/core/world.hpp"
#include "platform/store/settings_store.hpp"
#include "progress/StoredKeys.hpp"

namespace sw::game {

void SoundManager::awake() {
    // A scene that carries its own copy brings a second manager; the one
    // already playing carries on undisturbed.
    if (_SoundManager && _SoundManager.get() != this) {
        // The early return leaves this copy without channels and keeps it from claiming
        // _SoundManager.
        world()->destroy(object());
        return;
    }
    sw::claim_register(_SoundManager, this);
    world()->keep_across_scenes(object());

    musicSource = sw::add_registered<sw::AudioSource>(object());
    musicSource.set_field_name("musicSource");
    sfxSource = sw::add_registered<sw::AudioSource>(object());
    sfxSource.set_field_name("sfxSource");
    levelFail_CompleteSource = sw::add_registered<sw::AudioSource>(object());
    levelFail_CompleteSource.set_field_name("levelFail_CompleteSource");
    // Has to follow the three additions above, as it dereferences every channel.
    verifyAudioSources();
    // A game muted with the menu's toggle starts muted.
    changeVolume();
}

void SoundManager::verifyAudioSources() {
    musicSource->play_on_awake = false;
    musicSource->loop = true;
    sfxSource->play_on_awake = false;
    sfxSource->loop = false;
    levelFail_CompleteSource->play_on_awake = false;
    levelFail_CompleteSource->loop = false;
}

void SoundManager::play_on(sw::AudioSource& channel, const std::string& clip) {
    channel.clip = clip;
    channel.play();  // from the start, cutting what the channel played
}

void SoundManager::playMainMenuSounds() {
    play_on(*musicSource, mainMenuSound);
}

// Both tracks share the channel, so the volume outlives the track: after playGameplaySounds(0.3f),
// a plain playMainMenuSounds() also plays at 0.3.
void SoundManager::playMainMenuSounds(float temp) {
    playMainMenuSounds();
    musicSource->set_volume(temp);
}

void SoundManager::playGameplaySounds() {
    play_on(*musicSource, gamePlaySound);
}

void SoundManager::playGameplaySounds(float temp) {
    playGameplaySounds();
    musicSource->set_volume(temp);
}

void SoundManager::playButtonClickSound() {
    play_on(*sfxSource, buttonClick);
}

void SoundManager::click() {
    if (SoundManager* sound = _SoundManager.get()) sound->playButtonClickSound();
}

// Failed and complete share one channel, so either cuts the other short, while music and click
// play on.
void SoundManager::playLevelFailedSound() {
    play_on(*levelFail_CompleteSource, levelFailed);
}

void SoundManager::playLevelCompleteSound() {
    play_on(*levelFail_CompleteSource, levelComplete);
}

// Reaches the click channel alone; the outcome channel keeps its own volume.
void SoundManager::sfxVolume() {
    sfxSource->set_volume(sw::settings().get_float(kSFXVol, kVolumeDefault));
}

// A store without the key gives kVolumeDefault.
void SoundManager::changeVolume() {
    sw::set_listener_volume(sw::settings().get_float(kVol, kVolumeDefault));
}

void SoundManager::describe(sw::TypeBuilder<SoundManager>& t) {
    using S = SoundManager;
    t.checked("mainMenuSound", &S::mainMenuSound, sw::unknown_clip)
        .checked("gamePlaySound", &S::gamePlaySound, sw::unknown_clip)
        .checked("buttonClick", &S::buttonClick, sw::unknown_clip)
        .checked("levelFailed", &S::levelFailed, sw::unknown_clip)
        .checked("levelComplete", &S::levelComplete, sw::unknown_clip)
        // One name, one operation: scene data binds the forms without a
        // volume; code calls the others.
        .op("playMainMenuSounds", static_cast<void (S::*)()>(&S::playMainMenuSounds))
        .op("playGameplaySounds", static_cast<void (S::*)()>(&S::playGameplaySounds))
        .op("playButtonClickSound", &S::playButtonClickSound)
        .op("playLevelFailedSound", &S::playLevelFailedSound)
        .op("playLevelCompleteSound", &S::playLevelCompleteSound)
        .op("sfxVolume", &S::sfxVolume)
        .op("changeVolume", &S::changeVolume);
}

}  // namespace sw::game
