/*
 * Boots the shipped main menu in a World, steps it frame by frame and checks what it shows, stores
 * and logs; a second group of tests feeds text and folders to the settings readers directly. The
 * fixture supplies an empty in-memory store and reset audio, so a test seeds stored values first
 * and then calls open_menu, which has to come before menu(). Settings, volume, links, ad times,
 * the quit request and the log are shared by the whole process. That is why tests mark the log
 * before they act and put back links and ad times that they changed.
 */
#include "frontend/MainMenu_Manager.hpp"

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
#include "frontend/SceneLoading.hpp"
#include "frontend/SelectionStoreHandler.hpp"
#include "frontend/game_settings.hpp"
#include "platform/audio/audio.hpp"
#include "platform/core/log.hpp"
#include "platform/core/world.hpp"
#include "platform/data/registry.hpp"
#include "platform/data/scene_loader.hpp"
#include "platform/services/ads.hpp"
#include "platform/services/app_services.hpp"
#include "platform/store/settings_store.hpp"
#include "progress/StoredKeys.hpp"
#include "register_types_once.hpp"
#include "shipped_game.hpp"

namespace {

using sw::game::MainMenu_Manager;

// The shipped main menu with the start-up objects, as the program runs it.
class MainMenuTest : public ::testing::Test {
  protected:
    // Runs before the test body, so a test can write keys into the fresh store and have the menu
    // find them when open_menu loads it.
    void SetUp() override {
        test_support::register_types_once();
        sw::log::set_quiet(true);
        sw::reset_audio();
        sw::install_settings(sw::SettingsStore::open_in_memory());
    }
    void TearDown() override { sw::reset_audio(); }

    // Start-up objects go in first, then scene 1 loads at once, and one frame lets the components
    // do their first-frame work. The function has to stay void, because the ASSERT_ macros leave
    // it with a plain return.
    void open_menu() {
        ASSERT_NO_FATAL_FAILURE(test_support::boot_shipped_game(*w));
        ASSERT_TRUE(w->load_scene_now(1));
        frames(1);
    }
    // Another scene, then the main menu again: a new menu object.
    void come_back() {
        // The scene index is read after a frame has run, not straight after load_scene. The check
        // between the two loads proves that the menu's scene was really left, so the menu found
        // afterwards is a new one.
        w->load_scene(4);
        frames(1);
        EXPECT_EQ(w->active_scene_index(), 4);
        w->load_scene(1);
        frames(1);
    }
    // The step is fixed, so game time depends on the number of frames alone: 60 calls make one
    // second, however long the test takes on the clock.
    void frames(int n) {
        for (int i = 0; i < n; ++i) w->run_frame(1.0 / 60);
    }
    // Reads the static register anew on each call, so after come_back it yields the new menu. It
    // may be called only while a menu is registered, since it dereferences without a check.
    MainMenu_Manager& menu() const { return *MainMenu_Manager::mmsh; }

