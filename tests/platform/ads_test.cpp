/*
 * Drives sw::AdService through a fixture with a hand-moved clock and checks what it does by its
 * callbacks, its counters, its view and its log lines. In scripted mode a requested video gets its
 * outcome from a queue at the next frame, while in visible mode an advert stays up for a countdown
 * read from the clock. Either way a video's result arrives in new_frame(), so the tests ask, move
 * time, run a frame and then look. Interstitials must also pass the quiet start, the cap and the
 * kind of moment, and the tests set these limits to zero when they are not the subject.
 */
#include "platform/services/ads.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/log.hpp"

namespace {

// The service reads time through a lambda on `now`, so a test moves time by assigning that field
// and no test has to sleep.
class AdsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        sw::log::set_quiet(true);
        // The log is shared by the whole process, so counting starts here and leaves out lines
        // written by earlier tests.
        log_from = sw::log::line_count();
        // The session starts with this call, at now = 100, and the quiet start is measured from
        // there.
        ads.set_clock([this] { return now; });
    }
    void TearDown() override { sw::log::set_quiet(false); }

    // Counts lines that contain the text anywhere, so a short text also matches longer lines:
    // "ads: rewarded video" finds the request as well as the watched and skipped lines. A line
    // counts once however often the text occurs in it.
    int logged(const std::string& line) const {
        int n = 0;
        for (auto& l : sw::log::lines_since(log_from)) n += l.find(line) != std::string::npos;
        return n;
    }
    // Runs frames of `dt` seconds until `seconds` have gone by.
    void run(double seconds, double dt = 0.1) {
        // The small slack absorbs rounding in the sum: ten steps of 0.1 add up to slightly less
        // than 1, and without it run(1) would take an eleventh frame. run(0) takes no frame at
        // all.
        for (double t = 0; t < seconds - 1e-9; t += dt) {
            now += dt;
            ads.new_frame();
        }
    }

    sw::AdService ads;
    double now = 100;
    std::size_t log_from = 0;
};

// ---- scripted ------------------------------------------------------------------

TEST_F(AdsTest, ScriptedVideosTakeQueuedOutcomesInOrderThenDefaultToWatched) {
    ads.queue_rewarded_outcome(false);
    ads.queue_rewarded_outcome(true);
    std::vector<bool> got;
    // Three requests meet two queued outcomes, so the third falls back to watched. One frame then
    // delivers all three, in the order they were asked for.
    for (int i = 0; i < 3; ++i) ads.show_rewarded([&](bool w) { got.push_back(w); });
    EXPECT_TRUE(got.empty()) << "never inside show_rewarded";
    ads.new_frame();
    EXPECT_EQ(got, (std::vector<bool>{false, true, true}));
    EXPECT_EQ(ads.rewarded_shown(), 3);
    EXPECT_EQ(logged("ads: rewarded video"), 6);  // 3 requests + watched/skipped lines
    EXPECT_EQ(logged("ads: rewarded video skipped"), 1);
    EXPECT_EQ(logged("ads: rewarded video watched"), 2);
    ads.new_frame();
    EXPECT_EQ(got.size(), 3u) << "each result is handed out once";
}

TEST_F(AdsTest, AHeldScriptedVideoStaysUpUntilTheHoldEnds) {
    std::vector<bool> got;
    ads.hold_scripted_videos(true);
    EXPECT_FALSE(ads.advert_up()) << "a hold alone puts nothing up";
    ads.show_rewarded([&](bool w) { got.push_back(w); });
    for (int i = 0; i < 3; ++i) ads.new_frame();
    EXPECT_TRUE(ads.advert_up());
    EXPECT_TRUE(got.empty());
    ads.hold_scripted_videos(false);
    // Queued after the video was requested, yet it decides the result: the outcome is taken when
    // the video ends, not when it is asked for.
    ads.queue_rewarded_outcome(false);
    ads.new_frame();
    EXPECT_FALSE(ads.advert_up());
    EXPECT_EQ(got, (std::vector<bool>{false}));
}

TEST_F(AdsTest, ScriptedInterstitialClosesAtOnceAndBannerFollowsItsCalls) {
    ads.initialize();
    // With the default quiet start of 180 s this request, made at the session's first moment,
    // would be refused.
    ads.set_quiet_start_seconds(0);
    ads.show_interstitial(sw::AdMoment::level_result);
    EXPECT_EQ(ads.interstitials_shown(), 1);
    EXPECT_FALSE(ads.advert_up());
    EXPECT_EQ(ads.view().kind, sw::AdKind::none);
    ads.show_banner_top();
    EXPECT_TRUE(ads.banner_visible());
    ads.hide_banner();
    EXPECT_FALSE(ads.banner_visible());
    for (const char* line : {"ads: initialize", "ads: interstitial", "ads: banner top"})
        EXPECT_GE(logged(line), 1) << line;
}

