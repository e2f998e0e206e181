// The daily calendar: one claim per local calendar day, consecutive days
// move along the calendar, and no clock change pays a day twice.
#include "platform/services/daily_rewards.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <stdexcept>
#include <string>
#include <vector>

#include "local_time.hpp"
#include "platform/core/log.hpp"
#include "platform/core/world.hpp"
#include "platform/services/app_services.hpp"
#include "platform/services/clock.hpp"
#include "platform/store/settings_store.hpp"
#include "register_types_once.hpp"

namespace {

using sw::DailyRewards;

using test_support::local_time;

// Drives the rewards service with a set clock and an in-memory settings store, then checks what it
// paid, stored and showed. Each test starts with a seven-day calendar and a handler that notes
// paid days in paid. claims() sets the clock, calls ClaimPrize and reads the outcome from whether
// paid grew. The last claim time and the streak live in the settings, so installing a new store
// turns the same service back into a fresh install. Texts, cards and the notice are checked after
// a run_frame, while status() can be asked directly.
class DailyRewardsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test_support::register_types_once();
        sw::install_settings(sw::SettingsStore::open_in_memory());
        sw::log::set_quiet(true);
        // Tests that call status() or ClaimPrize without going through claims() first rely on this
        // time.
        sw::set_clock_for_tests(local_time("2026-03-10 10:00:00"));
        auto& o = w.create_object("Rewards");
        service = sw::add_registered<DailyRewards>(o);
        // The two lists are parallel, with day 1 at index 0 and day 7, the 1000 GEMS, at index 6.
        service->prizeUnits = {"COINS", "COINS", "COINS", "COINS", "COINS", "COINS", "GEMS"};
        service->prizeAmounts = {100, 150, 200, 250, 300, 400, 1000};
        service->add_claim_handler([this](int day) { paid.push_back(day); });
    }
    // The test clock is set by a free function and not held by the fixture, so it has to be
    // released here or it would outlive the test.
    void TearDown() override { sw::set_clock_for_tests(std::nullopt); }

    // Each (time, day) in turn; for each, the day paid or 0 when refused.
    std::vector<int> claims(const std::vector<std::pair<const char*, int>>& steps) {
        std::vector<int> out;
        for (auto& [time, day] : steps) {
            // paid is not cleared between calls or between the cases of a table, so a step counts
            // as paid when the list has grown, whatever it held before.
            const std::size_t before = paid.size();
            sw::set_clock_for_tests(local_time(time));
            service->ClaimPrize(day);
            // Days count from 1, which leaves 0 free to mean refused. The clock stays at the last
            // step's time afterwards, and later frames in a test build on that.
            out.push_back(paid.size() > before ? paid.back() : 0);
        }
        return out;
    }
    // A card as the screen has it: a button and the four parts.
    sw::SceneObject& card(int day) {
        auto& c = w.create_object("Day" + std::to_string(day));
        sw::add_registered<sw::Button>(c);
        for (const char* part : {"Amount", "Unit"})
            sw::add_registered<sw::Text>(c.create_child(part));
        c.create_child("Claimed");
        c.create_child("Today");
        // Cards are matched to days by their place in this list, so card() has to be called in day
        // order, starting with day 1.
        service->days.emplace_back(&c);
        return c;
    }
    static bool shown(const sw::SceneObject& card, const char* part) {
        // Reads the part's own flag, not its parents'. The lookup is not checked for null, so part
        // must be one of the names card() creates.
        return card.find_child(part)->active_self();
    }

    sw::World w;
    // The component belongs to an object in w, so the pointer is good for as long as that object
    // lives.
    DailyRewards* service = nullptr;
    std::vector<int> paid;
};

