#pragma once
// Tweens: a value eased from its start to a target over a duration of game
// time, then a completion callback. The world advances them once a frame,
// after update; they stand still while the time scale is 0. A tween whose
// target (or owner, when it has one) is gone stops with it, silently: its
// callback never runs.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/core/ref.hpp"

namespace sw {

enum class Ease {
    linear,
    in_quad,
    out_quad,
    in_out_quad,
    in_cubic,
    out_cubic,
    in_out_cubic,
    in_out_sine,
    out_back,
    out_bounce,
};
inline constexpr Ease kDefaultEase = Ease::in_out_quad;

// The eased share of the way at t in [0, 1] (t outside is clamped); 0 at 0
// and 1 at 1 for every easing.
float ease(Ease e, float t);
// Scene-data words: "linear", "inQuad", "outQuad", "inOutQuad", "inCubic",
// "outCubic", "inOutCubic", "inOutSine", "outBack", "outBounce".
inline constexpr std::size_t kEaseCount = 10;
extern const std::array<const char*, kEaseCount> kEaseNames;
std::optional<Ease> parse_ease(std::string_view word);

using TweenId = std::uint64_t;

struct TweenRequest {
    Ref<Object> target;  // the tween lives as long as this
    // When set, also as long as this: whoever the callback belongs to.
    std::optional<Ref<Object>> owner;
    double duration = 1.0;
    Ease ease = kDefaultEase;
    // Called with the eased share, 0..1; exactly 1 on the last call.
    std::function<void(float)> apply;
    std::function<void()> on_complete;
};

class Tweens {
  public:
    TweenId add(TweenRequest request);
    // Stops a tween where it stands; its callback does not run.
    void kill(TweenId id);
    // Stops every tween on that target.
    void kill_target(const Object& target);
    bool running(TweenId id) const;
    std::size_t count() const;

    // Moves every tween on by `dt` game seconds; nothing moves when dt <= 0.
    // Tweens added by a callback start on the next call.
    void advance(double dt);

  private:
    struct Entry {
        TweenId id = 0;
        TweenRequest request;
        double elapsed = 0.0;
        bool dead = false;
    };
    std::vector<Entry> entries_;
    TweenId next_id_ = 1;
};

}  // namespace sw