// With a cap of 60 s, the request at 59.9 is refused and the one at 60 is shown, so the limit
// itself is allowed. Refused requests do not restart the wait, or 59.9 would have blocked 60. The
// advert at 60 does restart it: 61 is refused, and 125 is shown 65 s later.
TEST_F(AdsTest, InterstitialsAreCappedFromTheLastOneShown) {
    struct Case {
        double min_seconds;
        std::vector<double> asked_at;  // seconds of the service's clock
        std::vector<bool> shown;
    } cases[] = {
        {60, {0, 30, 59.9, 60, 61, 125}, {true, false, false, true, false, true}},
        {5, {0, 4.99, 5, 9}, {true, false, true, false}},
        {0, {0, 0, 0}, {true, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.min_seconds);
        ads.reset();
        // Time goes back to the base before the clock is set again, so the new session starts at
        // second 0 of asked_at.
        now = 100;
        ads.set_clock([this] { return now; });
        ads.set_interstitial_min_seconds(c.min_seconds);
        ads.set_quiet_start_seconds(0);
        std::vector<bool> shown;
        for (double t : c.asked_at) {
            now = 100 + t;
            // show_interstitial is judged by whether the shown counter moved, which gives one yes
            // or no for each request.
            const int before = ads.interstitials_shown();
            ads.show_interstitial(sw::AdMoment::level_result);
            shown.push_back(ads.interstitials_shown() > before);
        }
        EXPECT_EQ(shown, c.shown);
        // Refused requests are counted too: the first case asks six times and shows three.
        EXPECT_EQ(ads.interstitials_requested(), static_cast<int>(c.asked_at.size()));
    }
}

// The rows share one session, so an advert shown in one row sets the cap for the later ones. The
// order matters more than the times, which jump back from 200 to 180 and from 1000 to 360. The
// advert at 180 makes 250.2 too early, and 360 is exactly 180 s after it, so it is shown.
TEST_F(AdsTest, InterstitialsComeOnlyAtAResultAfterTheQuietStartAndSayWhyNot) {
    EXPECT_EQ(ads.interstitial_min_seconds(), 180) << "unless the settings say otherwise";
    EXPECT_EQ(ads.quiet_start_seconds(), 180);
    using M = sw::AdMoment;
    struct Case {
        const char* name;
        M moment;
        double at;  // seconds into the session
        const char* logged;
    } cases[] = {
        {"a tap on Play at once", M::transition, 15, "refused: not a break"},
        {"a result in the first minutes", M::level_result, 179.5,
         "refused: first 3 minutes of the session"},
        {"a tap after them", M::transition, 200, "refused: not a break"},
        {"the first result after them", M::level_result, 180, "shown"},
        {"a result soon after", M::level_result, 250.2, "refused: shown 70 s ago"},
        {"a tap much later", M::transition, 1000, "refused: not a break"},
        {"the next result after the cap", M::level_result, 360, "shown"},
    };
    ads.set_visible(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        now = 100 + c.at;
        // Restarted for each row, so the count of two below leaves out the line logged when the
        // previous row's advert was closed.
        log_from = sw::log::line_count();
        ads.show_interstitial(c.moment);
        EXPECT_EQ(logged("ads: interstitial"), 2) << "the request, then what came of it";
        EXPECT_EQ(logged(std::string("ads: interstitial ") + c.logged), 1);
        if (ads.advert_up()) {
            // Four seconds pass the 3 s countdown, so the close takes effect. The cap still runs
            // from the showing at 180, not from this close at 184, or the request at 360 would
            // come too early.
            now += 4;
            ads.close_advert();
        }
    }
    EXPECT_EQ(ads.interstitials_requested(), 7);
    EXPECT_EQ(ads.interstitials_shown(), 2);
}

// Whole minutes are written as minutes, with the singular for one, and other lengths as seconds:
// 180 gives "3 minutes", 60 gives "1 minute" and 90 gives "90 s".
TEST_F(AdsTest, TheQuietStartIsCountedFromTheSessionsStartAndNamedInItsUnits) {
    struct Case {
        double quiet;
        const char* refused;
    } cases[] = {{180, "first 3 minutes"}, {60, "first 1 minute"}, {90, "first 90 s"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.quiet);
        // Clears the counters and the last showing, so the shown count of 1 below holds in each
        // case.
        ads.reset();
        now = 5000;  // the session starts with its clock, wherever that stands
        ads.set_clock([this] { return now; });
        ads.set_quiet_start_seconds(c.quiet);
        log_from = sw::log::line_count();
        // Half a second short of the end is refused and the end itself is allowed: with 90 s, the
        // request at 5089.5 fails and the one at 5090 is shown.
        now += c.quiet - 0.5;
        ads.show_interstitial(sw::AdMoment::level_result);
        EXPECT_EQ(logged(std::string("refused: ") + c.refused + " of the session"), 1);
        now += 0.5;
        ads.show_interstitial(sw::AdMoment::level_result);
        EXPECT_EQ(ads.interstitials_shown(), 1);
    }
}

TEST_F(AdsTest, RewardedVideosAreNeverCapped) {
    ads.set_quiet_start_seconds(0);
    ads.show_interstitial(sw::AdMoment::level_result);
    int paid = 0;
    // A watched video adds 1 to paid. The requests come straight after an interstitial, when
    // another interstitial would be refused by the cap.
    for (int i = 0; i < 3; ++i) ads.show_rewarded([&](bool watched) { paid += watched; });
    ads.new_frame();
    EXPECT_EQ(paid, 3);
    EXPECT_EQ(ads.rewarded_shown(), 3);
    EXPECT_EQ(logged("refused"), 0);
}

TEST_F(AdsTest, CallbacksThatThrowAreLoggedAndTheRestStillRun) {
    for (bool visible : {false, true}) {
        SCOPED_TRACE(visible ? "visible" : "scripted");
        ads.reset();
        ads.set_clock([this] { return now; });
        ads.set_visible(visible);
        int later = 0;
        ads.show_rewarded([](bool) { throw std::runtime_error("no wallet"); });
        // An int is not a std::exception and carries no message, which is why the log can only say
        // "unknown error".
        ads.show_rewarded([](bool) { throw 7; });
        ads.show_rewarded([&](bool) { ++later; });
        ads.show_rewarded(nullptr);
        // Visible videos play one after another for 5 s each, so four need about 20 s. The extra
        // time makes sure the lambda holding a reference to `later` has run before that variable
        // goes out of scope.
        run(25);
        EXPECT_EQ(later, 1);
    }
    // One line from the scripted pass and one from the visible pass, since log_from is not moved
    // between them.
    EXPECT_EQ(logged("ads: rewarded video callback: no wallet"), 2);
    EXPECT_EQ(logged("ads: rewarded video callback: unknown error"), 2);
}

// ---- visible -------------------------------------------------------------------

TEST_F(AdsTest, InterstitialClosesOnlyAfterItsCountdown) {
    ads.set_visible(true);
    ads.set_quiet_start_seconds(0);
    ads.show_interstitial(sw::AdMoment::level_result);
    ASSERT_EQ(ads.view().kind, sw::AdKind::interstitial);
    EXPECT_EQ(ads.view().seconds_left(), 3);
    EXPECT_FALSE(ads.view().can_close);
    run(2.5);
    // Half a second remains and is shown as 1: the countdown rounds up, so it does not read 0
    // while the advert is still locked.
    EXPECT_EQ(ads.view().seconds_left(), 1);
    EXPECT_FALSE(ads.close_advert());
    // Lifting the cap leaves the advert already up as the only ground for refusing the next
    // request.
    ads.set_interstitial_min_seconds(0);
    ads.show_interstitial(
        sw::AdMoment::level_result);  // not stacked on the one up, even without a cap
    EXPECT_EQ(logged("ads: interstitial refused: one is up"), 1);
    run(0.6);
    EXPECT_TRUE(ads.view().can_close);
    run(30);
    EXPECT_TRUE(ads.advert_up()) << "an interstitial waits for its close button";
    EXPECT_TRUE(ads.close_advert());
    EXPECT_FALSE(ads.advert_up());
    EXPECT_FALSE(ads.close_advert());
    EXPECT_EQ(ads.interstitials_requested(), 2);
    EXPECT_EQ(ads.interstitials_shown(), 1);
    EXPECT_EQ(logged("ads: interstitial closed"), 1);
}

// A visible video lasts 5 s and counts as watched only if it runs out. Closing it at 4.8 s still
// gives false, and no close is needed for true.
TEST_F(AdsTest, VideoResultDependsOnWhenItCloses) {
    struct Case {
        const char* name;
        double watch;  // seconds before the close button (< 0: never pressed)
        bool expected;
    } cases[] = {
        {"closed at once", 0.0, false},
        {"closed a moment before the end", 4.8, false},
        {"watched to the end", -1, true},
    };
    ads.set_visible(true);
    ads.queue_rewarded_outcome(false);  // scripted outcomes do not decide here
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<bool> got;
        ads.show_rewarded([&](bool w) { got.push_back(w); });
        ads.new_frame();
        EXPECT_TRUE(ads.view().can_close) << "a video can be closed at any time";
        if (c.watch >= 0) {
            run(c.watch);
            EXPECT_TRUE(ads.close_advert());
            EXPECT_TRUE(got.empty()) << "not inside the close button's event";
            ads.new_frame();
        } else {
            // Checked on both sides of the end: at 4.9 s the video is up with no result, and at
            // 5.1 s it has closed itself and reported.
            run(4.9);
            EXPECT_TRUE(got.empty());
            EXPECT_TRUE(ads.advert_up());
            run(0.2);
        }
        EXPECT_FALSE(ads.advert_up());
        EXPECT_EQ(got, std::vector<bool>{c.expected});
    }
}