TEST_F(DailyRewardsTest, OneClaimPerCalendarDayAlongTheCalendar) {
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, int>> steps;
        // One entry for each step: the day paid, or 0 for a refusal. With a claim on the 11th and
        // none on the 12th, day 3 on the 13th gives 0 and day 1 a second later gives 1.
        std::vector<int> paid;
    };
    const Case cases[] = {
        {"a fresh install claims day 1 at once", {{"2026-03-10 10:00:00", 1}}, {1}},
        {"a fresh install has no day 2 yet", {{"2026-03-10 10:00:00", 2}}, {0}},
        {"the same day again is refused",
         {{"2026-03-10 10:00:00", 1}, {"2026-03-10 23:59:59", 2}, {"2026-03-10 23:59:59", 1}},
         {1, 0, 0}},
        {"the next calendar day pays the next day, however soon",
         {{"2026-03-10 23:59:59", 1}, {"2026-03-11 00:00:00", 2}},
         {1, 2}},
        {"a missed day starts the calendar over",
         {{"2026-03-10 10:00:00", 1},
          {"2026-03-11 10:00:00", 2},
          {"2026-03-13 10:00:00", 3},
          {"2026-03-13 10:00:01", 1}},
         {1, 2, 0, 1}},
        {"after day 7 the calendar starts over",
         {{"2026-03-10 10:00:00", 1},
          {"2026-03-11 10:00:00", 2},
          {"2026-03-12 10:00:00", 3},
          {"2026-03-13 10:00:00", 4},
          {"2026-03-14 10:00:00", 5},
          {"2026-03-15 10:00:00", 6},
          {"2026-03-16 10:00:00", 7},
          {"2026-03-17 10:00:00", 1}},
         {1, 2, 3, 4, 5, 6, 7, 1}},
        {"a month's end is one day",
         {{"2026-02-28 22:00:00", 1}, {"2026-03-01 01:00:00", 2}},
         {1, 2}},
        {"a clock set back pays nothing until it passes the claimed day",
         {{"2026-03-10 10:00:00", 1},
          {"2026-03-08 10:00:00", 2},
          {"2026-03-08 10:00:00", 1},
          {"2026-03-09 10:00:00", 2},
          {"2026-03-10 23:00:00", 2},
          {"2026-03-11 00:00:00", 2}},
         {1, 0, 0, 0, 0, 2}},
    };
    for (const Case& c : cases) {
        // A new store forgets the previous case's claim and streak. The service itself is kept, so
        // it has to take both from the settings that are installed at the time.
        sw::install_settings(sw::SettingsStore::open_in_memory());
        EXPECT_EQ(claims(c.steps), c.paid) << c.what;
    }
}

// Refusals are tried in both directions, later on the claimed day and on the day before it.
// Neither may touch the stored time, or a refused tap could shift the day the next claim is
// measured from.
TEST_F(DailyRewardsTest, ARefusedClaimStoresNothing) {
    claims({{"2026-03-10 10:00:00", 1}});
    const std::string stored = sw::settings().get_text(DailyRewards::kLastClaimKey);
    EXPECT_EQ(stored, "2026-03-10 10:00:00");
    EXPECT_EQ(sw::settings().get_int(DailyRewards::kStreakKey), 1);
    claims({{"2026-03-10 18:00:00", 2}, {"2026-03-09 18:00:00", 1}});
    EXPECT_EQ(sw::settings().get_text(DailyRewards::kLastClaimKey), stored);
    EXPECT_EQ(sw::settings().get_int(DailyRewards::kStreakKey), 1);
}

TEST_F(DailyRewardsTest, ABadStoredStreakStillMovesAlongTheCalendar) {
    struct Case {
        // The streak counts on past the calendar's end, and the day to pay is its remainder by 7,
        // plus 1: 6 pays day 7, and 7 pays day 1 and becomes 8. A negative streak counts as none.
        // INT_MAX leaves remainder 1, so it pays day 2, and the streak stays at INT_MAX because
        // one more would overflow.
        int stored;
        int pays_day;
        int streak_after;
    };
    const Case cases[] = {{-4, 1, 1}, {6, 7, 7}, {7, 1, 8}, {INT_MAX, 2, INT_MAX}};
    for (const Case& c : cases) {
        sw::install_settings(sw::SettingsStore::open_in_memory());
        // The day before the test clock, so the stored streak is still alive and its value decides
        // which day comes next.
        sw::settings().set_text(DailyRewards::kLastClaimKey, "2026-03-09 10:00:00");
        sw::settings().set_int(DailyRewards::kStreakKey, c.stored);
        EXPECT_EQ(service->status().next_day, c.pays_day) << c.stored;
        EXPECT_EQ(claims({{"2026-03-10 10:00:00", c.pays_day}}), std::vector<int>{c.pays_day});
        EXPECT_EQ(sw::settings().get_int(DailyRewards::kStreakKey), c.streak_after) << c.stored;
    }
}

TEST_F(DailyRewardsTest, AStoredTimeThatDoesNotParseCountsAsAClaimNow) {
    // The first attempt is refused and the unreadable text is replaced by the current time. This
    // costs the player one day but lets the calendar recover: the next morning day 1 pays, as no
    // streak was stored.
    sw::settings().set_text(DailyRewards::kLastClaimKey, "yesterday-ish");
    EXPECT_EQ(claims({{"2026-03-10 10:00:00", 1}}), std::vector<int>{0});
    EXPECT_EQ(sw::settings().get_text(DailyRewards::kLastClaimKey), "2026-03-10 10:00:00");
    EXPECT_EQ(claims({{"2026-03-11 10:00:00", 1}}), std::vector<int>{1});
}

