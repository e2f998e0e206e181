/*
 * Turns the stored time of the last claim and the stored streak into what the calendar shows and
 * what may be claimed. Nothing about the current state is kept in memory: status() works it out
 * from the settings store and the clock on each call, and show() puts the result on the cards and
 * texts. ClaimPrize() asks the same status(), writes the new time and streak in a batch together
 * with what the handlers store, then shows the status again. Unreadable claim times have to be
 * repaired before status() is trusted, so start() and ClaimPrize() both do that first.
 */
#include "platform/services/daily_rewards.hpp"

#include <algorithm>
#include <chrono>
#include <climits>

#include "platform/core/log.hpp"
#include "platform/core/ref.hpp"
#include "platform/services/app_services.hpp"
#include "platform/services/clock.hpp"
#include "platform/store/settings_store.hpp"

namespace sw {

namespace {

using std::chrono::sys_days;

// Days since 1970-01-01 of t's local calendar date.
long local_day(std::time_t t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    const std::chrono::year_month_day date{std::chrono::year{tm.tm_year + 1900},
                                           std::chrono::month(static_cast<unsigned>(tm.tm_mon + 1)),
                                           std::chrono::day(static_cast<unsigned>(tm.tm_mday))};
    // The local date is counted as a plain calendar date, without a time zone, so neighbouring
    // dates differ by exactly 1 even when a clock change makes the day 23 or 25 hours long.
    return sys_days(date).time_since_epoch().count();
}

// Local midnight at the start of `day`.
std::time_t local_midnight(long day) {
    const std::chrono::year_month_day date{sys_days(std::chrono::days(day))};
    std::tm tm{};
    tm.tm_year = static_cast<int>(date.year()) - 1900;
    tm.tm_mon = static_cast<int>(static_cast<unsigned>(date.month())) - 1;
    tm.tm_mday = static_cast<int>(static_cast<unsigned>(date.day()));
    // Lets mktime work out whether summer time applies on that date; a fixed 0 or 1 could put
    // midnight an hour off.
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

constexpr std::string_view kStreakLostText = "You missed a day: the calendar starts again at day 1";

std::time_t now_time() {
    return std::chrono::system_clock::to_time_t(now_local());
}

void show_child(SceneObject& card, std::string_view name, bool on) {
    if (SceneObject* c = card.find_child(name)) c->set_active(on);
}

void set_child_text(SceneObject& card, std::string_view name, std::string text) {
    if (SceneObject* c = card.find_child(name))
        if (auto* t = c->get_component<Text>()) t->set_text(std::move(text));
}

}  // namespace

// Example with seven prizes and a stored streak of 7: if the last claim was today, all 7 cards
// show as claimed and next_day is 7 % 7 + 1 = 1. Tomorrow the streak is still 7, but the prize is
// claimable, so claimed_in_round becomes 0 and the calendar starts a fresh round.
DailyRewards::Status DailyRewards::status() const {
    const std::time_t now = now_time();
    const long today = local_day(now);
    // At least 1, so the remainders below never divide by zero when the prize list is empty.
    const int cycle = std::max<int>(1, static_cast<int>(prizeAmounts.size()));
    Status s;
    s.streak = std::max(0, settings().get_int(kStreakKey, 0));
    s.claimable = true;
    s.ready_at = now;
    const auto last = parse_datetime_text(settings().get_text(kLastClaimKey));
    if (!last) {
        s.streak = 0;  // never claimed (an unreadable time is repaired on start)
    } else if (const long last_day = local_day(*last); last_day >= today) {
        s.claimable = false;  // claimed today, or on a day the clock has not reached again
        // Counted from the stored day, not from today: with the clock set back three days, the
        // wait runs until the day after the stored claim.
        s.ready_at = local_midnight(last_day + 1);
    } else if (last_day < today - 1) {
        // Must be read before the streak is zeroed on the next line.
        s.streak_lost = s.streak > 0;  // a day missed
        s.streak = 0;
    }
    s.next_day = s.streak % cycle + 1;
    if (s.claimable)
        s.claimed_in_round = s.next_day - 1;
    else
        s.claimed_in_round = s.streak == 0 ? 0 : (s.streak - 1) % cycle + 1;
    return s;
}

void DailyRewards::ClaimPrize(int day) {
    // Without this an unreadable time would look like no claim at all, and the prize could be
    // taken at once.
    repair_stored_claim();
    const Status s = status();
    const std::string which = "daily rewards: day " + std::to_string(day);
    if (!s.claimable) {
        log::info(which + " refused: already claimed today");
        return;
    }
    if (day != s.next_day) {
        log::info(which + " refused: today's prize is day " + std::to_string(s.next_day));
        return;
    }
    // The cycle length comes from prizeAmounts alone, so a shorter prizeUnits, or an empty
    // calendar, is caught here.
    prize(day);  // a calendar without that day stops here, before anything is stored
    {
        // The claim and what its handlers pay reach the file together or not at all.
        SettingsStore::Batch claim(settings());
        settings().set_text(kLastClaimKey, local_datetime_text(now_time()));
        // s was taken before the new time was stored, so after a missed day its streak is 0 and 1
        // is written. A stored INT_MAX stays INT_MAX instead of overflowing.
        settings().set_int(kStreakKey,
                           std::min(s.streak, INT_MAX - 1) + 1);  // a tampered count stays valid
        log::info(which + " claimed");
        // notify() has already logged the failure and run the other handlers. The throw has to
        // happen while the batch is still open, as that is what undoes the claim.
        if (!handlers_.notify(day, "daily rewards"))
            throw StepError(which + " not claimed: a claim handler failed");
    }
    // Status is read anew once the batch has ended, so the cards follow what the store now holds,
    // whether the claim was kept or undone.
    show(status());
    if (settings().last_batch_undone()) {
        log::warning(which + " could not be saved; not claimed");
        return;
    }
    settings().flush();
}

Prize DailyRewards::prize(int day) const {
    return prize_at(prizeUnits, prizeAmounts, day - 1);
}

void DailyRewards::awake() {
    claim_register(Instance, this);
}

void DailyRewards::start() {
    repair_stored_claim();
    for (std::size_t i = 0; i < days.size(); ++i) {
        SceneObject* card = days[i].get();
        // A card without both an amount and a unit keeps the texts it has in the scene.
        if (!card || i >= prizeAmounts.size() || i >= prizeUnits.size()) continue;
        set_child_text(*card, "Amount", std::to_string(prizeAmounts[i]));
        set_child_text(*card, "Unit", prizeUnits[i]);
    }
    show(status());
}

void DailyRewards::update() {
    // Worked out afresh on each update, so passing midnight unlocks the next card without any
    // event.
    show(status());
}

void DailyRewards::repair_stored_claim() {
    const std::string text = settings().get_text(kLastClaimKey);
    // A missing key means a fresh install and must stay claimable; only a time that is present but
    // unreadable is replaced.
    if (!settings().has(kLastClaimKey) || parse_datetime_text(text)) return;
    log::warning("daily rewards: stored claim time '" + text + "' does not parse; counted as " +
                 "claimed now");
    // The streak is left alone, so a claim tomorrow continues it.
    settings().set_text(kLastClaimKey, local_datetime_text(now_time()));
}

void DailyRewards::show(const Status& s) {
    for (std::size_t i = 0; i < days.size(); ++i) {
        SceneObject* card = days[i].get();
        if (!card) continue;
        const int day = static_cast<int>(i) + 1;
        const bool today = s.claimable && day == s.next_day;
        if (auto* b = card->get_component<Button>()) b->set_interactable(today);
        show_child(*card, "Claimed", day <= s.claimed_in_round);
        show_child(*card, "Today", today);
    }
    if (Text* t = streakText.get())
        t->set_text("STREAK: " + std::to_string(s.streak) + (s.streak == 1 ? " DAY" : " DAYS"));
    if (Text* t = nextText.get()) {
        const std::string day = "DAY " + std::to_string(s.next_day);
        // The clock is read again here and may have passed ready_at since status() ran;
        // countdown_text shows a negative rest as 00:00.
        t->set_text(s.claimable ? day + " IS READY!"
                                : day + " IN " + countdown_text(s.ready_at - now_time()));
    }
    if (SceneObject* badge = readyBadge.get()) badge->set_active(s.claimable);
    if (Text* t = resetText.get()) {
        // The text is set only when it differs, since this runs on every update.
        if (s.streak_lost && t->text() != kStreakLostText)
            t->set_text(std::string(kStreakLostText));
        t->object().set_active(s.streak_lost);
    }
}

void DailyRewards::describe(TypeBuilder<DailyRewards>& t) {
    t.field("prizeUnits", &DailyRewards::prizeUnits)
        .field("prizeAmounts", &DailyRewards::prizeAmounts)
        .field("days", &DailyRewards::days)
        .field("streakText", &DailyRewards::streakText)
        .field("nextText", &DailyRewards::nextText)
        .field("readyBadge", &DailyRewards::readyBadge)
        .field("resetText", &DailyRewards::resetText)
        .op("ClaimPrize", &DailyRewards::ClaimPrize);
}

}  // namespace sw
