#pragma once
// SDL's window and phone lifecycle events as the engine's app events
// (core/app_state.hpp), both ways: the window loop reads them, scripts push
// them into SDL's queue so they arrive as a real one would.

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "platform/core/app_state.hpp"

union SDL_Event;

namespace sw::sdl_app_events {

struct Translated {
    AppEvent event;
    std::string_view why;  // for the log: "minimised", "focus lost", ...
};

// Focus lost or gained, minimised, hidden, restored, shown, the four
// SDL_APP_*ENTER* events and SDL_APP_TERMINATING (away); none for every
// other event.
std::optional<Translated> translate(const SDL_Event& e);

// Hands `send` what a desktop window (the window events) or a phone (will,
// then did enter the background or foreground) sends for `event`, in order.
void events_for(AppEvent event, std::uint32_t window_id,
                const std::function<void(const SDL_Event&)>& send);

}  // namespace sw::sdl_app_events