TEST_F(AdsTest, QueuedVideoStartsItsCountdownWhenTheFirstCloses) {
    ads.set_visible(true);
    int results = 0;
    ads.show_rewarded([&](bool) { ++results; });
    ads.show_rewarded([&](bool) { ++results; });
    run(3);
    EXPECT_TRUE(ads.close_advert());
    ads.new_frame();
    EXPECT_EQ(results, 1);
    ASSERT_EQ(ads.view().kind, sw::AdKind::rewarded);
    // The full 5 s shows that the second video's countdown began when it came up. Counted from the
    // request, 3 s earlier, it would read 2.
    EXPECT_EQ(ads.view().seconds_left(), 5);
}

TEST_F(AdsTest, LeavingVisibleModeHandsVideosUpToTheScriptedPath) {
    ads.set_visible(true);
    std::vector<bool> got;
    ads.show_rewarded([&](bool w) { got.push_back(w); });
    ads.set_quiet_start_seconds(0);
    ads.show_interstitial(sw::AdMoment::level_result);
    // A skipped outcome differs from the watched default, so the false received below proves that
    // the pending video went through the script queue and was not dropped.
    ads.queue_rewarded_outcome(false);
    ads.set_visible(false);
    EXPECT_FALSE(ads.advert_up());
    ads.new_frame();
    EXPECT_EQ(got, std::vector<bool>{false});
}

