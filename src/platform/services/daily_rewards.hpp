#pragma once
// The daily-reward service: a calendar of prizes (scene data: seven days),
// one claim per local calendar day. Days follow each other while the player
// claims on consecutive days; a day missed starts the calendar over at day
// 1, and after the last day it starts over too. A fresh install may claim
// day 1 at once. The claim notification carries the day (1 = the first).
//
// Its screen: `days` are the calendar's cards, in order. A card may have a
// Button (interactable only on the day that can be claimed now) and
// children "Amount" and "Unit" (Text, set from the prize list), "Claimed"
// (shown on the days claimed in this round) and "Today" (shown on the day
// that can be claimed now). Missing parts are skipped.
//
// A clock set back never pays twice: a stored claim on a day later than
// today counts as a claim today, until the clock passes that day.

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/behaviour.hpp"
#include "platform/data/registry.hpp"
#include "platform/services/prizes.hpp"
#include "platform/ui/widgets.hpp"

namespace sw {

class DailyRewards : public Behaviour {
    SW_COMPONENT(DailyRewards)
  public:
    // Settings store: local date-time text of the last claim, and the
    // number of consecutive days claimed up to it.
    static constexpr std::string_view kLastClaimKey = "DailyRewardsLastClaim";
    static constexpr std::string_view kStreakKey = "DailyRewardsStreak";

    // The service of the loaded scene; a service that still lives stays.
    static inline Ref<DailyRewards> Instance;

    std::vector<std::string> prizeUnits;  // day 1 first
    std::vector<int> prizeAmounts;
    std::vector<Ref<SceneObject>> days;
    Ref<Text> streakText;         // "STREAK: 2 DAYS"
    Ref<Text> nextText;           // "DAY 3 IS READY!" or "DAY 3 IN 05:12:33"
    Ref<SceneObject> readyBadge;  // shown while a prize waits (the menu button's dot)
    // Shown, with its text, while a missed day has set the calendar back
    // to day 1 and that day is not claimed yet.
    Ref<Text> resetText;

    struct Status {
        bool claimable = false;
        int streak = 0;            // consecutive days claimed, 0 when broken
        int next_day = 1;          // the day the next claim pays
        int claimed_in_round = 0;  // days of the calendar shown claimed
        std::time_t ready_at = 0;  // when next_day can be claimed (now if claimable)
        bool streak_lost = false;  // a day was missed after a streak: back to day 1
    };
    // At now_local().
    Status status() const;

    // Pays `day` when it is the day that can be claimed now; anything else
    // is refused and logged. The claim time, the streak and what the handlers
    // store are saved in one batch: a handler that throws undoes the whole
    // claim and stops the step.
    void ClaimPrize(int day);
    // The prize of `day` (1 = the first); a day outside the calendar stops the step.
    Prize prize(int day) const;
    int add_claim_handler(ClaimHandlers::Handler handler) {
        return handlers_.add(std::move(handler));
    }
    void remove_claim_handler(int id) { handlers_.remove(id); }
    std::size_t claim_handler_count() const { return handlers_.size(); }

    void awake() override;
    void start() override;
    // The countdown and the cards follow the clock.
    void update() override;

    static void describe(TypeBuilder<DailyRewards>& t);

  private:
    // A stored claim time that does not parse counts as a claim now.
    void repair_stored_claim();
    void show(const Status& s);

    ClaimHandlers handlers_;
};

}  // namespace sw
