#include "app/lifecycle.hpp"

#include "levelplay/GameplayScript_Handler.hpp"
#include "platform/audio/audio.hpp"
#include "platform/store/settings_store.hpp"

namespace sw::app {

namespace {

// The sound was paused for the background, so it goes on at return; a pause
// the game had made itself is not ours to end.
bool g_paused_sound = false;

}  // namespace

void answer_app_state(bool in_background) {
    if (!in_background) {
        if (g_paused_sound) set_listener_paused(false);
        g_paused_sound = false;
        return;
    }
    // The store first: a phone may end a backgrounded app without a word.
    settings().flush();
    g_paused_sound = !listener_paused();
    if (g_paused_sound) set_listener_paused(true);
    if (auto* level = game::GameplayScript_Handler::gsh.get()) level->pauseForBackground();
}

}  // namespace sw::app
