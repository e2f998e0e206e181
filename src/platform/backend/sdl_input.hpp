#pragma once
// Window input into the engine's keys, touches and UI pointers.
//  - Mouse: one finger, pointer and touch id 0 (left button only).
//  - Touch screen: a finger each, ids 1, 2, ... (the lowest free one when
//    the finger goes down, kept until it lifts).
//  - Keyboard: Escape (and the Android back key), Home, End, arrows, W A S D,
//    Space, Return (keypad Enter too). Key repeats are ignored.
//  - Game controllers: D-pad and left stick are the arrows; A is Return,
//    X is Space, B, Back and Start are Escape, Guide is Home; the right
//    trigger holds Up (throttle) and the left one Down (brake). The sticks
//    and triggers are also analogue axes (LeftX, LeftY, RightX, RightY,
//    LeftTrigger, RightTrigger, 0 inside the dead zone); with several
//    controllers the one pushed furthest wins.
// A key held by several of these stays held until the last one lets go.

union SDL_Event;

namespace sw::sdl_input {

// Stick travel (of 32767) a stick must pass to hold an arrow key.
inline constexpr int kStickDeadZone = 8000;
// Trigger travel (of 32767) from which a trigger holds its key.
inline constexpr int kTriggerThreshold = 8000;

// Every event of the window's loop may come here; the ones that are not
// input are ignored. Losing the window focus lets go of every key.
void handle_event(const SDL_Event& e);

// Opens the game controllers plugged in now; later ones are opened as they
// arrive (SDL_CONTROLLERDEVICEADDED through handle_event).
void open_game_controllers();

// Closes the controllers and lets go of every key and finger.
void close();

}  // namespace sw::sdl_input
