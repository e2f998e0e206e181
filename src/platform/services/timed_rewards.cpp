/*
 * Gives each prize its own cooldown, counted from a claim time stored under the prize's index.
 * seconds_left() derives the wait from that time and the clock, and both show() and ClaimPrize()
 * rely on it, so the screen and the claim follow one rule. A claim stores its time in the same
 * batch as whatever the handlers store. Stored times that are unreadable or in the future are
 * reset to now at start and before each claim.
 */
#include "platform/services/timed_rewards.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/core/log.hpp"
#include "platform/core/ref.hpp"
#include "platform/services/app_services.hpp"
#include "platform/services/clock.hpp"
#include "platform/store/settings_store.hpp"

namespace sw {

namespace {

std::time_t now_time() {
    return std::chrono::system_clock::to_time_t(now_local());
}

SceneObject* child(const Ref<SceneObject>& row, std::string_view name) {
    SceneObject* r = row.get();
    return r ? r->find_child(name) : nullptr;
}

void set_text(const Ref<SceneObject>& row, std::string_view name, std::string text) {
    if (SceneObject* c = child(row, name))
        if (auto* t = c->get_component<Text>()) t->set_text(std::move(text));
}

}  // namespace

std::string cooldown_text(float minutes) {
    // Rounded to whole minutes first: 120 gives "EVERY 2 HOURS", 90 gives "EVERY 90 MIN", and 0.4
    // rounds to 0 but is shown as "EVERY 1 MIN".
    const long long m = std::llround(std::max(0.0f, minutes));
    if (m >= 60 && m % 60 == 0)
        return m == 60 ? "EVERY HOUR" : "EVERY " + std::to_string(m / 60) + " HOURS";
    return "EVERY " + std::to_string(std::max(1LL, m)) + " MIN";
}

std::string TimedRewards::last_claim_key(int index) {
    // The key holds the prize's position, so reordering the lists in the scene would give a stored
    // time to a different prize.
    return std::string(kLastClaimPrefix) + std::to_string(index);
}

long long TimedRewards::seconds_left(int index) const {
    const float minutes = at(cooldownMinutes, index, "cooldownMinutes");
    const auto last = parse_datetime_text(settings().get_text(last_claim_key(index)));
    // No readable claim time means the prize is ready, which is why repair_stored_claims() has to
    // run before this is relied on.
    if (!last) return 0;
    // Worked out in double because a float cannot hold present-day seconds since 1970 exactly. For
    // a claim at 1000 with a cooldown of 0.5 minutes, ready is 1030, so at 1029 one second is
    // left.
    const double ready = static_cast<double>(*last) + static_cast<double>(minutes) * 60.0;
    // Rounded up so that a cooldown with a fraction of a second never ends early.
    const double left = std::ceil(ready - static_cast<double>(now_time()));
    return left > 0 ? static_cast<long long>(left) : 0;
}

void TimedRewards::ClaimPrize(int index) {
    repair_stored_claims();
    const std::string which = "timed rewards: prize " + std::to_string(index);
    // Called only for its check, before anything is stored.
    prize(index);  // an index outside the lists stops here
    if (const long long left = seconds_left(index); left > 0) {
        log::info(which + " refused: ready in " + countdown_text(left));
        return;
    }
    {
        // The claim and what its handlers pay reach the file together or not at all.
        SettingsStore::Batch claim(settings());
        settings().set_text(last_claim_key(index), local_datetime_text(now_time()));
        log::info(which + " claimed");
        // Thrown inside the batch's block so that the stored claim time is undone along with what
        // the handlers wrote.
        if (!handlers_.notify(index, "timed rewards"))
            throw StepError(which + " not claimed: a claim handler failed");
    }
    // Reads the store again after the batch, so an undone claim shows its prize as ready again.
    show();
    if (settings().last_batch_undone()) {
        log::warning(which + " could not be saved; not claimed");
        return;
    }
    settings().flush();
}

void TimedRewards::awake() {
    claim_register(Instance, this);
}

void TimedRewards::start() {
    repair_stored_claims();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Each label depends on its own list, so a row with an amount but no unit still gets its
        // amount.
        if (i < prizeAmounts.size()) set_text(rows[i], "Amount", std::to_string(prizeAmounts[i]));
        if (i < prizeUnits.size()) set_text(rows[i], "Unit", prizeUnits[i]);
        if (i < cooldownMinutes.size())
            set_text(rows[i], "Cooldown", cooldown_text(cooldownMinutes[i]));
    }
    show();
}

void TimedRewards::update() {
    show();
}

// A time later than now would stretch the wait: a claim stored a year ahead would block the prize
// for that year plus its cooldown. Reset to now, it waits one full cooldown at most. A missing key
// is left alone, so a prize never claimed stays ready.
void TimedRewards::repair_stored_claims() {
    // Read once, so that all repaired prizes get the same claim time.
    const std::time_t now = now_time();
    for (std::size_t i = 0; i < cooldownMinutes.size(); ++i) {
        const std::string key = last_claim_key(static_cast<int>(i));
        if (!settings().has(key)) continue;
        const std::string text = settings().get_text(key);
        const auto last = parse_datetime_text(text);
        if (last && *last <= now) continue;
        log::warning("timed rewards: prize " + std::to_string(i) + " last claimed '" + text + "'" +
                     (last ? ", later than now" : ", which does not parse") +
                     "; counted as claimed now");
        settings().set_text(key, local_datetime_text(now));
    }
}

void TimedRewards::show() {
    bool any_ready = false;
    for (std::size_t i = 0; i < cooldownMinutes.size(); ++i) {
        const long long left = seconds_left(static_cast<int>(i));
        // Counted before the row check, so a ready prize without a row still lights the badge.
        any_ready |= left == 0;
        if (i >= rows.size()) continue;
        set_text(rows[i], "Countdown", left == 0 ? "READY!" : countdown_text(left));
        if (SceneObject* c = child(rows[i], "Ready")) c->set_active(left == 0);
        if (SceneObject* c = child(rows[i], "Claim"))
            if (auto* b = c->get_component<Button>()) b->set_interactable(left == 0);
    }
    if (SceneObject* badge = readyBadge.get()) badge->set_active(any_ready);
}

void TimedRewards::describe(TypeBuilder<TimedRewards>& t) {
    t.field("prizeUnits", &TimedRewards::prizeUnits)
        .field("prizeAmounts", &TimedRewards::prizeAmounts)
        .field("cooldownMinutes", &TimedRewards::cooldownMinutes)
        .field("rows", &TimedRewards::rows)
        .field("readyBadge", &TimedRewards::readyBadge)
        .op("ClaimPrize", &TimedRewards::ClaimPrize);
}

}  // namespace sw
