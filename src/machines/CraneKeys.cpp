/*
 * Polls the keys each frame and forwards them to the crane and its camera. Movement keys are read
 * as held and act every frame, while the view key acts once per press. Limits and speeds are left
 * to Crane.
 */
#include "machines/CraneKeys.hpp"

#include <string_view>

#include "levelplay/GameplayScript_Handler.hpp"
#include "machines/Crane.hpp"
#include "machines/CraneCamera.hpp"
#include "platform/core/input.hpp"

namespace sw::game {

namespace {

// An empty `b` means there is no second key, and it is then not looked up.
bool held(std::string_view a, std::string_view b = {}) {
    return sw::input().key_held(a) || (!b.empty() && sw::input().key_held(b));
}

}  // namespace

void CraneKeys::update() {
    // A finished level keeps its crane where it was left.
    if (auto* level = GameplayScript_Handler::gsh.get();
        level && level->outcome() != GameplayScript_Handler::Outcome::open)
        return;
    if (view && sw::input().key_pressed("C")) view->SwitchView();
    const bool turn_left = held("Left", "A"), turn_right = held("Right", "D");
    const bool out = held("Up", "W"), in = held("Down", "S");
    const bool raise = held("R"), lower = held("F");
    if (!(turn_left || turn_right || out || in || raise || lower)) return;
    Crane& c = *crane;
    // Opposite keys do not exclude each other: Left and Right together make both calls, and the
    // two equal and opposite angles cancel.
    if (turn_left) c.TurnAntiClockwise();
    if (turn_right) c.TurnClockwise();
    if (out) c.MoveHookForward();
    if (in) c.MoveHookBackwards();
    if (raise) c.RaiseHook();
    if (lower) c.LowerHook();
}

void CraneKeys::describe(sw::TypeBuilder<CraneKeys>& t) {
    t.field("crane", &CraneKeys::crane).field("view", &CraneKeys::view);
}

}  // namespace sw::game
