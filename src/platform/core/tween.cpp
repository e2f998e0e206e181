/*
 * Shapes a 0..1 progress value with easing curves and runs timed value changes on top of them. New
 * entries join the end of one list; advance() walks it, adds the elapsed time, passes the eased
 * share to apply and finishes with on_complete. Stopping an entry only sets its dead flag, and
 * advance() erases flagged ones after its walk, so indexes hold while callbacks run.
 */
#include "platform/core/tween.hpp"

#include <algorithm>
#include <cmath>
#include <exception>
#include <numbers>
#include <string>

#include "platform/core/log.hpp"

namespace sw {

namespace {
// Float sums of frame times land a hair short of the duration.
constexpr double kTimeEpsilon = 1e-7;

// Four arcs of one parabola, shifted so that neighbours meet at 1. At t = 1/2.75 the first gives
// 7.5625 / 7.5625 = 1, and the second starts there with 7.5625 * (0.5/2.75)^2 + 0.75 = 0.25 +
// 0.75.
float out_bounce(float t) {
    constexpr float n = 7.5625f, d = 2.75f;
    if (t < 1.0f / d) return n * t * t;
    if (t < 2.0f / d) {
        t -= 1.5f / d;
        return n * t * t + 0.75f;
    }
    if (t < 2.5f / d) {
        t -= 2.25f / d;
        return n * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}
}  // namespace

// Indexed by enum value: parse_ease() casts the position back to Ease, so the order must match the
// enum's.
const std::array<const char*, kEaseCount> kEaseNames{
    "linear",   "inQuad",     "outQuad",   "inOutQuad", "inCubic",
    "outCubic", "inOutCubic", "inOutSine", "outBack",   "outBounce",
};

float ease(Ease e, float t) {
    // Written as a negation so that NaN also gives 0.
    if (!(t > 0.0f)) return 0.0f;
    if (t >= 1.0f) return 1.0f;
    switch (e) {
        case Ease::linear:
            return t;
        case Ease::in_quad:
            return t * t;
        case Ease::out_quad:
            return 1.0f - (1.0f - t) * (1.0f - t);
        case Ease::in_out_quad:
            return t < 0.5f ? 2.0f * t * t : 1.0f - 2.0f * (1.0f - t) * (1.0f - t);
        case Ease::in_cubic:
            return t * t * t;
        case Ease::out_cubic: {
            float u = 1.0f - t;
            return 1.0f - u * u * u;
        }
        case Ease::in_out_cubic: {
            if (t < 0.5f) return 4.0f * t * t * t;
            float u = 1.0f - t;
            return 1.0f - 4.0f * u * u * u;
        }
        case Ease::in_out_sine:
            return 0.5f - 0.5f * std::cos(std::numbers::pi_v<float> * t);
        // Passes the target and comes back: at t = 0.5, u = -0.5 and the result is 1 - 0.338 +
        // 0.425, about 1.09, so apply can get shares above 1.
        case Ease::out_back: {
            constexpr float c1 = 1.70158f, c3 = c1 + 1.0f;
            float u = t - 1.0f;
            return 1.0f + c3 * u * u * u + c1 * u * u;
        }
        case Ease::out_bounce:
            return out_bounce(t);
    }
    return t;
}

std::optional<Ease> parse_ease(std::string_view word) {
    for (std::size_t i = 0; i < kEaseNames.size(); ++i)
        if (word == kEaseNames[i]) return static_cast<Ease>(i);
    return std::nullopt;
}

TweenId Tweens::add(TweenRequest request) {
    Entry e;
    e.id = next_id_++;
    e.request = std::move(request);
    if (!std::isfinite(e.request.duration) || e.request.duration < 0.0) e.request.duration = 0.0;
    entries_.push_back(std::move(e));
    return entries_.back().id;
}

void Tweens::kill(TweenId id) {
    for (Entry& e : entries_)
        if (e.id == id) e.dead = true;
}

void Tweens::kill_target(const Object& target) {
    for (Entry& e : entries_)
        if (e.request.target.get() == &target) e.dead = true;
}

bool Tweens::running(TweenId id) const {
    for (const Entry& e : entries_)
        if (e.id == id) return !e.dead && e.request.target.alive();
    return false;
}

std::size_t Tweens::count() const {
    return static_cast<std::size_t>(std::count_if(entries_.begin(), entries_.end(), [](auto& e) {
        return !e.dead && e.request.target.alive();
    }));
}

void Tweens::advance(double dt) {
    if (!(dt > 0.0)) return;
    // By index, re-read after every call: a callback may add tweens, which
    // moves the list; those start on the next call.
    const std::size_t n = entries_.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (entries_[i].dead) continue;
        // This reference dangles if apply adds a tween and the list reallocates, so it is not used
        // after that call.
        const TweenRequest& request = entries_[i].request;
        if (!request.target.alive() || (request.owner && !request.owner->alive())) {
            entries_[i].dead = true;
            continue;
        }
        entries_[i].elapsed += dt;
        const double elapsed = entries_[i].elapsed;
        // A zero duration is always done here, which keeps it out of the division below.
        const bool done = elapsed + kTimeEpsilon >= request.duration;
        const float k =
            done ? 1.0f : ease(request.ease, static_cast<float>(elapsed / request.duration));
        // A copy, since the list may move the stored function while it runs.
        auto apply = request.apply;
        try {
            if (apply) apply(k);
        } catch (const std::exception& ex) {
            log::error(std::string("tween: ") + ex.what());
            entries_[i].dead = true;
            continue;
        }
        // apply may have killed its own tween; on_complete is then skipped.
        if (!done || entries_[i].dead) continue;
        // Set before the callback, so running() is already false for this id inside it.
        entries_[i].dead = true;
        auto on_complete = std::move(entries_[i].request.on_complete);
        if (!on_complete) continue;
        try {
            on_complete();
        } catch (const std::exception& ex) {
            log::error(std::string("tween callback: ") + ex.what());
        }
    }
    std::erase_if(entries_, [](const Entry& e) { return e.dead; });
}

}  // namespace sw