TEST_F(DailyRewardsTest, TheScreenShowsClaimedDaysTodayAndTheCountdown) {
    std::vector<sw::SceneObject*> cards;
    for (int d = 1; d <= 7; ++d) cards.push_back(&card(d));
    auto& labels = w.create_object("Labels");
    service->streakText = sw::add_registered<sw::Text>(labels.create_child("Streak"));
    service->nextText = sw::add_registered<sw::Text>(labels.create_child("Next"));
    service->readyBadge = &labels.create_child("Badge");
    w.run_frame(1.0 / 60);

    // Index 6 is day 7, so this also shows that the cards and the prize lists are lined up the
    // same way.
    EXPECT_EQ(cards[6]->find_child("Amount")->get_component<sw::Text>()->text(), "1000");
    EXPECT_EQ(cards[6]->find_child("Unit")->get_component<sw::Text>()->text(), "GEMS");
    EXPECT_TRUE(shown(*cards[0], "Today"));
    EXPECT_TRUE(cards[0]->get_component<sw::Button>()->interactable);
    EXPECT_FALSE(cards[1]->get_component<sw::Button>()->interactable);
    EXPECT_EQ(service->nextText->text(), "DAY 1 IS READY!");
    EXPECT_TRUE(service->readyBadge->active_self());

    claims({{"2026-03-10 10:00:00", 1}, {"2026-03-11 09:30:00", 2}});
    w.run_frame(1.0 / 60);
    // Days 1 and 2 are claimed. Day 3 is next but opens at midnight, so no card is marked as
    // today's and no button can be pressed.
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(shown(*cards[static_cast<std::size_t>(i)], "Claimed"), i < 2) << i;
        EXPECT_FALSE(shown(*cards[static_cast<std::size_t>(i)], "Today")) << i;
        EXPECT_FALSE(cards[static_cast<std::size_t>(i)]->get_component<sw::Button>()->interactable);
    }
    EXPECT_EQ(service->streakText->text(), "STREAK: 2 DAYS");
    // From 09:30 to midnight is 14 hours and 30 minutes: the countdown runs to the next calendar
    // day, not to 24 hours after the claim.
    EXPECT_EQ(service->nextText->text(), "DAY 3 IN 14:30:00");
    EXPECT_FALSE(service->readyBadge->active_self());

    // The countdown is live.
    sw::set_clock_for_tests(local_time("2026-03-11 23:59:30"));
    w.run_frame(1.0 / 60);
    // Thirty seconds before midnight the text has minutes and seconds and no hours part.
    EXPECT_EQ(service->nextText->text(), "DAY 3 IN 00:30");
    // Two days later the streak is gone: day 1 again, nothing shown claimed.
    sw::set_clock_for_tests(local_time("2026-03-13 08:00:00"));
    w.run_frame(1.0 / 60);
    EXPECT_EQ(service->streakText->text(), "STREAK: 0 DAYS");
    EXPECT_TRUE(shown(*cards[0], "Today"));
    EXPECT_FALSE(shown(*cards[0], "Claimed"));
}

// A missed day sets the calendar back to day 1, and the screen says so
// until that day is claimed; a first claim or a calendar run to its end is
// no loss and says nothing.
TEST_F(DailyRewardsTest, TheScreenSaysWhenAMissedDayResetTheCalendar) {
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, int>> before;
        // The time at which the screen is looked at, after the claims in before. A claim on the
        // 10th followed by 00:00:00 on the 12th already counts as a missed day, because the whole
        // of the 11th went by.
        const char* now;
        bool says;
    };
    const Case cases[] = {
        {"a fresh install", {}, "2026-03-10 10:00:00", false},
        {"the next day", {{"2026-03-10 10:00:00", 1}}, "2026-03-11 10:00:00", false},
        {"a day missed", {{"2026-03-10 10:00:00", 1}}, "2026-03-12 00:00:00", true},
        {"weeks missed",
         {{"2026-03-10 10:00:00", 1}, {"2026-03-11 10:00:00", 2}},
         "2026-04-20 10:00:00",
         true},
        {"after day 7, the next day",
         {{"2026-03-10 10:00:00", 1},
          {"2026-03-11 10:00:00", 2},
          {"2026-03-12 10:00:00", 3},
          {"2026-03-13 10:00:00", 4},
          {"2026-03-14 10:00:00", 5},
          {"2026-03-15 10:00:00", 6},
          {"2026-03-16 10:00:00", 7}},
         "2026-03-17 10:00:00",
         false},
    };
    auto& notice = w.create_object("Reset");
    // The service shows and hides the object that holds this text, so the test reads the active
    // flag of notice itself.
    service->resetText = sw::add_registered<sw::Text>(notice);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sw::install_settings(sw::SettingsStore::open_in_memory());
        // For the fresh install the list is empty and this does nothing; the clock is set on the
        // next line in each case.
        claims(c.before);
        sw::set_clock_for_tests(local_time(c.now));
        w.run_frame(1.0 / 60);
        EXPECT_EQ(service->status().streak_lost, c.says);
        EXPECT_EQ(notice.active_self(), c.says);
        if (c.says) {
            EXPECT_EQ(service->resetText->text(),
                      "You missed a day: the calendar starts again at day 1");
            EXPECT_EQ(service->status().next_day, 1);
            // Claimed, day 1 starts a new streak and the notice goes.
            service->ClaimPrize(1);
            // The notice is brought up to date by a frame, so the claim alone is not enough to see
            // it go.
            w.run_frame(1.0 / 60);
            EXPECT_FALSE(notice.active_self());
        }
    }
}

