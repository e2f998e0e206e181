/*
 * Turns SDL's window and phone lifecycle events into AppEvent values and back. translate looks at
 * the event type first and reads the window sub-event only for SDL_WINDOWEVENT; whatever it does
 * not know gives nullopt. events_for goes the other way, building zeroed SDL_Event values and
 * handing them one by one to the caller's send. The two are not exact inverses: one AppEvent may
 * go out as two SDL events, and each of those translates to an AppEvent of its own.
 */
#include "platform/backend/app_events.hpp"

#include <SDL_events.h>

namespace sw::sdl_app_events {

std::optional<Translated> translate(const SDL_Event& e) {
    switch (e.type) {
        case SDL_APP_WILLENTERBACKGROUND:
            return Translated{AppEvent::background, "will enter the background"};
        case SDL_APP_DIDENTERBACKGROUND:
            return Translated{AppEvent::background, "entered the background"};
        case SDL_APP_TERMINATING:
            // The phone ends the app: what the background does is all there is time for.
            return Translated{AppEvent::background, "terminating"};
        case SDL_APP_WILLENTERFOREGROUND:
            return Translated{AppEvent::foreground, "will enter the foreground"};
        case SDL_APP_DIDENTERFOREGROUND:
            return Translated{AppEvent::foreground, "entered the foreground"};
        // Goes on to the second switch; e.window is the union's live member only for this type.
        case SDL_WINDOWEVENT:
            break;
        default:
            return std::nullopt;
    }
    switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_LOST:
            return Translated{AppEvent::focus_lost, "focus lost"};
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            return Translated{AppEvent::focus_gained, "focus gained"};
        case SDL_WINDOWEVENT_MINIMIZED:
            return Translated{AppEvent::minimize, "minimised"};
        case SDL_WINDOWEVENT_HIDDEN:
            return Translated{AppEvent::minimize, "hidden"};
        case SDL_WINDOWEVENT_RESTORED:
            return Translated{AppEvent::restore, "restored"};
        case SDL_WINDOWEVENT_SHOWN:
            return Translated{AppEvent::restore, "shown"};
        default:
            return std::nullopt;
    }
}

void events_for(AppEvent event, std::uint32_t window_id,
                const std::function<void(const SDL_Event&)>& send) {
    // The event is a local passed by reference, so send must copy it to keep it beyond the call.
    auto app = [&](Uint32 type) {
        SDL_Event e{};
        e.type = type;
        send(e);
    };
    auto window = [&](Uint8 what) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = window_id;
        e.window.event = what;
        send(e);
    };
    switch (event) {
        // Read back through translate, this gives focus_lost, then minimize; restore mirrors it,
        // window first and focus second.
        case AppEvent::minimize:
            window(SDL_WINDOWEVENT_FOCUS_LOST);
            window(SDL_WINDOWEVENT_MINIMIZED);
            break;
        case AppEvent::restore:
            window(SDL_WINDOWEVENT_RESTORED);
            window(SDL_WINDOWEVENT_FOCUS_GAINED);
            break;
        case AppEvent::focus_lost:
            window(SDL_WINDOWEVENT_FOCUS_LOST);
            break;
        case AppEvent::focus_gained:
            window(SDL_WINDOWEVENT_FOCUS_GAINED);
            break;
        // Both steps translate to AppEvent::background, so a reader sees it twice.
        case AppEvent::background:
            app(SDL_APP_WILLENTERBACKGROUND);
            app(SDL_APP_DIDENTERBACKGROUND);
            break;
        case AppEvent::foreground:
            app(SDL_APP_WILLENTERFOREGROUND);
            app(SDL_APP_DIDENTERFOREGROUND);
            break;
    }
}

}  // namespace sw::sdl_app_events
