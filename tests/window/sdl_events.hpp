#pragma once
// SDL events as a game controller sends them, for tests that feed the
// window input layer directly.

#include <SDL2/SDL.h>

namespace test_support {

inline SDL_Event pad_axis(SDL_JoystickID pad, SDL_GameControllerAxis axis, int value) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.which = pad;
    e.caxis.axis = static_cast<Uint8>(axis);
    e.caxis.value = static_cast<Sint16>(value);
    return e;
}

}  // namespace test_support
