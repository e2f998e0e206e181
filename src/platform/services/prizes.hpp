#pragma once
// What the daily-reward and timed-reward services share: a prize (unit text
// and amount), the handlers of their claim notification, and the countdown
// text their screens show.

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sw {

struct Prize {
    std::string unit;
    int amount = 0;
};

// The prize at `index` of two lists kept side by side in scene data. An
// index outside either list stops the step (StepError).
Prize prize_at(const std::vector<std::string>& units, const std::vector<int>& amounts, int index);

// Handlers of a claim notification, each under the id add() gave it.
class ClaimHandlers {
  public:
    using Handler = std::function<void(int)>;

    int add(Handler handler);
    // An id that is not (or no longer) added is ignored.
    void remove(int id);
    std::size_t size() const { return handlers_.size(); }
    // Calls every handler added before this call and not removed meanwhile
    // (a handler may add or remove others). One that throws is logged,
    // prefixed with `who`; the rest still run. False when any one threw.
    bool notify(int value, std::string_view who) const;

  private:
    std::vector<std::pair<int, Handler>> handlers_;
    int next_id_ = 1;
};

// "MM:SS" under an hour, else "H:MM:SS" (hours past 24 too); 0 below zero.
std::string countdown_text(long long seconds);

}  // namespace sw
