/*
 * Turns key and touch reports that arrive at any moment into a state that holds still for a frame.
 * Setters write only the raw side; new_frame() compares it with the previous frame and derives
 * presses, releases and touch phases, which the queries then read. Axes skip that step and change
 * at once.
 */
#include "platform/core/input.hpp"

#include <algorithm>
#include <cmath>

namespace sw {

bool known_key(std::string_view name) {
    return std::find(kKeyNames.begin(), kKeyNames.end(), name) != kKeyNames.end();
}

void Input::set_key(std::string_view name, bool held) {
    KeyState& k = keys_[std::string(name)];
    // Remembers a press that may be over before new_frame() looks. Repeated reports of a held key
    // do not count as new presses.
    if (held && !k.raw) k.tapped = true;
    k.raw = held;
}

void Input::set_touch(int id, float x, float y) {
    raw_touches_[id] = {x, y, true};
}

void Input::release_touch(int id) {
    auto it = raw_touches_.find(id);
    if (it != raw_touches_.end()) it->second.down = false;
}

// Call once per frame, after the raw reports and before the queries. A key tapped between frames
// is pressed and held in this one, and released in the next.
void Input::new_frame() {
    for (auto& [name, k] : keys_) {
        bool now = k.raw || k.tapped;
        // Let go and pressed again between two frames is a new press too.
        k.pressed = now && (!k.held || k.tapped);
        k.released = !now && k.held;
        k.held = now;
        if (k.tapped && !k.raw) {
            // Pressed and let go between frames: held for this frame only.
            k.released = false;
        }
        k.tapped = false;
    }
    std::vector<Touch> next;
    for (auto& entry : raw_touches_) {
        const int id = entry.first;
        const RawTouch& raw = entry.second;
        auto old = std::find_if(touches_.begin(), touches_.end(),
                                [id](const Touch& t) { return t.id == id; });
        Touch t{id, raw.x, raw.y, Touch::Phase::began};
        if (!raw.down) {
            // An ended touch is reported for one frame; its raw entry is erased below. If the id
            // returns, its old phase is ended, so it begins anew.
            t.phase = Touch::Phase::ended;
        } else if (old != touches_.end() && old->phase != Touch::Phase::ended) {
            bool moved = old->x != raw.x || old->y != raw.y;
            t.phase = moved ? Touch::Phase::moved : Touch::Phase::stationary;
        }
        next.push_back(t);
    }
    std::erase_if(raw_touches_, [](auto& e) { return !e.second.down; });
    std::sort(next.begin(), next.end(), [](const Touch& a, const Touch& b) { return a.id < b.id; });
    touches_ = std::move(next);
}

bool Input::key_held(std::string_view name) const {
    auto it = keys_.find(std::string(name));
    return it != keys_.end() && it->second.held;
}

bool Input::key_pressed(std::string_view name) const {
    auto it = keys_.find(std::string(name));
    return it != keys_.end() && it->second.pressed;
}

// Consumes the press, so later callers this frame get false; held stays unchanged.
bool Input::take_key_press(std::string_view name) {
    auto it = keys_.find(std::string(name));
    if (it == keys_.end() || !it->second.pressed) return false;
    it->second.pressed = false;
    return true;
}

bool Input::key_released(std::string_view name) const {
    auto it = keys_.find(std::string(name));
    return it != keys_.end() && it->second.released;
}

void Input::set_axis(std::string_view name, float value) {
    // std::clamp would let NaN through.
    if (!std::isfinite(value)) value = 0.0f;
    axes_[std::string(name)] = std::clamp(value, -1.0f, 1.0f);
}

float Input::axis(std::string_view name) const {
    auto it = axes_.find(std::string(name));
    return it == axes_.end() ? 0.0f : it->second;
}

void Input::clear() {
    axes_.clear();
    keys_.clear();
    raw_touches_.clear();
    touches_.clear();
    device_ = InputDevice::touch;
}

Input& input() {
    static Input instance;
    return instance;
}

}  // namespace sw
