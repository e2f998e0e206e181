/*
 * Turns SDL events into named keys, axis values and touches on input(), and into pointer calls on
 * event_system(). handle_event sorts the events: keys and buttons go through key_for to hold,
 * stick and trigger motion through on_axis, mouse and fingers through pointer. One shared State
 * remembers who holds each key, every pad's axis amounts, the live fingers and the open pads, so
 * that several sources can drive one key or axis without cancelling each other.
 * open_game_controllers starts controller support and opens the pads; close undoes that and
 * releases whatever is still held.
 */
#include "platform/backend/sdl_input.hpp"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "platform/core/input.hpp"
#include "platform/core/log.hpp"
#include "platform/ui/event_system.hpp"
#include "platform/ui/screen.hpp"

namespace sw::sdl_input {

namespace {

// Who holds a key: a keyboard scancode, or one input of one controller.
using Holder = std::int64_t;

Holder keyboard_holder(SDL_Scancode code) {
    return code;
}

// Controllers' holders sit above every scancode, 4096 inputs each.
Holder pad_holder(SDL_JoystickID pad, int input) {
    // Gives every pad its own block of 4096 numbers. With 512 scancodes, pad 0 has 4608 to 8703
    // and pad 1 starts at 8704, so no pad input equals a scancode or an input of another pad.
    return (static_cast<Holder>(pad) + 1) * 4096 + SDL_NUM_SCANCODES + input;
}

// Tests the half-open block that pad_holder hands out, which lets close_pad find all holds of one
// pad without a list of its inputs. It must change together with the 4096 in pad_holder.
bool belongs_to(Holder h, SDL_JoystickID pad) {
    return h >= pad_holder(pad, 0) && h < pad_holder(pad, 4096);
}

// Axis inputs after the buttons: two directions an axis.
int axis_input(int axis, bool positive) {
    // Each direction needs a number of its own because both ends of a stick can hold different
    // keys. Axis 0 gives SDL_CONTROLLER_BUTTON_MAX and the number after it, axis 1 the next two.
    return SDL_CONTROLLER_BUTTON_MAX + axis * 2 + (positive ? 1 : 0);
}

// Trigger travel (of 32767) before its analogue amount leaves 0: triggers
// rest a little off zero on some pads.
constexpr int kTriggerRest = 1000;

// The analogue value of an axis: 0 inside its dead zone, then scaled so it
// grows from 0 at the zone's edge to 1 at full travel.
float axis_amount(int axis, int value) {
    const bool trigger =
        axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT || axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
    const float dead = trigger ? kTriggerRest : kStickDeadZone;
    // SDL reports -32768 to 32767; clamping the low end makes full travel exactly -1 and not
    // slightly beyond.
    const float v = std::clamp(static_cast<float>(value), -32767.0f, 32767.0f);
    const float past = std::abs(v) - dead;
    if (past <= 0.0f) return 0.0f;
    // Dividing by the travel left after the dead zone avoids a jump at its edge. A stick at 20000
    // gives 12000 / 24767, about 0.48, and one at -20000 gives -0.48.
    return std::copysign(past / (32767.0f - dead), v);
}

const char* axis_name(int axis) {
    switch (axis) {
        case SDL_CONTROLLER_AXIS_LEFTX:
            return "LeftX";
        case SDL_CONTROLLER_AXIS_LEFTY:
            return "LeftY";
        case SDL_CONTROLLER_AXIS_RIGHTX:
            return "RightX";
        case SDL_CONTROLLER_AXIS_RIGHTY:
            return "RightY";
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
            return "LeftTrigger";
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
            return "RightTrigger";
        default:
            return nullptr;
    }
}

using PadAxes = std::array<float, SDL_CONTROLLER_AXIS_MAX>;

// Everything that must be remembered between events. The maps use the pad's instance id, which
// stays the same while the pad is connected, unlike a device index.
struct State {
    // Key name to the inputs now holding it; the key is down while its set is not empty. A
    // released key keeps its empty set here.
    std::map<std::string, std::set<Holder>, std::less<>> holders;
    // Analogue amounts, by pad.
    std::map<SDL_JoystickID, PadAxes> axes;
    std::map<std::pair<SDL_TouchID, SDL_FingerID>, int> fingers;  // -> pointer id
    // True between a left press and its release; motion is passed on only while it is set.
    bool mouse_down = false;
    std::map<SDL_JoystickID, SDL_GameController*> pads;
    // Set once the controller subsystem has started, so that close quits it once for each
    // successful start.
    bool controllers_open = false;
};

State& state() {
    static State s;
    return s;
}

// Adds or removes one holder, then reports the key as down while any holder is left. If the
// keyboard and a D-pad both hold "Left" and the keyboard lets go, the pad's entry keeps it down.
// Repeating a call changes nothing in the set, so on_axis can call this on every motion.
void hold(const char* key, Holder who, bool held) {
    auto& set = state().holders[key];
    if (held)
        set.insert(who);
    else
        set.erase(who);
    input().set_key(key, !set.empty());
}

// Drops every holder that match accepts and reports only the keys that lose their last one, so a
// key also held by something else stays down. The sets are emptied but not removed from the map,
// which keeps the loop over it valid.
void release_where(bool (*match)(Holder, SDL_JoystickID), SDL_JoystickID pad) {
    for (auto& [key, set] : state().holders) {
        bool had = !set.empty();
        std::erase_if(set, [&](Holder h) { return match(h, pad); });
        if (had && set.empty()) input().set_key(key, false);
    }
}

// Uses a match that accepts everything, so the pad id passed along is ignored. Axis amounts and
// touches are left as they are.
void release_all_keys() {
    release_where([](Holder, SDL_JoystickID) { return true; }, 0);
}

// With several pads, the one pushed furthest sets an axis.
void publish_axis(int axis) {
    const char* name = axis_name(axis);
    if (!name) return;
    float value = 0.0f;
    // Compares sizes without the sign but keeps the sign of the winner: -0.8 on one pad beats 0.5
    // on another. With no pads left the value stays 0, which is how a removed pad's push is
    // cleared.
    for (auto& [pad, amounts] : state().axes)
        if (std::abs(amounts[static_cast<std::size_t>(axis)]) > std::abs(value))
            value = amounts[static_cast<std::size_t>(axis)];
    input().set_axis(name, value);
}

void publish_all_axes() {
    for (int a = 0; a < SDL_CONTROLLER_AXIS_MAX; ++a) publish_axis(a);
}

// Null means the scancode has no key here and the event is dropped. Two scancodes that share a
// name, such as both enter keys, are still separate holders, so letting go of one does not release
// the other.
const char* key_for(SDL_Scancode code) {
    switch (code) {
        case SDL_SCANCODE_ESCAPE:
        case SDL_SCANCODE_AC_BACK:
            return "Escape";
        case SDL_SCANCODE_HOME:
            return "Home";
        case SDL_SCANCODE_END:
            return "End";
        case SDL_SCANCODE_LEFT:
            return "Left";
        case SDL_SCANCODE_RIGHT:
            return "Right";
        case SDL_SCANCODE_UP:
            return "Up";
        case SDL_SCANCODE_DOWN:
            return "Down";
        case SDL_SCANCODE_W:
            return "W";
        case SDL_SCANCODE_A:
            return "A";
        case SDL_SCANCODE_S:
            return "S";
        case SDL_SCANCODE_D:
            return "D";
        case SDL_SCANCODE_R:
            return "R";
        case SDL_SCANCODE_F:
            return "F";
        case SDL_SCANCODE_C:
            return "C";
        case SDL_SCANCODE_T:
            return "T";
        case SDL_SCANCODE_G:
            return "G";
        case SDL_SCANCODE_SPACE:
            return "Space";
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_KP_ENTER:
            return "Return";
        default:
            return nullptr;
    }
}

// Uses the same key names as the keyboard, so hold can merge both sources. Buttons without a name
// give null and are ignored.
const char* key_for(SDL_GameControllerButton button) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            return "Left";
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            return "Right";
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            return "Up";
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            return "Down";
        case SDL_CONTROLLER_BUTTON_A:
            return "Return";
        case SDL_CONTROLLER_BUTTON_X:
            return "Space";
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
            return "R";
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
            return "F";
        case SDL_CONTROLLER_BUTTON_Y:
            return "C";
        case SDL_CONTROLLER_BUTTON_B:
        case SDL_CONTROLLER_BUTTON_BACK:
        case SDL_CONTROLLER_BUTTON_START:
            return "Escape";
        case SDL_CONTROLLER_BUTTON_GUIDE:
            return "Home";
        default:
            return nullptr;
    }
}

