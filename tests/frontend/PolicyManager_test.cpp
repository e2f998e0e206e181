/*
 * Drives the launch scene, where a privacy gate types its policy one character a frame, offers its
 * buttons and, once accepted, stores consent and moves on to the main menu. Stored consent or the
 * iPhone platform takes a shorter path. A test seeds settings and platform, calls launch, then
 * counts frames, since launch itself runs none. The gate outlives the launch scene until its
 * banner is due, so some checks cross the scene change. Log checks cover lines written from the
 * launch scene's load onwards.
 */
#include "frontend/PolicyManager.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "app/game_types.hpp"
#include "frontend/Notice.hpp"
#include "platform/core/log.hpp"
#include "platform/core/world.hpp"
#include "platform/data/registry.hpp"
#include "platform/data/scene_loader.hpp"
#include "platform/services/app_services.hpp"
#include "platform/store/settings_store.hpp"
#include "progress/StoredKeys.hpp"
#include "register_types_once.hpp"
#include "shipped_game.hpp"

namespace {

using sw::game::PolicyManager;

constexpr double kDt = 0.02;  // one policy character a frame

// The shipped scene list and start-up objects, as the program sets them up.
class LaunchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test_support::register_types_once();
        sw::log::set_quiet(true);
        // The platform is a process-wide setting, so it is set here and again in TearDown, after
        // the test that switches it to iPhone.
        sw::set_platform(sw::Platform::android);
        sw::install_settings(sw::SettingsStore::open_in_memory());
    }
    void TearDown() override { sw::set_platform(sw::Platform::android); }

    // The mark is taken between start-up and the scene load, so lines from start-up do not count
    // while those of the gate's scene do. No frame runs here, which lets tests count from the
    // gate's first one.
    void launch() {
        ASSERT_NO_FATAL_FAILURE(test_support::boot_shipped_game(*w));
        log_mark = sw::log::line_count();
        ASSERT_TRUE(w->load_scene_now(0));
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) w->run_frame(kDt);
    }
    // Looks for part of a line, so callers need not know any prefix or ending that the log adds.
    bool logged(const std::string& line) const {
        for (auto& l : sw::log::lines_since(log_mark))
            if (l.find(line) != std::string::npos) return true;
        return false;
    }
    // Valid only while the launch scene is loaded. The lookup also finds the panel when it is
    // switched off, as the tests that expect it hidden rely on.
    sw::SceneObject& panel() const { return *w->find_path("/UI/SafeArea/PolicyPanel"); }
    std::string typed() const {
        return w->find_path("/UI/SafeArea/PolicyPanel/TextArea/Typed")
            ->get_component<sw::Text>()
            ->text();
    }

    std::unique_ptr<sw::World> w = std::make_unique<sw::World>();
    std::size_t log_mark = 0;
};

TEST_F(LaunchTest, StoredConsentSkipsThePanelAndMovesOn) {
    // Has to be stored before launch, because the gate decides between typing and moving on when
    // it starts.
    sw::settings().set_int(sw::game::kPrivacyPolicy, 1);
    launch();
    frames(1);
    EXPECT_TRUE(logged("ads: initialize"));
    EXPECT_FALSE(panel().active_self());
    EXPECT_EQ(typed(), "") << "no typing";
    EXPECT_EQ(w->active_scene_index(), 0);
    frames(1);  // 0.001 s later: the immediate load, in by the next frame
    frames(1);
    EXPECT_EQ(w->active_scene_index(), 1);
    EXPECT_EQ(w->find_path("/UI/SafeArea/PolicyPanel"), nullptr);

    // The gate was kept for the banner, 2 s after the change, then leaves.
    ASSERT_NE(w->find_path("/PolicyGate"), nullptr);
    EXPECT_FALSE(logged("ads: banner top"));
    // 100 frames of 0.02 s make the 2 s wait for the banner. The gate is looked for one frame
    // later, when it has been removed.
    frames(100);
    EXPECT_TRUE(logged("ads: banner top"));
    frames(1);
    EXPECT_EQ(w->find_path("/PolicyGate"), nullptr);
    EXPECT_EQ(sw::settings().get_int(sw::game::kPrivacyPolicy, 0), 1);
}

TEST_F(LaunchTest, AnythingButOneIsNoConsent) {
    const std::optional<int> cases[] = {std::nullopt, 0, 2, -1};
    for (const auto& stored : cases) {
        SCOPED_TRACE(stored ? std::to_string(*stored) : "absent");
        sw::install_settings(sw::SettingsStore::open_in_memory());
        if (stored) sw::settings().set_int(sw::game::kPrivacyPolicy, *stored);
        // The old world is destroyed before the next is built, so a gate from the previous case
        // cannot act on the new one.
        w.reset();
        w = std::make_unique<sw::World>();
        launch();
        // One character a frame, so three frames type the first three letters of the policy.
        frames(3);
        EXPECT_TRUE(panel().active_self());
        EXPECT_EQ(typed(), "Sit");
        EXPECT_EQ(w->active_scene_index(), 0);
    }
}

