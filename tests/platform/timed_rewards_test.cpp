// Timed prizes: each claimable again once its own cooldown has passed, with
// a live countdown, and a clock set back never pays early.
#include "platform/services/timed_rewards.hpp"

#include <gtest/gtest.h>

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

using sw::TimedRewards;

using test_support::local_time;

// A service with three prizes, on a clock and a settings store that the tests control. Both are
// shared by the whole process, so SetUp replaces them for each test. The claim times live in the
// settings, which makes a new store equal to a fresh install.
class TimedRewardsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test_support::register_types_once();
        sw::install_settings(sw::SettingsStore::open_in_memory());
        sw::log::set_quiet(true);
        sw::set_clock_for_tests(local_time("2026-03-10 10:00:00"));
        auto& o = w.create_object("Rewards");
        service = sw::add_registered<TimedRewards>(o);
        // The three lists are read by the same index: prize 1 is 25 GEMS every 5 minutes.
        service->prizeUnits = {"TOKENS", "GEMS", "TOKENS"};
        service->prizeAmounts = {10, 25, 150};
        service->cooldownMinutes = {1, 5, 120};
        service->add_claim_handler([this](int index) { paid.push_back(index); });
    }
    // Drops the fixed time, which would otherwise stay set for tests that run later in the
    // process.
    void TearDown() override { sw::set_clock_for_tests(std::nullopt); }

    // Each (time, index) in turn; for each, the index paid or -1 when refused.
    std::vector<int> claims(const std::vector<std::pair<const char*, int>>& steps) {
        std::vector<int> out;
        for (auto& [time, index] : steps) {
            // A refused claim calls no handler and throws nothing, so an unchanged count is the
            // sign of it. The clock is left at the last step's time.
            const std::size_t before = paid.size();
            sw::set_clock_for_tests(local_time(time));
            service->ClaimPrize(index);
            out.push_back(paid.size() > before ? paid.back() : -1);
        }
        return out;
    }

    sw::World w;
    TimedRewards* service = nullptr;
    std::vector<int> paid;
};

TEST_F(TimedRewardsTest, EachPrizeWaitsItsOwnCooldown) {
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, int>> steps;
        std::vector<int> paid;
    };
    const Case cases[] = {
        {"a fresh install claims every prize at once",
         {{"2026-03-10 10:00:00", 0}, {"2026-03-10 10:00:00", 1}, {"2026-03-10 10:00:00", 2}},
         {0, 1, 2}},
        {"a second before the cooldown is refused",
         {{"2026-03-10 10:00:00", 1}, {"2026-03-10 10:04:59", 1}},
         {1, -1}},
        {"exactly the cooldown later pays",
         {{"2026-03-10 10:00:00", 1}, {"2026-03-10 10:05:00", 1}},
         {1, 1}},
        {"one prize waiting does not hold another",
         {{"2026-03-10 10:00:00", 2}, {"2026-03-10 10:01:00", 0}, {"2026-03-10 10:02:00", 0}},
         {2, 0, 0}},
        {"a clock set back waits a whole cooldown from the set-back time",
         {{"2026-03-10 10:00:00", 1},
          {"2026-03-10 09:00:00", 1},
          {"2026-03-10 09:04:59", 1},
          {"2026-03-10 09:05:00", 1}},
         {1, -1, -1, 1}},
    };
    for (const Case& c : cases) {
        // A new store forgets the last claims, so cases do not affect each other though they share
        // one service. In the last case the claim at 10:00 lies ahead of the clock at 09:00, so
        // that attempt is refused and 09:00 becomes the new starting time; five minutes later, at
        // 09:05:00, the prize pays.
        sw::install_settings(sw::SettingsStore::open_in_memory());
        EXPECT_EQ(claims(c.steps), c.paid) << c.what;
    }
}