// Handles one axis motion twice over: as an analogue amount for publish_axis and, for most axes,
// as keys that are held past a threshold.
void on_axis(const SDL_ControllerAxisEvent& a) {
    const int v = a.value;
    // A stick resting near its centre sends small motions: only a push counts.
    if (std::abs(v) > kStickDeadZone) input().note_device(InputDevice::pad);
    // The axis number indexes a fixed array, so one beyond SDL's known axes must not get that far.
    if (a.axis < SDL_CONTROLLER_AXIS_MAX) {
        auto& amounts = state().axes[a.which];  // zeroed when new
        amounts[a.axis] = axis_amount(a.axis, v);
        publish_axis(a.axis);
    }
    // Both directions are updated on every motion, so a stick that swings from -20000 to 20000 in
    // one event lets go of "Left" as it takes "Right". The triggers also use "Up" and "Down", but
    // their axis numbers make them different holders from the stick.
    auto set = [&](const char* key, bool positive, bool held) {
        hold(key, pad_holder(a.which, axis_input(a.axis, positive)), held);
    };
    switch (a.axis) {
        case SDL_CONTROLLER_AXIS_LEFTX:
            set("Left", false, v < -kStickDeadZone);
            set("Right", true, v > kStickDeadZone);
            break;
        case SDL_CONTROLLER_AXIS_LEFTY:  // down is positive
            set("Up", false, v < -kStickDeadZone);
            set("Down", true, v > kStickDeadZone);
            break;
        case SDL_CONTROLLER_AXIS_RIGHTX:  // a carriage's tilt
            set("Home", false, v < -kStickDeadZone);
            set("End", true, v > kStickDeadZone);
            break;
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
            set("Up", true, v >= kTriggerThreshold);
            break;
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
            set("Down", true, v >= kTriggerThreshold);
            break;
        default:
            break;
    }
}