TEST_F(DailyRewardsTest, HandlersHearEachClaimUntilRemoved) {
    std::vector<int> second;
    // The fixture's own handler stays registered beside this one, so claims() still sees day 2
    // paid after this one is removed, while second stays at day 1.
    const int id = service->add_claim_handler([&](int day) { second.push_back(day); });
    claims({{"2026-03-10 10:00:00", 1}});
    service->remove_claim_handler(id);
    service->remove_claim_handler(12345);  // unknown: ignored
    EXPECT_EQ(claims({{"2026-03-11 10:00:00", 2}}), std::vector<int>{2});
    EXPECT_EQ(second, std::vector<int>{1});
}

TEST_F(DailyRewardsTest, AHandlerThatFailsUndoesTheWholeClaim) {
    // One handler pays, the next one throws: nothing of the claim stays.
    service->add_claim_handler([](int) { sw::settings().set_int("Coins", 100); });
    const int bad = service->add_claim_handler([](int) { throw std::runtime_error("boom"); });
    // The handler's runtime_error reaches the caller as a StepError. The claim time, the streak
    // and the coins written by the other handler are all taken back from the settings.
    EXPECT_THROW(service->ClaimPrize(1), sw::StepError);
    EXPECT_FALSE(sw::settings().has(DailyRewards::kLastClaimKey));
    EXPECT_FALSE(sw::settings().has(DailyRewards::kStreakKey));
    EXPECT_FALSE(sw::settings().has("Coins"));
    EXPECT_TRUE(service->status().claimable);
    service->remove_claim_handler(bad);
    // The day was not used up by the failed claim, so an hour later it can still be paid. The
    // failing handler has to be removed first, or this claim would throw too.
    EXPECT_EQ(claims({{"2026-03-10 11:00:00", 1}}), std::vector<int>{1});
    EXPECT_EQ(sw::settings().get_int("Coins"), 100);
    EXPECT_EQ(sw::settings().get_int(DailyRewards::kStreakKey), 1);
}

TEST_F(DailyRewardsTest, PrizeLookupByDay) {
    EXPECT_EQ(service->prize(1).amount, 100);
    EXPECT_EQ(service->prize(7).unit, "GEMS");
    EXPECT_EQ(service->prize(7).amount, 1000);
    // Days run from 1 to the length of the calendar; both neighbours of that range throw instead
    // of being clamped.
    EXPECT_THROW(service->prize(0), sw::StepError);
    EXPECT_THROW(service->prize(8), sw::StepError);
    // A calendar whose lists disagree stops the claim before anything is stored.
    service->prizeUnits.pop_back();
    const char* mornings[] = {"2026-03-10 10:00:00", "2026-03-11 10:00:00", "2026-03-12 10:00:00",
                              "2026-03-13 10:00:00", "2026-03-14 10:00:00", "2026-03-15 10:00:00"};
    // With six units against seven amounts, days 1 to 6 still have both halves of their prize and
    // can be claimed. The final streak of 6 confirms that they were.
    for (int d = 1; d <= 6; ++d) claims({{mornings[d - 1], d}});
    sw::set_clock_for_tests(local_time("2026-03-16 10:00:00"));
    // Day 7 has an amount but no unit. The lookup fails before the streak moves, so it is still 6
    // afterwards.
    EXPECT_THROW(service->ClaimPrize(7), sw::StepError);
    EXPECT_EQ(sw::settings().get_int(DailyRewards::kStreakKey), 6);
}

}  // namespace
