#pragma once
// The timed-reward service: a list of prizes, each claimable again once its
// cooldown (minutes, scene data) has passed since its last claim; the first
// claim of each on a fresh install at once. The claim notification carries
// the prize's index in the list.
//
// Its screen: `rows` are the list's rows, in order. A row may have children
// "Amount", "Unit" and "Cooldown" (Text, set from the prize list: "EVERY 5
// MIN", "EVERY 2 HOURS"), "Countdown" (Text:
// "READY!" or the time left, live), "Ready" (shown while it can be claimed)
// and "Claim" (its Button interactable only then). Missing parts are
// skipped.
//
// A clock set back never pays twice: a stored claim time later than now (or
// one that does not parse) counts as a claim now and is stored so, so the
// next claim waits one whole cooldown.

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/behaviour.hpp"
#include "platform/data/registry.hpp"
#include "platform/services/prizes.hpp"
#include "platform/ui/widgets.hpp"

namespace sw {

// "EVERY 5 MIN", "EVERY HOUR", "EVERY 2 HOURS": whole minutes, at least 1.
std::string cooldown_text(float minutes);

class TimedRewards : public Behaviour {
    SW_COMPONENT(TimedRewards)
  public:
    // Settings store, followed by the prize's index: local date-time text of
    // its last claim ("TimedRewardsLastClaim0", ...).
    static constexpr std::string_view kLastClaimPrefix = "TimedRewardsLastClaim";
    static std::string last_claim_key(int index);

    // The service of the loaded scene; a service that still lives stays.
    static inline Ref<TimedRewards> Instance;

    std::vector<std::string> prizeUnits;
    std::vector<int> prizeAmounts;
    std::vector<float> cooldownMinutes;
    std::vector<Ref<SceneObject>> rows;
    Ref<SceneObject> readyBadge;  // shown while any prize waits

    // Whole seconds until prize `index` can be claimed, 0 when it can now.
    // An index outside the lists stops the step.
    long long seconds_left(int index) const;

    // Pays prize `index` when its cooldown has passed; else refused and logged.
    // The claim time and what the handlers store are saved in one batch: a
    // handler that throws undoes the whole claim and stops the step.
    void ClaimPrize(int index);
    Prize prize(int index) const { return prize_at(prizeUnits, prizeAmounts, index); }
    int add_claim_handler(ClaimHandlers::Handler handler) {
        return handlers_.add(std::move(handler));
    }
    void remove_claim_handler(int id) { handlers_.remove(id); }
    std::size_t claim_handler_count() const { return handlers_.size(); }

    void awake() override;
    void start() override;
    // The countdowns follow the clock.
    void update() override;

    static void describe(TypeBuilder<TimedRewards>& t);

  private:
    // Stored claim times later than now, or unreadable, become now.
    void repair_stored_claims();
    void show();

    ClaimHandlers handlers_;
};

}  // namespace sw
