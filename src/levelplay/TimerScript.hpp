#pragma once
// A level's countdown: counts the remaining time down in game time, one
// frame's time per cycle, and writes it as "Time Left: MM:SS", red in the
// last ten seconds. The level model configures it at level start.

#include <string>

#include "platform/core/behaviour.hpp"
#include "platform/data/registry.hpp"
#include "platform/ui/ui.hpp"

namespace sw::game {

class TimerScript : public sw::Behaviour {
    SW_COMPONENT(TimerScript)
  public:
    sw::Ref<sw::Text> timerText;
    float time = 1200.0f;  // seconds left
    bool stopTimer = false;
    bool stopSpinner = false;

    // The first cycle starts here, so a timer is started once per life of
    // the component however often its object is shown.
    void start() override;

    // One countdown cycle; each starts the next on the timer's own object.
    // A cycle takes nothing off while the gameplay controller holds the
    // countdown (see GameplayScript_Handler::countdown_hold).
    sw::Routine StartCoundownTimer();
    static bool held();

    // The time-out watch: at 0.5 s left (in play) the countdown stops and
    // the offer of extra time shows, once an attempt; its spinner fills in
    // game seconds and past 0.99 the level fails and this object goes
    // inactive. A second time-out fails at once.
    void late_update() override;
    static constexpr float kTimeOutAt = 0.5f;
    // About 4 s of grace: the offer's fill per second.
    static constexpr float kSpinnerPerSecond = 0.24f;
    static constexpr float kSpinnerFull = 0.99f;
    // What the failed screen says when the time-out ends the level.
    static constexpr const char* kOutOfTime = "Out of time!";

    // "Time Left: " minutes ":" seconds: minutes rounded down, seconds the
    // remainder rounded to the nearest (halves away from zero, so 59.6 s
    // shows as 00:60), both at least two digits.
    static std::string time_left_text(float seconds);
    // The colour the text turns in the last ten seconds.
    static constexpr sw::Color kWarningColor{1.0f, 0.0f, 0.0f, 1.0f};

    static void describe(sw::TypeBuilder<TimerScript>& t);
};

}  // namespace sw::game