    // Held by pointer so that a test can destroy the world and build another within one test body.
    std::unique_ptr<sw::World> w = std::make_unique<sw::World>();
};

TEST_F(MainMenuTest, FirstFrameRegistersGrantsAndShowsTheCoins) {
    // The clock is stopped before the menu opens, so the time scale of 1 expected below must have
    // been set while it was opening.
    sw::set_time_scale(0.0f);
    open_menu();
    ASSERT_NE(MainMenu_Manager::mmsh.get(), nullptr);
    EXPECT_EQ(&menu().object(), w->find_path("/Menu"));
    EXPECT_EQ(w->time().time_scale, 1.0f);
    // The fallback of 0 differs from the expected 1, so a key that was never written fails here.
    EXPECT_EQ(sw::settings().get_int(sw::game::kFirstTimeComing, 0), 1);
    EXPECT_EQ(menu().UserCoinsText->text(), "0");
    EXPECT_TRUE(menu().AdsPopup->active_self());
    EXPECT_TRUE(menu().sound_state());

    // The daily claim refreshes the text through the register.
    sw::settings().set_int(sw::game::kTotalCoinsEarned, 1250);
    // Goes through the static register instead of menu(), the way code outside the menu reaches
    // it. The call is what brings the new stored total into the text.
    MainMenu_Manager::mmsh->updateCoins();
    EXPECT_EQ(menu().UserCoinsText->text(), "1250");
}

TEST_F(MainMenuTest, SoundToggleShowsItsStateAndTheNextMenuStartsAsItWasLeft) {
    open_menu();
    // This reference belongs to the current menu's scene and must not be used after come_back; the
    // checks further down fetch the label again.
    const sw::Text& label = *menu().soundLabel;
    EXPECT_EQ(sw::listener_volume(), 1.0f);
    EXPECT_EQ(menu().soundButton->sprite, "sound_on");
    EXPECT_EQ(label.text(), "SOUND: ON");
    menu().SoundToggle();
    EXPECT_EQ(sw::listener_volume(), 0.0f);
    EXPECT_EQ(menu().soundButton->sprite, "sound_off");
    EXPECT_EQ(label.text(), "SOUND: OFF");
    // The fallback of -1 cannot be mistaken for a volume, so this tells a stored 0 from a key that
    // is absent.
    EXPECT_EQ(sw::settings().get_float(sw::game::kVol, -1), 0.0f);
    // A Ref turns false when its object ends, so it can be tested after the scene change, where a
    // raw pointer would dangle.
    sw::Ref<MainMenu_Manager> first = &menu();

    come_back();
    EXPECT_FALSE(first) << "the old menu ended with its scene";
    ASSERT_NE(MainMenu_Manager::mmsh.get(), nullptr) << "a new main menu registered";
    EXPECT_FALSE(menu().sound_state());
    EXPECT_EQ(sw::listener_volume(), 0.0f) << "still muted";
    EXPECT_EQ(menu().soundButton->sprite, "sound_off") << "the picture says so on entry";
    EXPECT_EQ(menu().soundLabel->text(), "SOUND: OFF");

    menu().SoundToggle();  // one press brings the sound back
    EXPECT_EQ(sw::listener_volume(), 1.0f);
    EXPECT_EQ(menu().soundButton->sprite, "sound_on");
    EXPECT_EQ(sw::settings().get_float(sw::game::kVol, -1), 1.0f);
}

TEST_F(MainMenuTest, AGameMutedLastTimeStartsMuted) {
    // Stored before open_menu, because the volume is applied during start-up.
    sw::settings().set_float(sw::game::kVol, 0.0f);
    open_menu();
    EXPECT_EQ(sw::listener_volume(), 0.0f) << "the audio manager applies the stored volume";
    EXPECT_FALSE(menu().sound_state());
    EXPECT_EQ(menu().soundButton->sprite, "sound_off");
}

TEST_F(MainMenuTest, ComingFromGameplayIsResetOnlyFromOne) {
    struct Case {
        std::optional<int> stored;
        std::optional<int> after;
    };
    // Only a stored 1 becomes 0. The value 2 stays as it is, and an absent key must stay absent
    // instead of being created as 0.
    const Case cases[] = {{1, 0}, {0, 0}, {std::nullopt, std::nullopt}, {2, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? std::to_string(*c.stored) : "absent");
        // The old world goes before the new one is made, so two menus never exist at once and
        // compete for the one static register. The new store then keeps one case's key from
        // leaking into the next.
        w.reset();
        w = std::make_unique<sw::World>();
        sw::install_settings(sw::SettingsStore::open_in_memory());
        if (c.stored) sw::settings().set_int(sw::game::kComingFromGP, *c.stored);
        open_menu();
        // Presence is checked on its own, since get_int gives its fallback for a missing key and
        // could not show that the key was never created.
        EXPECT_EQ(sw::settings().has(sw::game::kComingFromGP), c.after.has_value());
        if (c.after) {
            EXPECT_EQ(sw::settings().get_int(sw::game::kComingFromGP, -1), *c.after);
        }
    }
}

TEST_F(MainMenuTest, PlayShowsTheLoadingPanelAndAsksForAnInterstitialAtOnce) {
    open_menu();
    // Marked after the menu is open, so ad lines logged during start-up cannot satisfy the check
    // below.
    const std::size_t mark = sw::log::line_count();
    EXPECT_FALSE(menu().loadingPanel->active_self());
    menu().Play();
    EXPECT_TRUE(menu().loadingPanel->active_self());
    EXPECT_EQ(menu().loading_Text->text(), "0%");
    bool interstitial = false;
    for (auto& l : sw::log::lines_since(mark)) interstitial |= l == "ads: interstitial";
    EXPECT_TRUE(interstitial);

    // Every frame until the scene is in, the text and bar follow the load.
    int shown = 0;
    // Bounded at 600 frames, 10 s of game time, so a load that never finishes fails the scene
    // check below instead of hanging the run.
    for (int i = 0; i < 600 && w->active_scene_index() == 1; ++i) {
        frames(1);
        // The frame just run may have swapped the scenes and ended the menu with its scene, so
        // menu() must not be touched after that.
        if (w->active_scene_index() != 1) break;
        const float fill = menu().LoadingBar->fill_amount();
        EXPECT_EQ(menu().loading_Text->text(), sw::game::loading_percentage_text(fill));
        ++shown;
    }
    EXPECT_EQ(w->active_scene_index(), 2);
    // Makes sure that the text and bar were compared at least once; a load that finished in its
    // first frame would otherwise pass with nothing checked.
    EXPECT_GT(shown, 0);
}

// Pins the fill speed to one frame. With equal steps, the fill per frame must be at least 1/167
// (0.00599) and below 1/166 (0.00602). A step of 0.006, for example, gives 0.996 after 166 frames
// and 1.002, held at 1, after 167.
TEST_F(MainMenuTest, TheSelfFillingBarIsFullOnThe167thFrame) {
    open_menu();
    menu().LoadingBar->set_fill_amount(0.0f);
    // Set by hand instead of through Play, so that no scene load ends the menu while the frames
    // are being counted.
    menu().isLoading = true;
    frames(166);
    EXPECT_LT(menu().LoadingBar->fill_amount(), 1.0f);
    EXPECT_TRUE(menu().isLoading);
    frames(1);
    EXPECT_EQ(menu().LoadingBar->fill_amount(), 1.0f);
    EXPECT_FALSE(menu().isLoading);
    // Further frames must leave the bar at exactly 1, without running over or starting again.
    frames(5);
    EXPECT_EQ(menu().LoadingBar->fill_amount(), 1.0f);
}

// The reward is a static call that works on the stored total alone, so no scene is opened here. It
// adds 200: 75 becomes 275, and a store without the key counts as 0 and ends at 200.
TEST_F(MainMenuTest, LevelRewardNeedsNoMainMenu) {
    sw::settings().set_int(sw::game::kTotalCoinsEarned, 75);
    MainMenu_Manager::LevelReward();
    EXPECT_EQ(sw::settings().get_int(sw::game::kTotalCoinsEarned, 0), 275);
    sw::install_settings(sw::SettingsStore::open_in_memory());
    MainMenu_Manager::LevelReward();
    EXPECT_EQ(sw::settings().get_int(sw::game::kTotalCoinsEarned, 0), 200);
}

// A device without a browser helper: PATH finds no opener, as on a bare
// install.
class NoOpenerOnPath {
  public:
    // Points PATH at an empty folder for as long as the object lives, so a launcher searched for
    // by name is not found. The process id in the folder's name keeps test programs that run at
    // the same time apart.
    NoOpenerOnPath() {
        dir_ =
            std::filesystem::temp_directory_path() / ("sw-no-opener-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        // Copied into a string before setenv, which may invalidate the pointer that getenv
        // returned.
        if (const char* p = std::getenv("PATH")) old_ = p;
        ::setenv("PATH", dir_.c_str(), 1);
    }
    ~NoOpenerOnPath() {
        ::setenv("PATH", old_.c_str(), 1);
        // The overload with an error code reports failure without throwing a filesystem error,
        // which must not escape a destructor.
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

  private:
    std::filesystem::path dir_;
    std::string old_;
};

TEST_F(MainMenuTest, LinkButtonsShowTheAddressWhenNoBrowserOpensIt) {
    // Stays in scope to the end of the test, so the launches below all run with the empty PATH.
    NoOpenerOnPath no_opener;
    open_menu();
    // Set after the menu has opened, so start-up cannot put other links in their place.
    sw::game::set_game_urls({"https://a.example/p", "https://a.example/s", "https://a.example/m"});
    sw::SceneObject& notice = *w->find_path("/Notices/SafeArea/LinkNotice");
    const sw::Text& text =
        *w->find_path("/Notices/SafeArea/LinkNotice/Label")->get_component<sw::Text>();
    struct Case {
        const char* button;
        const char* url;
    };
    const Case cases[] = {
        {"/UI/SafeArea/RateButton", "https://a.example/s"},
        {"/UI/SafeArea/MoreAppsButton", "https://a.example/m"},
        {"/UI/SafeArea/SettingsDialog/Card/PrivacyRow", "https://a.example/p"},
    };
    // One notice serves all three buttons. Each round first checks that it is hidden, which also
    // proves that the round before it timed out.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        EXPECT_FALSE(notice.active_self());
        // Invokes the button's own click event instead of the menu's method, so the scene's wiring
        // from button to link is tested too.
        w->find_path(c.button)->get_component<sw::Button>()->on_click.invoke();
        EXPECT_EQ(sw::opened_urls().back(), c.url);
        EXPECT_TRUE(notice.active_self());
        EXPECT_EQ(text.text(), "No browser could open the link. Visit:\n" + std::string(c.url));
        // At 1/60 s a frame this is 361 frames, one more than 6 s, so the notice is past its time
        // even if the summed steps round slightly low.
        frames(6 * 60 + 1);  // the notice's time
    }
    EXPECT_FALSE(notice.active_self());
    // An address the game refuses to open is no use to the player either.
    sw::game::set_game_urls({"javascript:alert(1)", "", "ftp://a.example/"});
    // The three links now hold a script scheme, an empty text and an ftp scheme; none of them may
    // bring up the notice.
    menu().OpenPrivacyLink();
    menu().rateUsApp();
    menu().OpenMoreapps();
    EXPECT_FALSE(notice.active_self());
    // The links are shared by the process, so they are put back for the tests that follow.
    sw::game::reset_game_urls();
}

// The notice is drawn after everything else, the settings dialog and the
// popups included, yet a tap on what it lies over still gets there.
TEST_F(MainMenuTest, TheLinkNoticeIsDrawnAboveEverythingAndTapsGoThrough) {
    NoOpenerOnPath no_opener;
    open_menu();
    sw::game::set_game_urls({"https://a.example/p", "https://a.example/s", "https://a.example/m"});
    // The offer popup is up when a fresh menu opens, so it is closed before the settings dialog
    // behind it is used.
    ASSERT_TRUE(sw::event_system().click(*w->find_path("/UI/SafeArea/AdsPopup/CloseButton")));
    ASSERT_TRUE(sw::event_system().click(*w->find_path("/UI/SafeArea/SettingsButton")));
    frames(1);
    ASSERT_TRUE(
        sw::event_system().click(*w->find_path("/UI/SafeArea/SettingsDialog/Card/PrivacyRow")));
    frames(1);
    sw::SceneObject& notice = *w->find_path("/Notices/SafeArea/LinkNotice");
    ASSERT_TRUE(notice.active_in_hierarchy());
    const sw::SceneObject* last = nullptr;
    // Items are visited in drawing order, so the one left in last is the one drawn on top.
    sw::visit_ui(*w, [&](const sw::UiItem& item) { last = item.object; });
    EXPECT_EQ(last, w->find_path("/Notices/SafeArea/LinkNotice/Label"));
    // The click reports success although the notice is showing, so the notice does not take the
    // tap itself.
    EXPECT_TRUE(
        sw::event_system().click(*w->find_path("/UI/SafeArea/SettingsDialog/Card/CloseButton")));
    sw::game::reset_game_urls();
}

TEST_F(MainMenuTest, ALinkWhoseOpenerFailsLaterShowsItsAddressThen) {
    open_menu();
    // A launcher that returns true means the link was taken, so the notice has to stay hidden.
    sw::set_url_launcher([](const std::string&) { return true; });
    sw::game::set_game_urls({"https://a.example/p", "https://a.example/s", "https://a.example/m"});
    sw::SceneObject& notice = *w->find_path("/Notices/SafeArea/LinkNotice");
    menu().OpenMoreapps();
    frames(2);
    EXPECT_FALSE(notice.active_self()) << "the opener took it";
    sw::set_url_launcher({});

    // The opener starts, then exits with an error (no browser set up).
    const auto dir = std::filesystem::temp_directory_path() /
                     ("sw-failing-opener-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    {
        // The inner block closes the stream before the script is started. Its text must be
        // flushed, and Linux will not execute a file that is still open for writing.
        std::ofstream f(dir / "xdg-open");
        f << "#!/bin/sh\nexit 3\n";
    }
    // Adds the execute permission, which a file written through ofstream does not have.
    std::filesystem::permissions(dir / "xdg-open", std::filesystem::perms::owner_all);
    const std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (dir.string() + ":/usr/bin:/bin").c_str(), 1);
    // PATH leads to the failing script only around this call. The child is started here, so the
    // old value can return at once while its exit is still pending.
    menu().rateUsApp();
    ::setenv("PATH", old_path.c_str(), 1);
    // The failure comes from a real process, so this waits in real time, 500 passes of 5 ms or
    // about 2.5 s at least before giving up. The frame in each pass gives the game the chance to
    // notice the exit.
    for (int i = 0; i < 500 && !notice.active_self(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        frames(1);
    }
    EXPECT_TRUE(notice.active_self());
    EXPECT_EQ(w->find_path("/Notices/SafeArea/LinkNotice/Label")->get_component<sw::Text>()->text(),
              "No browser could open the link. Visit:\nhttps://a.example/s");
    sw::game::reset_game_urls();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

TEST_F(MainMenuTest, ButtonsReachTheirLinksShopAndDialog) {
    open_menu();
    sw::game::set_game_urls({"https://a.example/p", "https://a.example/s", "https://a.example/m"});
    menu().OpenPrivacyLink();
    // The list of opened links keeps growing across calls, so the last entry is the one that
    // belongs to the press just made.
    EXPECT_EQ(sw::opened_urls().back(), "https://a.example/p");
    menu().rateUsApp();
    EXPECT_EQ(sw::opened_urls().back(), "https://a.example/s");
    menu().OpenMoreapps();
    EXPECT_EQ(sw::opened_urls().back(), "https://a.example/m");
    sw::game::reset_game_urls();

    EXPECT_FALSE(menu().Shop->active_self());
    menu().GotoShop();
    EXPECT_TRUE(menu().Shop->active_self());
    menu().settingsDialougStatus(true);
    EXPECT_TRUE(menu().settingsDialoug->active_self());
    menu().settingsDialougStatus(false);
    EXPECT_FALSE(menu().settingsDialoug->active_self());

    menu().Exitbtn();
    EXPECT_TRUE(sw::quit_requested());
    // The quit request outlives the world, so it is cleared here to keep it from reaching later
    // tests.
    sw::clear_quit_request();
}

}  // namespace

namespace {

TEST(GameSettings, LinksComeFromTheFileWithBuiltInFallbacks) {
    sw::log::set_quiet(true);
    // The table below keeps c_str() pointers into this object, so it has to stay alive and
    // unchanged until the loop ends.
    const auto defaults = sw::game::default_game_urls();
    struct Case {
        const char* text;
        const char* privacy;
        const char* store;
        const char* more;
        const char* warning;  // part of the logged line, or empty
    };
    const Case cases[] = {
        {R"({"privacyPolicy": "https://p.example/x", "storePage": "https://s.example/y",
             "moreApps": "https://m.example/z", "note": [1, {"a": null}]})",
         "https://p.example/x", "https://s.example/y", "https://m.example/z", ""},
        {R"({"privacyPolicy": "https://p.example/x"})", "https://p.example/x",
         defaults.storePage.c_str(), "", "no \"storePage\""},
        {R"({"privacyPolicy": 5, "storePage": "https:\/\/s.example", "moreApps": ""})",
         defaults.privacyPolicy.c_str(), "https://s.example", "",
         "\"privacyPolicy\" is not a text"},
        {"{\"privacyPolicy\": \"https://p.example\",\n  \"storePage\" \"x\"}",
         defaults.privacyPolicy.c_str(), defaults.storePage.c_str(), "", "line 2, column 15"},
        {"", defaults.privacyPolicy.c_str(), defaults.storePage.c_str(), "", "expected an object"},
        {R"({"moreApps": "a"} extra)", defaults.privacyPolicy.c_str(), defaults.storePage.c_str(),
         "", "text after the object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::size_t mark = sw::log::line_count();
        auto urls = sw::game::parse_game_urls(c.text, "settings/urls.json");
        EXPECT_EQ(urls.privacyPolicy, c.privacy);
        EXPECT_EQ(urls.storePage, c.store);
        EXPECT_EQ(urls.moreApps, c.more);
        bool warned = false;
        // Searching for an empty text succeeds on any line. For a case without a warning, any line
        // that names the file therefore sets the flag, and the check below demands that there is
        // none.
        for (auto& l : sw::log::lines_since(mark))
            warned |= l.find("settings/urls.json") != std::string::npos &&
                      l.find(c.warning) != std::string::npos;
        EXPECT_EQ(warned, *c.warning != '\0');
    }
}

TEST(GameSettings, TheShippedFileIsReadAndAMissingOneFallsBack) {
    sw::log::set_quiet(true);
    sw::game::load_game_settings(SW_TEST_ASSETS);
    // rfind with position 0 can match only at the start, so this tests the prefix.
    EXPECT_EQ(sw::game::game_urls().privacyPolicy.rfind("https://", 0), 0u);
    EXPECT_FALSE(sw::game::game_urls().moreApps.empty()) << "the shipped file names a page";
    sw::game::load_game_settings("no-such-assets-folder");
    EXPECT_EQ(sw::game::game_urls().storePage, sw::game::default_game_urls().storePage);
    EXPECT_EQ(sw::game::game_urls().moreApps, "");
    sw::game::reset_game_urls();
}

TEST(GameSettings, TheInterstitialTimesComeFromTheirFileAndABadOneFallsBackToItsDefault) {
    sw::log::set_quiet(true);
    // Both times default to 180, and a bad or missing one falls back without disturbing the other.
    // Negative numbers, quoted numbers, arrays and 1e999, which overflows a double to infinity,
    // are turned down; 0 and fractions are accepted. A syntax error puts both back to 180.
    struct Case {
        const char* text;
        double gap, quiet;
        const char* warning;  // part of the logged line, or empty
    } cases[] = {
        {R"({"interstitialMinSeconds": 90, "firstInterstitialAfterSeconds": 30})", 90, 30, ""},
        {R"({"interstitialMinSeconds": 0, "firstInterstitialAfterSeconds": 0, "x": "y"})", 0, 0,
         ""},
        {R"({"interstitialMinSeconds": 12.5, "firstInterstitialAfterSeconds": 200})", 12.5, 200,
         ""},
        {R"({"interstitialMinSeconds": -5, "firstInterstitialAfterSeconds": 10})", 180, 10,
         "\"interstitialMinSeconds\" is not a number"},
        {R"({"interstitialMinSeconds": "90", "firstInterstitialAfterSeconds": 10})", 180, 10,
         "\"interstitialMinSeconds\" is not a number"},
        {R"({"interstitialMinSeconds": 60, "firstInterstitialAfterSeconds": 1e999})", 60, 180,
         "\"firstInterstitialAfterSeconds\" is not a number"},
        {R"({"interstitialMinSeconds": 60, "firstInterstitialAfterSeconds": [1]})", 60, 180,
         "\"firstInterstitialAfterSeconds\" is not a number"},
        {R"({"interstitialMinSeconds": 30})", 30, 180, "no \"firstInterstitialAfterSeconds\""},
        {R"({"interstitialMin": 30, "firstInterstitialAfterSeconds": 5})", 180, 5,
         "no \"interstitialMinSeconds\""},
        {R"({"interstitialMinSeconds": })", 180, 180, "bad value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::size_t mark = sw::log::line_count();
        auto t = sw::game::parse_ad_timings(c.text, "settings/ads.json");
        EXPECT_EQ(t.interstitialMinSeconds, c.gap);
        EXPECT_EQ(t.firstInterstitialAfterSeconds, c.quiet);
        bool warned = false;
        // The warning has to open the line with the file's name. For a case with no expected text,
        // any such line counts as a warning and fails the check below.
        for (auto& l : sw::log::lines_since(mark))
            warned |= l.rfind("WARNING settings/ads.json: ", 0) == 0 &&
                      l.find(c.warning) != std::string::npos;
        EXPECT_EQ(warned, *c.warning != '\0');
    }
}

TEST(GameSettings, StartUpSetsTheAdServicesTimesFromTheShippedFile) {
    sw::log::set_quiet(true);
    sw::ads().reset();
    // The value 5 differs from the expected 180, so the checks after the load show that it really
    // wrote both times.
    sw::ads().set_interstitial_min_seconds(5);
    sw::ads().set_quiet_start_seconds(5);
    std::size_t mark = sw::log::line_count();
    sw::game::load_game_settings(SW_TEST_ASSETS);
    EXPECT_EQ(sw::ads().interstitial_min_seconds(), 180);
    EXPECT_EQ(sw::ads().quiet_start_seconds(), 180);
    for (auto& l : sw::log::lines_since(mark))
        EXPECT_EQ(l.find("ads.json"), std::string::npos) << "the shipped file reads cleanly: " << l;
    // Set to 5 again, or the 180 left by the first load would hide a fallback that wrote nothing.
    sw::ads().set_interstitial_min_seconds(5);
    sw::ads().set_quiet_start_seconds(5);
    mark = sw::log::line_count();
    sw::game::load_game_settings("no-such-assets-folder");
    EXPECT_EQ(sw::ads().interstitial_min_seconds(), 180);
    EXPECT_EQ(sw::ads().quiet_start_seconds(), 180);
    // The path and the setting's name must stand in one and the same line, so the warning says
    // both which file failed and what it affects.
    bool warned = false;
    for (auto& l : sw::log::lines_since(mark))
        warned |= l.find("no-such-assets-folder/settings/ads.json: cannot be read") !=
                      std::string::npos &&
                  l.find("interstitialMinSeconds") != std::string::npos;
    EXPECT_TRUE(warned);
    sw::game::reset_game_urls();
    sw::ads().reset();
}

// Sent by a locked free-mode pick: the menu comes up with its store open on
// that machine and no offer popup over it.
TEST_F(MainMenuTest, AMachineAskedForOpensTheStoreOnIt) {
    // A static request, placed before the menu opens because opening is what uses it up. It is
    // back at -1, meaning no request, once the store has opened.
    sw::game::SelectionStoreHandler::openOnMachine = 4;
    open_menu();
    frames(1);
    EXPECT_TRUE(menu().Shop->active_self());
    EXPECT_FALSE(menu().AdsPopup->active_self());
    auto* store = w->find<sw::game::SelectionStoreHandler>();
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->currentSelected, 4);
    // Choosing machine 4 must also switch off the first machine's display, so that the two are not
    // shown together.
    EXPECT_TRUE(store->objectSelected[4]->active_self());
    EXPECT_FALSE(store->objectSelected[0]->active_self());
    EXPECT_EQ(sw::game::SelectionStoreHandler::openOnMachine, -1);
    // The next menu opens as usual.
    come_back();
    EXPECT_FALSE(menu().Shop->active_self());
}

}  // namespace