// The button obeys the same countdown as the close button. A press closes the advert at once but
// only stores the machine number, which the hook receives in the next frame.
TEST_F(AdsTest, TheAdvertsButtonClosesItAndHandsItsMachineOnLater) {
    std::vector<int> asked;
    ads.set_on_advert_button([&](int machine) { asked.push_back(machine); });
    ads.set_visible(true);
    ads.set_quiet_start_seconds(0);
    EXPECT_FALSE(ads.press_advert_button(3)) << "nothing up";
    ads.show_interstitial(sw::AdMoment::level_result);
    run(1);
    EXPECT_FALSE(ads.press_advert_button(3)) << "locked, like its close button";
    EXPECT_TRUE(ads.advert_up());
    run(2.1);
    EXPECT_TRUE(ads.press_advert_button(3));
    EXPECT_FALSE(ads.advert_up());
    EXPECT_TRUE(asked.empty()) << "never inside the tap";
    ads.new_frame();
    // A second frame shows that the stored number is handed over once and then forgotten.
    ads.new_frame();
    EXPECT_EQ(asked, std::vector<int>{3});
    // A video has no such button.
    ads.show_rewarded(nullptr);
    EXPECT_FALSE(ads.press_advert_button(0));
    EXPECT_TRUE(ads.advert_up());
    // A hook that throws is logged, and the game goes on.
    ads.set_on_advert_button([](int) { throw std::runtime_error("no store"); });
    // The video must go first, because an interstitial is refused while another advert is up. The
    // cap is lifted next, as the last interstitial was only seconds ago.
    ads.close_advert();
    ads.set_interstitial_min_seconds(0);
    ads.show_interstitial(sw::AdMoment::level_result);
    run(3.1);
    EXPECT_TRUE(ads.press_advert_button(6));
    ads.new_frame();
    EXPECT_EQ(logged("ads: advert button: no store"), 1);
}

// The notice lasts about 2 s from the close: still there after 1.9 s and gone after 2.1 s. It
// appears only when a visible video is closed before its end.
TEST_F(AdsTest, AVideoClosedEarlySaysSoForAMoment) {
    struct Case {
        const char* name;
        double watch;  // seconds before the close button (< 0: watched to the end)
        bool notice;
    } cases[] = {
        {"closed at once", 0, true},
        {"closed just before the end", 4.9, true},
        {"watched to the end", -1, false},
    };
    ads.set_visible(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ads.show_rewarded(nullptr);
        if (c.watch >= 0) {
            run(c.watch);
            ads.close_advert();
        } else {
            run(5.1);
        }
        ads.new_frame();
        EXPECT_EQ(ads.notice(), c.notice ? "Video closed early: no reward" : "");
        run(1.9);
        EXPECT_EQ(ads.notice().empty(), !c.notice) << "up for about 2 s";
        run(0.2);
        EXPECT_EQ(ads.notice(), "");
    }
    // A scripted video the script skips is no player's early close.
    ads.set_visible(false);
    ads.queue_rewarded_outcome(false);
    ads.show_rewarded(nullptr);
    ads.new_frame();
    EXPECT_EQ(ads.notice(), "");
}

}  // namespace