TEST_F(TimedRewardsTest, AStoredTimeInTheFutureOrUnreadableIsStoredAsNow) {
    const std::string key1 = TimedRewards::last_claim_key(1),
                      key2 = TimedRewards::last_claim_key(2);
    sw::settings().set_text(key1, "2026-03-11 10:00:00");  // a day ahead
    sw::settings().set_text(key2, "not a time");
    const std::string key0 = TimedRewards::last_claim_key(0);
    sw::settings().set_text(key0, "2300-01-01 00:00:00");  // past the dates the game holds
    w.run_frame(1.0 / 60);                                 // start
    EXPECT_EQ(sw::settings().get_text(key1), "2026-03-10 10:00:00");
    EXPECT_EQ(sw::settings().get_text(key2), "2026-03-10 10:00:00");
    EXPECT_EQ(sw::settings().get_text(key0), "2026-03-10 10:00:00");
    // Counting from now, each prize waits its whole cooldown: 5 minutes is 300 s, 120 minutes 7200
    // s. A bad time does not make a prize ready at once.
    EXPECT_EQ(service->seconds_left(1), 5 * 60);
    EXPECT_EQ(service->seconds_left(2), 120 * 60);
    EXPECT_EQ(service->seconds_left(0), 60);
}

TEST_F(TimedRewardsTest, RowsShowPrizeCooldownAndALiveCountdown) {
    std::vector<sw::SceneObject*> rows;
    for (int i = 0; i < 3; ++i) {
        auto& row = w.create_object("Prize" + std::to_string(i));
        // The service is handed only the row and finds its parts by these child names, so they
        // must match what it looks for.
        for (const char* part : {"Amount", "Unit", "Cooldown", "Countdown"})
            sw::add_registered<sw::Text>(row.create_child(part));
        row.create_child("Ready");
        sw::add_registered<sw::Button>(row.create_child("Claim"));
        service->rows.emplace_back(&row);
        rows.push_back(&row);
    }
    auto& badge = w.create_object("Badge");
    service->readyBadge = &badge;
    auto text = [&](int i, const char* part) {
        return rows[static_cast<std::size_t>(i)]
            ->find_child(part)
            ->get_component<sw::Text>()
            ->text();
    };
    // Also checks that the Claim button can be pressed exactly when the Ready mark is shown.
    auto ready = [&](int i) {
        auto* row = rows[static_cast<std::size_t>(i)];
        const bool shown = row->find_child("Ready")->active_self();
        EXPECT_EQ(row->find_child("Claim")->get_component<sw::Button>()->interactable, shown) << i;
        return shown;
    };
    w.run_frame(1.0 / 60);
    EXPECT_EQ(text(1, "Amount"), "25");
    EXPECT_EQ(text(1, "Unit"), "GEMS");
    EXPECT_EQ(text(0, "Cooldown"), "EVERY 1 MIN");
    EXPECT_EQ(text(2, "Cooldown"), "EVERY 2 HOURS");
    EXPECT_EQ(text(1, "Countdown"), "READY!");
    EXPECT_TRUE(ready(1));

    // A paid claim refreshes its row at once; no frame runs between it and the checks below.
    claims({{"2026-03-10 10:00:00", 1}});
    EXPECT_EQ(text(1, "Countdown"), "05:00");
    EXPECT_FALSE(ready(1));
    EXPECT_TRUE(ready(0));
    // 61 seconds after the claim, 300 - 61 = 239 s are left, shown as 03:59.
    sw::set_clock_for_tests(local_time("2026-03-10 10:01:01"));
    w.run_frame(1.0 / 60);
    EXPECT_EQ(text(1, "Countdown"), "03:59");
    sw::set_clock_for_tests(local_time("2026-03-10 10:05:00"));
    w.run_frame(1.0 / 60);
    EXPECT_EQ(text(1, "Countdown"), "READY!");
    EXPECT_TRUE(ready(1));

    // The badge is up while any prize waits to be claimed.
    EXPECT_TRUE(badge.active_self());
    claims({{"2026-03-10 10:05:00", 0}, {"2026-03-10 10:05:00", 1}, {"2026-03-10 10:05:00", 2}});
    EXPECT_FALSE(badge.active_self());
    EXPECT_EQ(text(2, "Countdown"), "2:00:00");
}

