#include "levelplay/TimerScript.hpp"

#include <cmath>
#include <string>

#include "levelplay/GameplayScript_Handler.hpp"
#include "platform/core/world.hpp"
#include "platform/services/ads.hpp"

namespace sw::game {

namespace {

// At least two digits, like the pattern "00": 5 -> "05", 125 -> "125", -1 -> "-01".
std::string two_digits(long long v) {
    std::string digits = std::to_string(v < 0 ? -v : v);
    if (digits.size() < 2) digits.insert(0, 2 - digits.size(), '0');
    return v < 0 ? "-" + digits : digits;
}

}  // namespace

std::string TimerScript::time_left_text(float seconds) {
    auto minutes = static_cast<long long>(std::floor(seconds / 60.0f));
    // std::round takes halves away from zero.
    auto rest = static_cast<long long>(std::round(std::fmod(seconds, 60.0f)));
    return "Time Left: " + two_digits(minutes) + ":" + two_digits(rest);
}

void TimerScript::start() {
    start_routine(StartCoundownTimer(), "StartCoundownTimer");
}

bool TimerScript::held() {
    const GameplayScript_Handler* gameplay = GameplayScript_Handler::gsh.get();
    return gameplay && gameplay->countdown_hold();
}

sw::Routine TimerScript::StartCoundownTimer() {
    if (stopTimer) co_return;
    // One frame's time per cycle, whatever the wait below spans; only play
    // counts.
    if (!held()) time -= sw::time().delta_time();
    co_await sw::wait_seconds(0.01);
    timerText->set_text(time_left_text(time));
    if (time < 10.0f) timerText->color = kWarningColor;  // nothing turns it back
    start_routine(StartCoundownTimer(), "StartCoundownTimer");
}

void TimerScript::late_update() {
    if (!stopTimer && time > kTimeOutAt) return;
    GameplayScript_Handler& gameplay = *GameplayScript_Handler::gsh;
    // A level already complete or failed has no time-out.
    if (gameplay.outcome() != GameplayScript_Handler::Outcome::open) return;
    if (time <= kTimeOutAt && !stopTimer) {
        // No time-out before play (a level given next to no time) or under
        // the pause screen or an advert.
        if (gameplay.countdown_hold()) return;
        stopTimer = true;
        if (!gameplay.offer_extra_time()) {
            object().set_active(false);
            return;
        }
    }
    if (!stopTimer) return;
    sw::Image& spinner = *gameplay.spinnerImage;
    // The pause screen and an advert hold the offer's grace time too.
    if (!stopSpinner && !gameplay.paused() && !sw::ads().advert_up())
        spinner.set_fill_amount(spinner.fill_amount() +
                                kSpinnerPerSecond * static_cast<float>(sw::time().delta_time()));
    if (spinner.fill_amount() > kSpinnerFull) {
        // The offer goes before the failed screen comes.
        gameplay.rewardedAd->set_active(false);
        gameplay.LevelFailedBecause(kOutOfTime);
        object().set_active(false);
    }
}

void TimerScript::describe(sw::TypeBuilder<TimerScript>& t) {
    t.field("timerText", &TimerScript::timerText)
        .field("time", &TimerScript::time)
        .field("stopTimer", &TimerScript::stopTimer)
        .field("stopSpinner", &TimerScript::stopSpinner);
}

}  // namespace sw::game
