/*
 * Drives an ad service through its scripted and visible modes on a clock that the tests move by
 * hand. Scripted, an interstitial is counted and gone at once, and a video takes its result from a
 * queue, or counts as watched when the queue is empty. Visible, an interstitial stays up until it
 * is closed after its countdown, and a video until it ends or is closed. In both modes video
 * results reach their callbacks from new_frame, so a frame must run before a test looks for them.
 */
#include "platform/services/ads.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/log.hpp"

namespace {

class AdsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        sw::log::set_quiet(true);
        log_from = sw::log::line_count();
        ads.set_clock([this] { return now; });
    }
    void TearDown() override { sw::log::set_quiet(false); }

    // Counts lines that contain the text, so a short text also matches longer messages that begin
    // with it.
    int logged(const std::string& line) const {
        int n = 0;
        for (auto& l : sw::log::lines_since(log_from)) n += l.find(line) != std::string::npos;
        return n;
    }
    // Runs frames of `dt` seconds until `seconds` have gone by.
    void run(double seconds, double dt = 0.1) {
        // Adding 0.1 eight times gives slightly less than 0.8 in doubles, and the small tolerance
        // keeps such rounding from adding a frame. A length that is no multiple of dt runs over:
        // 26.05 s takes 261 frames, or 26.1 s.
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
    for (int i = 0; i < 3; ++i) ads.show_rewarded([&](bool w) { got.push_back(w); });
    EXPECT_TRUE(got.empty()) << "never inside show_rewarded";
    ads.new_frame();
    EXPECT_EQ(got, (std::vector<bool>{false, true, true}));
    EXPECT_EQ(ads.rewarded_shown(), 3);
    // Three requests, one skipped and two watched all contain this text.
    EXPECT_EQ(logged("ads: rewarded video"), 6);  // 3 requests + watched/skipped lines
    EXPECT_EQ(logged("ads: rewarded video skipped"), 1);
    EXPECT_EQ(logged("ads: rewarded video watched"), 2);
    ads.new_frame();
    EXPECT_EQ(got.size(), 3u) << "each result is handed out once";
}

TEST_F(AdsTest, ScriptedInterstitialClosesAtOnceAndBannerFollowsItsCalls) {
    ads.initialize();
    ads.show_interstitial();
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

TEST_F(AdsTest, InterstitialsAreCappedFromTheLastOneShown) {
    struct Case {
        double min_seconds;
        std::vector<double> asked_at;  // seconds of the service's clock
        // The gap is measured from the last advert shown, and a refused request does not move it:
        // after 0, the requests at 30 and 59.9 fail and 60 passes, then 61 fails because it is
        // only 1 s after 60. A gap exactly as long as the minimum is enough.
        std::vector<bool> shown;
    } cases[] = {
        {60, {0, 30, 59.9, 60, 61, 125}, {true, false, false, true, false, true}},
        {5, {0, 4.99, 5, 9}, {true, false, true, false}},
        {0, {0, 0, 0}, {true, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.min_seconds);
        // Each row sets the clock back to 100, which lies before the last advert of the row above,
        // so the service has to forget that one first.
        ads.reset();
        ads.set_clock([this] { return now; });
        ads.set_interstitial_min_seconds(c.min_seconds);
        std::vector<bool> shown;
        for (double t : c.asked_at) {
            now = 100 + t;
            const int before = ads.interstitials_shown();
            ads.show_interstitial();
            shown.push_back(ads.interstitials_shown() > before);
        }
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(ads.interstitials_requested(), static_cast<int>(c.asked_at.size()));
    }
}

TEST_F(AdsTest, ARefusedInterstitialIsLoggedAndShowsNothing) {
    EXPECT_EQ(ads.interstitial_min_seconds(), 60) << "a minute unless the settings say otherwise";
    ads.set_visible(true);
    ads.show_interstitial();
    EXPECT_EQ(logged("ads: interstitial shown"), 1);
    run(4);
    ASSERT_TRUE(ads.close_advert());
    // With the 4 s before it this makes 30.1 s since the advert was shown, which the log gives as
    // 30. Measured from its closing it would be only 26.
    run(26.05);
    ads.show_interstitial();
    EXPECT_EQ(logged("ads: interstitial refused: shown 30 s ago"), 1);
    EXPECT_FALSE(ads.advert_up());
    EXPECT_EQ(ads.interstitials_requested(), 2);
    EXPECT_EQ(ads.interstitials_shown(), 1);
}

TEST_F(AdsTest, RewardedVideosAreNeverCapped) {
    ads.show_interstitial();
    int paid = 0;
    // All three are asked for at the same moment, within the default minute after an interstitial,
    // and still each one pays.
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
        // A thrown value that is no standard exception has no message to log, hence the unknown
        // error below. The last request has no callback at all, and that is allowed too.
        ads.show_rewarded([](bool) { throw 7; });
        ads.show_rewarded([&](bool) { ++later; });
        ads.show_rewarded(nullptr);
        // Visible videos play one after another for 5 s each, so four need 20 s.
        run(25);
        EXPECT_EQ(later, 1);
    }
    // One line from each mode: resetting the service does not clear the log.
    EXPECT_EQ(logged("ads: rewarded video callback: no wallet"), 2);
    EXPECT_EQ(logged("ads: rewarded video callback: unknown error"), 2);
}

// ---- visible -------------------------------------------------------------------

TEST_F(AdsTest, InterstitialClosesOnlyAfterItsCountdown) {
    ads.set_visible(true);
    ads.show_interstitial();
    ASSERT_EQ(ads.view().kind, sw::AdKind::interstitial);
    EXPECT_EQ(ads.view().seconds_left(), 3);
    EXPECT_FALSE(ads.view().can_close);
    run(2.5);
    // Half a second remains and is shown as 1, since the countdown rounds up.
    EXPECT_EQ(ads.view().seconds_left(), 1);
    EXPECT_FALSE(ads.close_advert());
    ads.set_interstitial_min_seconds(0);
    ads.show_interstitial();  // not stacked on the one up, even without a cap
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
            // A video lasts 5 s. At 4.9 s it is still up without a result; 0.2 s later it has
            // closed by itself and counts as watched.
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
    // The second video was asked for 3 s ago but still has its full 5 s, because its time starts
    // only when it comes up.
    EXPECT_EQ(ads.view().seconds_left(), 5);
}

TEST_F(AdsTest, LeavingVisibleModeHandsVideosUpToTheScriptedPath) {
    ads.set_visible(true);
    std::vector<bool> got;
    ads.show_rewarded([&](bool w) { got.push_back(w); });
    ads.show_interstitial();
    ads.queue_rewarded_outcome(false);
    // The video on screen is neither lost nor taken as watched: it gets the queued outcome, false,
    // and its callback hears of it in the next frame.
    ads.set_visible(false);
    EXPECT_FALSE(ads.advert_up());
    ads.new_frame();
    EXPECT_EQ(got, std::vector<bool>{false});
}

}  // namespace