// The second handler hears claim 0 only. After its removal the fixture's own handler still
// receives claim 1, so removing by id leaves the others in place.
TEST_F(TimedRewardsTest, ARemovedHandlerHearsNothing) {
    std::vector<int> other;
    const int id = service->add_claim_handler([&](int index) { other.push_back(index); });
    claims({{"2026-03-10 10:00:00", 0}});
    service->remove_claim_handler(id);
    EXPECT_EQ(claims({{"2026-03-10 10:00:00", 1}}), std::vector<int>{1});
    EXPECT_EQ(other, std::vector<int>{0});
}

// A claim and its handlers count as one step: when one throws, the caller gets a StepError, and
// the claim time as well as the Tokens set by another handler are gone from the settings.
TEST_F(TimedRewardsTest, AHandlerThatFailsUndoesTheWholeClaim) {
    service->add_claim_handler([](int) { sw::settings().set_int("Tokens", 10); });
    const int bad = service->add_claim_handler([](int) { throw std::runtime_error("boom"); });
    EXPECT_THROW(service->ClaimPrize(0), sw::StepError);
    EXPECT_FALSE(sw::settings().has(TimedRewards::last_claim_key(0)));
    EXPECT_FALSE(sw::settings().has("Tokens"));
    EXPECT_EQ(service->seconds_left(0), 0);
    service->remove_claim_handler(bad);
    // With no claim time left behind, the same prize pays at the same moment once the failing
    // handler is removed.
    EXPECT_EQ(claims({{"2026-03-10 10:00:00", 0}}), std::vector<int>{0});
    EXPECT_EQ(sw::settings().get_int("Tokens"), 10);
}

TEST_F(TimedRewardsTest, PrizeLookupByIndexAndIndicesOutsideTheList) {
    EXPECT_EQ(service->prize(2).amount, 150);
    EXPECT_EQ(service->prize(1).unit, "GEMS");
    // Just outside the valid range 0 to 2 on either side. A bad index must leave no stored time
    // and reach no handler.
    for (int bad : {-1, 3}) {
        EXPECT_THROW(service->prize(bad), sw::StepError) << bad;
        EXPECT_THROW(service->ClaimPrize(bad), sw::StepError) << bad;
        EXPECT_FALSE(sw::settings().has(TimedRewards::last_claim_key(bad))) << bad;
    }
    EXPECT_TRUE(paid.empty());
}

TEST(CountdownText, MinutesUnderAnHourThenHours) {
    struct Case {
        long long seconds;
        const char* text;
    };
    // Below zero counts as zero. The format changes at 3600 s, and hours go on past a day: 90061 =
    // 25 x 3600 + 60 + 1 gives 25:01:01.
    const Case cases[] = {{-5, "00:00"},   {0, "00:00"},      {59, "00:59"},
                          {3599, "59:59"}, {3600, "1:00:00"}, {90061, "25:01:01"}};
    for (const Case& c : cases) EXPECT_EQ(sw::countdown_text(c.seconds), c.text) << c.seconds;
}

TEST(CooldownText, WholeMinutesOrWholeHours) {
    struct Case {
        float minutes;
        const char* text;
    };
    // Minutes are rounded first, with 1 as the least: 0.2 shows as 1, and 59.6 becomes 60 and so
    // an hour. Only whole hours are shown as hours, which is why 90 stays in minutes.
    const Case cases[] = {{0.2f, "EVERY 1 MIN"}, {5, "EVERY 5 MIN"},   {59.6f, "EVERY HOUR"},
                          {60, "EVERY HOUR"},    {90, "EVERY 90 MIN"}, {120, "EVERY 2 HOURS"}};
    for (const Case& c : cases) EXPECT_EQ(sw::cooldown_text(c.minutes), c.text) << c.minutes;
}

}  // namespace