// Takes a device index, which is only good until the device list changes, and files the pad under
// its instance id. A device that SDL has no controller mapping for is skipped.
void open_pad(int device_index) {
    if (!SDL_IsGameController(device_index)) return;
    SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(device_index);
    if (state().pads.count(id)) return;  // start-up and the added event both report it
    SDL_GameController* pad = SDL_GameControllerOpen(device_index);
    if (!pad) {
        log::warning(std::string("input: game controller ") + std::to_string(device_index) +
                     " did not open: " + SDL_GetError());
        return;
    }
    state().pads[id] = pad;
    const char* name = SDL_GameControllerName(pad);
    log::info(std::string("input: game controller '") + (name ? name : "?") + "' connected");
}

// Keys and axes are let go before the lookup, so this happens even for a pad that is not in pads.
// The axes are published again because another pad may now be the one pushed furthest.
void close_pad(SDL_JoystickID id) {
    release_where(belongs_to, id);
    if (state().axes.erase(id)) publish_all_axes();
    auto it = state().pads.find(id);
    if (it == state().pads.end()) return;
    SDL_GameControllerClose(it->second);
    state().pads.erase(it);
    log::info("input: game controller disconnected");
}

// Window pixels to screen pixels, which differ on high-density displays.
std::pair<float, float> to_screen(Uint32 window_id, float x, float y) {
    // Without a known window or a usable size the point is returned unscaled. Otherwise, in a
    // window 800 wide on a screen of 1600 pixels, x = 100 becomes 200.
    if (SDL_Window* w = window_id ? SDL_GetWindowFromID(window_id) : nullptr) {
        int ww = 0, wh = 0;
        SDL_GetWindowSize(w, &ww, &wh);
        if (ww > 0 && wh > 0) {
            x *= static_cast<float>(screen().width()) / static_cast<float>(ww);
            y *= static_cast<float>(screen().height()) / static_cast<float>(wh);
        }
    }
    return {x, y};
}

// The one way for both mouse and fingers to reach the engine. Each phase updates input() first and
// event_system() second, and only a press counts as a sign of the device in use.
void pointer(int id, float x, float y, int phase) {  // 0 down, 1 move, 2 up
    switch (phase) {
        case 0:
            input().note_device(InputDevice::touch);
            input().set_touch(id, x, y);
            event_system().pointer_down(id, x, y);
            break;
        case 1:
            input().set_touch(id, x, y);
            event_system().pointer_move(id, x, y);
            break;
        default:
            input().release_touch(id);
            event_system().pointer_up(id, x, y);
            break;
    }
}

