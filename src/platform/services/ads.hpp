#pragma once
// The ad service: local house adverts only, never any network.
//
// Two modes:
//  - scripted (the default, and every headless or scripted run): nothing is
//    shown. A rewarded video closes at the next new_frame() with the outcome
//    the script queued (default: watched); an interstitial closes at once.
//  - visible (a window whose advert overlay is drawing, see
//    platform/backend/ad_overlay.hpp): adverts stay up until the player
//    closes them. An interstitial's close button works after
//    kInterstitialLock seconds; a rewarded video runs kRewardedLength
//    seconds, can be closed at any time (result false) and closes by itself
//    at the end (result true). Queued script outcomes are not used.
// Interstitials come only at a break (a level's result), never in the
// session's quiet start (its first quiet_start_seconds()), and at most one
// per interstitial_min_seconds(); every request is logged, and a refused one
// says why and shows nothing. Rewarded videos are never capped.
// Countdowns and limits run on unscaled time: the world's real time by
// default, so a paused game (time scale 0) still counts down. The app holds
// the world's game time while an advert is up; the overlay keeps pointer
// input from the game.
// Results and the advert button's machine always reach their callbacks from
// new_frame() (the frame's input stage), never inside show_rewarded(), a
// draw or an input event.

#include <deque>
#include <functional>
#include <optional>
#include <string>

namespace sw {

enum class AdKind { none, interstitial, rewarded };

// Where the game is when it asks for an interstitial: only a level's result
// (its complete or failed screen, and going on from it) is a break.
enum class AdMoment { transition, level_result };

// The advert up now, as the overlay draws it.
struct AdView {
    AdKind kind = AdKind::none;
    double elapsed = 0;   // seconds since it came up
    double duration = 0;  // interstitial: until it can be closed; video: its length
    bool can_close = false;

    // 0..1 of the way through the countdown.
    float progress() const;
    // Whole seconds left of the countdown, rounded up (0 once it is over).
    int seconds_left() const;
};

class AdService {
  public:
    static constexpr double kInterstitialLock = 3.0;
    static constexpr double kRewardedLength = 5.0;
    static constexpr double kDefaultInterstitialMinSeconds = 180.0;
    static constexpr double kDefaultQuietStartSeconds = 180.0;
    // How long the notice of a video closed before its end stays up.
    static constexpr double kNoticeSeconds = 2.0;
    static constexpr const char* kClosedEarlyNotice = "Video closed early: no reward";

    void initialize();
    // Shows one at a level's result, outside the quiet start and the cap;
    // else logs why not.
    void show_interstitial(AdMoment moment = AdMoment::transition);
    void set_interstitial_min_seconds(double seconds) { min_interstitial_gap_ = seconds; }
    double interstitial_min_seconds() const { return min_interstitial_gap_; }
    // No interstitial in the session's first `seconds` of the clock.
    void set_quiet_start_seconds(double seconds) { quiet_start_ = seconds; }
    double quiet_start_seconds() const { return quiet_start_; }
    // The result (watched to the end or not) reaches the callback on the main
    // loop after the advert closes, never inside this call.
    void show_rewarded(std::function<void(bool)> on_closed);
    void show_banner_top();
    void hide_banner();

    // Outcomes of the next rewarded videos (scripted mode; default: watched).
    void queue_rewarded_outcome(bool watched) { outcomes_.push_back(watched); }
    // Scripted mode: while held, videos asked for stay up (advert_up() is
    // true) and close only once the hold ends, so scripts can play on
    // behind one as a player would sit through it.
    void hold_scripted_videos(bool on) { hold_scripted_ = on; }
    // Called once a frame in the input stage: closes adverts that are done
    // and hands out their results.
    void new_frame();

    // Visible mode on or off. Turning it off hands adverts still up to the
    // scripted path (videos then close at the next new_frame()).
    void set_visible(bool on);
    bool visible() const { return visible_; }
    // Seconds of unscaled time; null goes back to the world's real time. The
    // session starts at the new clock's reading (0 for the world's).
    void set_clock(std::function<double()> clock);

    // Visible mode: the advert up now (kind none when there is none).
    AdView view() const;
    bool advert_up() const { return !shown_.empty() || (hold_scripted_ && !pending_.empty()); }
    // The close button. The advert goes at once; its result is handed out
    // at the next new_frame(). False when nothing is up or it cannot be
    // closed yet.
    bool close_advert();
    // The interstitial's button on the machine it shows (a store index):
    // closes it when it can be closed, then hands the machine to the hook at
    // the next new_frame(). False when it did nothing.
    bool press_advert_button(int machine);
    // The game's answer to that button (the app opens the store on it).
    void set_on_advert_button(std::function<void(int)> hook) { on_button_ = std::move(hook); }
    // The notice over everything now (empty when none): a video closed early.
    std::string notice() const;

    bool initialized() const { return initialized_; }
    bool banner_visible() const { return banner_; }
    // Every request the game made, and those the cap let through.
    int interstitials_requested() const { return interstitial_requests_; }
    int interstitials_shown() const { return interstitials_; }
    int rewarded_shown() const { return rewarded_; }

    // Back to a fresh service (tests).
    void reset();

  private:
    struct Advert {
        AdKind kind = AdKind::none;
        std::function<void(bool)> on_closed;
        double start = 0;
    };
    struct Result {
        std::function<void(bool)> on_closed;
        bool watched = false;
    };
    double now() const;
    std::string refusal(AdMoment moment, double t) const;
    void close_front(bool watched);
    static void deliver(Result& result);

    std::deque<bool> outcomes_;
    std::deque<std::function<void(bool)>> pending_;  // scripted videos
    bool hold_scripted_ = false;
    std::deque<Advert> shown_;    // visible: front is up, the rest wait
    std::deque<Result> results_;  // visible: closed, not yet handed out
    std::function<double()> clock_;
    std::function<void(int)> on_button_;
    std::optional<int> button_pressed_;  // visible: handed to the hook at the next frame
    double session_start_ = 0;
    std::optional<double> closed_early_at_;
    bool visible_ = false;
    bool initialized_ = false;
    bool banner_ = false;
    double min_interstitial_gap_ = kDefaultInterstitialMinSeconds;
    double quiet_start_ = kDefaultQuietStartSeconds;
    std::optional<double> last_interstitial_;  // when the last one shown was asked for
    int interstitial_requests_ = 0;
    int interstitials_ = 0;
    int rewarded_ = 0;
};

AdService& ads();

}  // namespace sw
