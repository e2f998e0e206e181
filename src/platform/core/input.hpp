#pragma once
// Keys and touches as the game sees them in a frame. Backends (window,
// script) report raw state; the input stage turns it into per-frame edges.

#include <array>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace sw {

struct Touch {
    int id = 0;
    float x = 0, y = 0;  // pixels, top-left origin
    enum class Phase { began, moved, stationary, ended } phase = Phase::began;
};

// Every key name backends report and the game reads.
inline constexpr std::array<std::string_view, 18> kKeyNames = {
    "Escape", "Home", "End", "Left", "Right", "Up", "Down", "W",     "A",
    "S",      "D",    "R",   "F",    "T",     "G",  "C",    "Space", "Return"};
bool known_key(std::string_view name);

// What the player last pressed with: words on screen name its controls.
enum class InputDevice { touch, keyboard, pad };

class Input {
  public:
    // Raw state, set by a backend at any time.
    void set_key(std::string_view name, bool held);
    void set_touch(int id, float x, float y);  // a finger is (still) down here
    void release_touch(int id);

    // The input stage: edges since the last frame.
    void new_frame();

    // Key names: kKeyNames. A game controller's buttons arrive as these too
    // (shoulders R and F, Y is C).
    bool key_held(std::string_view name) const;
    bool key_pressed(std::string_view name) const;  // went down this frame
    bool key_released(std::string_view name) const;
    // A press that one thing answers (back): true for the first caller in
    // the frame the key went down; after that the press is used up.
    bool take_key_press(std::string_view name);

    // Analogue controls as they are now, set by a backend: "LeftX", "LeftY",
    // "RightX", "RightY" (-1..1; right and down positive) and "LeftTrigger",
    // "RightTrigger" (0..1). Exactly 0 at rest (inside the dead zone) and
    // for names nothing has set.
    void set_axis(std::string_view name, float value);
    float axis(std::string_view name) const;
    const std::vector<Touch>& touches() const { return touches_; }

    // Set by a backend when the player presses something: a key, a pad's
    // button or stick, a finger or the mouse. Keys held from code (an
    // on-screen button standing in for a key) do not count. Touch until
    // anything else was used.
    void note_device(InputDevice device) { device_ = device; }
    InputDevice last_device() const { return device_; }

    void clear();

  private:
    struct KeyState {
        bool raw = false, held = false, pressed = false, released = false;
        bool tapped = false;  // down and up between two frames still counts once
    };
    std::unordered_map<std::string, KeyState> keys_;
    struct RawTouch {
        float x, y;
        bool down;
    };
    std::unordered_map<int, RawTouch> raw_touches_;
    std::vector<Touch> touches_;
    std::unordered_map<std::string, float> axes_;
    InputDevice device_ = InputDevice::touch;
};

Input& input();

}  // namespace sw