void on_finger(const SDL_TouchFingerEvent& f, Uint32 type) {
    if (f.touchId == SDL_MOUSE_TOUCHID) return;  // the mouse, already handled as a mouse
    auto& fingers = state().fingers;
    const auto key = std::make_pair(f.touchId, f.fingerId);
    // SDL gives finger positions as 0 to 1 across the window, so the screen size alone turns them
    // into pixels.
    const float x = f.x * static_cast<float>(screen().width());
    const float y = f.y * static_cast<float>(screen().height());
    auto it = fingers.find(key);
    if (type == SDL_FINGERUP) {
        // A lift with no known finger has no id to release, for example after close has forgotten
        // the fingers.
        if (it == fingers.end()) return;
        pointer(it->second, x, y, 2);
        fingers.erase(it);
        return;
    }
    if (it != fingers.end()) {
        pointer(it->second, x, y, 1);
        return;
    }
    // A new finger (or one whose down was missed): the lowest free id.
    std::set<int> used;
    for (auto& [k, id] : fingers) used.insert(id);
    // Starts at 1 because 0 is the mouse. With ids 1 and 3 in use, the new finger gets 2.
    int id = 1;
    while (used.count(id)) ++id;
    fingers[key] = id;
    pointer(id, x, y, 0);
}

}  // namespace

void handle_event(const SDL_Event& e) {
    State& s = state();
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            if (e.key.repeat) return;
            if (const char* key = key_for(e.key.keysym.scancode)) {
                // A phone's back key is no sign of a keyboard.
                if (e.type == SDL_KEYDOWN && e.key.keysym.scancode != SDL_SCANCODE_AC_BACK)
                    input().note_device(InputDevice::keyboard);
                hold(key, keyboard_holder(e.key.keysym.scancode), e.type == SDL_KEYDOWN);
            }
            return;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            // SDL can also send mouse events made from touches; those fingers already arrive as
            // finger events and would count twice.
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return;
            const bool down = e.type == SDL_MOUSEBUTTONDOWN;
            // Keeps presses and releases in pairs: a second press, or a release without a press,
            // goes no further.
            if (down == s.mouse_down) return;
            s.mouse_down = down;
            auto [x, y] = to_screen(e.button.windowID, static_cast<float>(e.button.x),
                                    static_cast<float>(e.button.y));
            pointer(EventSystem::kMouse, x, y, down ? 0 : 2);
            return;
        }
        case SDL_MOUSEMOTION: {
            if (e.motion.which == SDL_TOUCH_MOUSEID || !s.mouse_down) return;
            auto [x, y] = to_screen(e.motion.windowID, static_cast<float>(e.motion.x),
                                    static_cast<float>(e.motion.y));
            pointer(EventSystem::kMouse, x, y, 1);
            return;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
            on_finger(e.tfinger, e.type);
            return;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            if (const char* key =
                    key_for(static_cast<SDL_GameControllerButton>(e.cbutton.button))) {
                if (e.type == SDL_CONTROLLERBUTTONDOWN) input().note_device(InputDevice::pad);
                hold(key, pad_holder(e.cbutton.which, e.cbutton.button),
                     e.type == SDL_CONTROLLERBUTTONDOWN);
            }
            return;
        case SDL_CONTROLLERAXISMOTION:
            on_axis(e.caxis);
            return;
        case SDL_CONTROLLERDEVICEADDED:
            open_pad(e.cdevice.which);  // a device index here
            return;
        case SDL_CONTROLLERDEVICEREMOVED:
            close_pad(e.cdevice.which);  // an instance id here
            return;
        case SDL_WINDOWEVENT:
            // Keys let go while another window has the focus never come back up.
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) release_all_keys();
            return;
        default:
            return;
    }
}

// May be called again: the subsystem is started only once, a failed start is tried anew, and
// open_pad skips the pads it already has.
void open_game_controllers() {
    State& s = state();
    if (!s.controllers_open) {
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
            log::warning(std::string("input: no game controller support (") + SDL_GetError() + ")");
            return;
        }
        s.controllers_open = true;
    }
    for (int i = 0; i < SDL_NumJoysticks(); ++i) open_pad(i);
}

// The order matters. Pads are closed while their subsystem still runs, and keys are released
// before holders is cleared, since release_where reports only keys that still have a holder.
// Clearing axes before publishing makes every axis go back to 0.
void close() {
    State& s = state();
    for (auto& [id, pad] : s.pads) SDL_GameControllerClose(pad);
    s.pads.clear();
    release_all_keys();
    s.axes.clear();
    publish_all_axes();
    s.holders.clear();
    for (auto& [key, id] : s.fingers) input().release_touch(id);
    s.fingers.clear();
    if (s.mouse_down) input().release_touch(EventSystem::kMouse);
    s.mouse_down = false;
    if (s.controllers_open) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    s.controllers_open = false;
}

}  // namespace sw::sdl_input