// With no browser to take it, Read online shows the address on the gate; once
// the gate has moved on with the player, a link that fails later in the main
// menu is the menu's to show.
TEST_F(LaunchTest, APolicyLinkNoBrowserOpensShowsItsAddress) {
    launch();
    auto* gate = w->find<PolicyManager>();
    ASSERT_NE(gate, nullptr);
    // One frame for each character and one more for the wait after the last, which is when the
    // buttons appear.
    frames(static_cast<int>(gate->PrivacyText->text().size()) + 1);
    // A launcher that returns false fails on the spot, so the notice is expected right after the
    // click, with no frame in between.
    sw::set_url_launcher([](const std::string&) { return false; });
    sw::SceneObject& notice = *w->find_path("/Notices/SafeArea/LinkNotice");
    EXPECT_FALSE(notice.active_self());
    gate->buttons[1]->get_component<sw::Button>()->on_click.invoke();
    EXPECT_TRUE(notice.active_self());
    EXPECT_EQ(w->find_path("/Notices/SafeArea/LinkNotice/Label")->get_component<sw::Text>()->text(),
              sw::game::link_notice_text(gate->url));
    EXPECT_TRUE(logged("link shown on screen: " + gate->url));

    // A failure that arrives in the main menu, while the gate still lives.
    const auto dir =
        std::filesystem::temp_directory_path() / ("sw-gate-opener-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    {
        std::ofstream f(dir / "xdg-open");
        // The sleep delays the failure until the gate has been accepted and the menu is in;
        // exiting at once could bring the notice up in the launch scene.
        f << "#!/bin/sh\nsleep 0.2\nexit 4\n";
    }
    std::filesystem::permissions(dir / "xdg-open", std::filesystem::perms::owner_all);
    // An empty function brings back the built-in launch, which finds the script through PATH.
    sw::set_url_launcher({});
    const std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (dir.string() + ":/usr/bin:/bin").c_str(), 1);
    // Opened before consent is given, so the launch starts in one scene and its result arrives in
    // the next.
    gate->VisitWebsite();
    ::setenv("PATH", old_path.c_str(), 1);
    gate->AcceptOurPrivacyPolicy();
    frames(2);
    ASSERT_EQ(w->active_scene_index(), 1);
    // Two frames are 0.04 s of game time, far short of the 2 s after which the gate leaves.
    ASSERT_NE(w->find<PolicyManager>(), nullptr) << "kept for the banner";
    // Looked up again, because the earlier reference points into the launch scene, which is gone.
    sw::SceneObject& menu_notice = *w->find_path("/Notices/SafeArea/LinkNotice");
    // Each pass takes at least 5 ms of real time and adds 0.02 s of game time. The gate's 2 s
    // therefore last about 100 passes, at least 0.5 s in real time, which leaves room for the
    // script's 0.2 s failure to arrive while the gate lives.
    for (int i = 0; i < 500 && !menu_notice.active_self(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        frames(1);
    }
    EXPECT_TRUE(menu_notice.active_self());
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

TEST_F(LaunchTest, TypesThePolicyThenShowsTheButtonsAndAcceptMovesOn) {
    launch();
    auto* gate = w->find<PolicyManager>();
    ASSERT_NE(gate, nullptr);
    const std::string policy = gate->PrivacyText->text();
    // Guards against a scene with an empty or very short policy, for which the typing checks would
    // prove little.
    ASSERT_GT(policy.size(), 200u);
    const int n = static_cast<int>(policy.size());
    frames(n);
    EXPECT_EQ(typed(), policy);
    EXPECT_FALSE(gate->buttons[0]->active_self()) << "not before the last character's wait";
    frames(1);
    EXPECT_TRUE(gate->buttons[0]->active_self());
    EXPECT_TRUE(gate->buttons[1]->active_self());

    gate->VisitWebsite();
    ASSERT_FALSE(sw::opened_urls().empty());
    EXPECT_EQ(sw::opened_urls().back(), gate->url);
    EXPECT_EQ(gate->url.rfind("https://", 0), 0u) << "from the game's link settings";

    gate->AcceptOurPrivacyPolicy();
    // Consent is stored and the panel hidden within the call itself; only the scene change needs
    // frames.
    EXPECT_EQ(sw::settings().get_int(sw::game::kPrivacyPolicy, 0), 1);
    EXPECT_FALSE(panel().active_self());
    frames(2);
    EXPECT_EQ(w->active_scene_index(), 1);
}

TEST_F(LaunchTest, AcceptedWhileStillTypingMovesOnWithoutErrors) {
    launch();
    auto* gate = w->find<PolicyManager>();
    ASSERT_NE(gate, nullptr);
    frames(10);
    // Accepted after 10 characters, with the typing still under way. The scene change takes the
    // text away, so the typing must end without logging an error.
    gate->AcceptOurPrivacyPolicy();
    frames(20);
    EXPECT_EQ(w->active_scene_index(), 1);
    for (auto& line : sw::log::lines_since(log_mark))
        EXPECT_EQ(line.find("ERROR"), std::string::npos) << line;
}

TEST_F(LaunchTest, OnTheIphonePlatformTheGateSwitchesItselfOff) {
    // Set before launch, since the gate reads the platform when it starts.
    sw::set_platform(sw::Platform::iphone);
    launch();
    frames(5);
    EXPECT_TRUE(logged("ads: initialize"));
    // The gate is still in the scene but switched off, unlike after consent, where it is removed
    // altogether.
    EXPECT_FALSE(w->find_path("/PolicyGate")->active_self());
    EXPECT_FALSE(panel().active_self());
    EXPECT_EQ(typed(), "");
    EXPECT_EQ(w->active_scene_index(), 0);
    // Getting the fallback of -7 back shows that no consent was written on this path.
    EXPECT_EQ(sw::settings().get_int(sw::game::kPrivacyPolicy, -7), -7);
}

}  // namespace
