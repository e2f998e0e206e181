#pragma once
// The game's one answer to the app going to the background and coming back
// (platform/core/app_state.hpp): the settings store is flushed, sound pauses
// and a level in play pauses behind its pause screen; on return the sound
// goes on and the pause screen waits for the player.

namespace sw::app {

void answer_app_state(bool in_background);

}  // namespace sw::app
