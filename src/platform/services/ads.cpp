/*
 * Decides when adverts may appear, keeps a queue of those that are up, and passes their outcomes
 * back to the game. In visible mode requests wait in shown_, where only the front one counts down;
 * in scripted mode videos wait in pending_. Closing a video moves its callback to results_, and a
 * press on an interstitial's button is kept in button_pressed_. The game's callbacks are then
 * called from new_frame(), so that must keep running for results to arrive and finished videos to
 * close.
 */
#include "platform/services/ads.hpp"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>
#include <utility>

#include "platform/core/log.hpp"
#include "platform/core/world.hpp"
#include "platform/ui/screen.hpp"

namespace sw {

float AdView::progress() const {
    // The negated test also catches NaN, so a zero, negative or NaN duration counts as finished
    // and never reaches the division.
    if (!(duration > 0)) return 1.0f;
    return static_cast<float>(std::clamp(elapsed / duration, 0.0, 1.0));
}

int AdView::seconds_left() const {
    double left = duration - elapsed;
    if (!(left > 0)) return 0;
    // The tiny amount taken off stops rounding noise from adding a second: 2.0000000001 left gives
    // 2, while 2.1 gives 3.
    return static_cast<int>(std::ceil(left - 1e-9));
}

double AdService::now() const {
    return clock_ ? clock_() : time().real_time;
}

void AdService::initialize() {
    initialized_ = true;
    log::info("ads: initialize");
}

void AdService::set_clock(std::function<double()> clock) {
    clock_ = std::move(clock);
    // The quiet start is measured from this reading, so changing the clock restarts it. Times
    // already stored stay as the old clock gave them.
    session_start_ = clock_ ? clock_() : 0.0;
}

namespace {

// "3 minutes", "90 s".
std::string span_text(double seconds) {
    const auto whole = static_cast<long>(std::floor(seconds + 1e-6));
    // Minutes are used only for an exact multiple: 180 gives "3 minutes", but 180.5 gives "180 s".
    if (whole >= 60 && whole % 60 == 0 && std::abs(seconds - static_cast<double>(whole)) < 1e-6)
        return whole == 60 ? "1 minute" : std::to_string(whole / 60) + " minutes";
    return std::to_string(whole) + " s";
}

}  // namespace

// Why a request made at `t` is not shown; empty when it is.
std::string AdService::refusal(AdMoment moment, double t) const {
    if (moment != AdMoment::level_result) return "not a break";
    // Frame times add up to a hair under whole seconds.
    if (t - session_start_ + 1e-6 < quiet_start_)
        return "first " + span_text(quiet_start_) + " of the session";
    // With a gap of 180, one shown at 200 makes a request at 300 fail with "shown 100 s ago", and
    // one at 380 gets past this test.
    const double since = last_interstitial_ ? t - *last_interstitial_ + 1e-6 : 0;
    if (last_interstitial_ && since < min_interstitial_gap_)
        return "shown " + std::to_string(static_cast<long>(std::floor(since))) + " s ago";
    // One at a time: a second one asked for while one is up is not stacked.
    for (const auto& a : shown_)
        if (a.kind == AdKind::interstitial) return "one is up";
    return {};
}

void AdService::show_interstitial(AdMoment moment) {
    // Counted before the checks, so refused requests are included.
    ++interstitial_requests_;
    log::info("ads: interstitial");
    const double t = now();
    if (std::string why = refusal(moment, t); !why.empty()) {
        log::info("ads: interstitial refused: " + why);
        return;
    }
    ++interstitials_;
    // Set in both modes, so the gap also applies when nothing is drawn.
    last_interstitial_ = t;
    log::info("ads: interstitial shown");
    if (visible_) shown_.push_back({AdKind::interstitial, nullptr, t});
}

void AdService::show_rewarded(std::function<void(bool)> on_closed) {
    ++rewarded_;
    log::info("ads: rewarded video");
    if (!visible_) {
        pending_.push_back(std::move(on_closed));
        return;
    }
    shown_.push_back({AdKind::rewarded, std::move(on_closed), now()});
}

void AdService::show_banner_top() {
    banner_ = true;
    screen().set_banner_shown(true);
    log::info("ads: banner top");
}

void AdService::hide_banner() {
    banner_ = false;
    screen().set_banner_shown(false);
    log::info("ads: banner hidden");
}

void AdService::set_visible(bool on) {
    // Switching on leaves pending_ alone; videos already there still finish the scripted way.
    if (on == visible_) return;
    visible_ = on;
    if (on) return;
    // Nothing draws them any more: videos go the scripted way.
    for (auto& a : shown_)
        if (a.kind == AdKind::rewarded) pending_.push_back(std::move(a.on_closed));
    shown_.clear();
}

AdView AdService::view() const {
    AdView v;
    if (shown_.empty()) return v;
    const Advert& a = shown_.front();
    v.kind = a.kind;
    // A clock that reads earlier than the start counts as no time passed.
    v.elapsed = std::max(0.0, now() - a.start);
    v.duration = a.kind == AdKind::interstitial ? kInterstitialLock : kRewardedLength;
    v.can_close = a.kind == AdKind::rewarded || v.elapsed >= v.duration;
    return v;
}

// Needs a non-empty shown_; callers check through view() or the queue itself.
void AdService::close_front(bool watched) {
    Advert a = std::move(shown_.front());
    shown_.pop_front();
    if (a.kind == AdKind::interstitial) {
        log::info("ads: interstitial closed");
    } else {
        results_.push_back({std::move(a.on_closed), watched});
        // Said once here, so every place that offers a video says it.
        if (!watched) {
            closed_early_at_ = now();
            log::info(std::string("ads: notice \"") + kClosedEarlyNotice + "\"");
        }
    }
    // The next one starts its countdown now, not when it was asked for.
    if (!shown_.empty()) shown_.front().start = now();
}

bool AdService::close_advert() {
    AdView v = view();
    if (v.kind == AdKind::none || !v.can_close) return false;
    // A video closed at 4 of its 5 seconds reports false.
    close_front(v.kind == AdKind::rewarded && v.elapsed >= v.duration);
    return true;
}

bool AdService::press_advert_button(int machine) {
    AdView v = view();
    if (v.kind != AdKind::interstitial || !v.can_close) return false;
    close_front(false);
    log::info("ads: advert button, machine " + std::to_string(machine));
    button_pressed_ = machine;
    return true;
}

std::string AdService::notice() const {
    if (!closed_early_at_ || now() - *closed_early_at_ >= kNoticeSeconds) return {};
    return kClosedEarlyNotice;
}

namespace {

// The game's answer to an advert: what it throws is logged, and the service goes on.
template <class F>
void call_game(const char* what, F&& f) {
    // An exception let through here would end new_frame() early and lose the results it has
    // already taken out of the queue.
    try {
        f();
    } catch (const std::exception& e) {
        log::error(std::string("ads: ") + what + ": " + e.what());
    } catch (...) {
        log::error(std::string("ads: ") + what + ": unknown error");
    }
}

}  // namespace

void AdService::deliver(Result& result) {
    log::info(result.watched ? "ads: rewarded video watched" : "ads: rewarded video skipped");
    if (result.on_closed)
        call_game("rewarded video callback", [&] { result.on_closed(result.watched); });
}

void AdService::new_frame() {
    // A video watched to the end closes by itself.
    while (!shown_.empty()) {
        // Read afresh on each pass, because close_front() restarts the countdown of the next
        // advert. An interstitial at the front ends the loop.
        AdView v = view();
        if (v.kind != AdKind::rewarded || v.elapsed < v.duration) break;
        close_front(true);
    }
    // The press is cleared before the hook runs, so it is handed over once; with no hook set it is
    // dropped.
    if (auto machine = std::exchange(button_pressed_, std::nullopt); machine && on_button_)
        call_game("advert button", [&] { on_button_(*machine); });
    // Callbacks may ask for more adverts: those wait for a later frame.
    auto results = std::move(results_);
    // A moved-from deque has no guaranteed content, so it is emptied explicitly before callbacks
    // can add to it.
    results_.clear();
    for (auto& r : results) deliver(r);

    if (hold_scripted_) return;
    auto pending = std::move(pending_);
    pending_.clear();
    for (auto& callback : pending) {
        // With one queued outcome of false and two videos pending, the first gets false and the
        // second true.
        Result r{std::move(callback), true};
        if (!outcomes_.empty()) {
            r.watched = outcomes_.front();
            outcomes_.pop_front();
        }
        deliver(r);
    }
}

void AdService::reset() {
    *this = AdService();
    // The screen keeps its own banner flag, which replacing the service does not touch.
    screen().set_banner_shown(false);
}

AdService& ads() {
    static AdService instance;
    return instance;
}

}  // namespace sw
