// The shipped main menu says when progress cannot be saved, and only then.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>

#include "frontend/MainMenu_Manager.hpp"
#include "platform/audio/audio.hpp"
#include "platform/core/log.hpp"
#include "platform/core/world.hpp"
#include "platform/data/scene_loader.hpp"
#include "platform/store/settings_store.hpp"
#include "platform/ui/widgets.hpp"
#include "register_types_once.hpp"
#include "shipped_game.hpp"

namespace {

namespace fs = std::filesystem;
using sw::SettingsStore;

// Each case installs its own settings store, boots the shipped game on it and reads the notice
// from the main menu. The label's text is compared even where the notice is hidden.
TEST(SaveNotice, ShownOnTheMainMenuOnlyWhenProgressCannotBeSaved) {
    test_support::register_types_once();
    sw::log::set_quiet(true);
    std::random_device rd;
    // The process id and a random number keep test runs at the same time out of each other's
    // folder.
    const fs::path dir = fs::temp_directory_path() / ("sw-save-notice-" + std::to_string(getpid()) +
                                                      "-" + std::to_string(rd()));
    fs::create_directories(dir);
    // An ordinary file: no folder can be made beneath it, whatever rights the user has.
    std::ofstream(dir / "plain-file") << "x";
    const char* kCannotSave = "Progress cannot be saved on this device";
    // The copy of the game that got the folder first.
    std::unique_ptr<SettingsStore> other_copy;
    struct Case {
        const char* what;
        // A function rather than a ready store, so each store is opened only when its case comes
        // up.
        std::function<std::unique_ptr<SettingsStore>()> store;
        bool shown;
        const char* says;
    };
    const Case cases[] = {
        {"a store that saves", [&] { return SettingsStore::open(dir / "data"); }, false,
         kCannotSave},
        {"a store in memory by design", [] { return SettingsStore::open_in_memory(); }, false,
         kCannotSave},
        // A data folder that cannot even be made.
        {"a read-only store", [&] { return SettingsStore::open(dir / "plain-file" / "data"); },
         true, kCannotSave},
        {"a link in place of the file",
         [&] {
             // The link points at a file that exists, yet a link in this place must still count as
             // not being able to save.
             fs::create_directories(dir / "linked");
             fs::create_symlink(dir / "plain-file", dir / "linked" / "settings.sqlite");
             return SettingsStore::open(dir / "linked");
         },
         true, kCannotSave},
        {"a folder another copy holds",
         [&] {
             // The first open takes the folder and is kept outside the lambda, so it still holds
             // it while the menu runs; the second open is the one under test.
             other_copy = SettingsStore::open(dir / "shared");
             return SettingsStore::open(dir / "shared");
         },
         true, "Another copy is running: nothing is saved"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sw::reset_audio();
        // Installed before the boot, so the menu starts with this case's store.
        sw::install_settings(c.store());
        auto w = std::make_unique<sw::World>();
        ASSERT_NO_FATAL_FAILURE(test_support::boot_shipped_game(*w));
        ASSERT_TRUE(w->load_scene_now(1));
        w->run_frame(1.0 / 60);
        sw::SceneObject* notice = w->find_path("/UI/SafeArea/SaveNotice");
        ASSERT_NE(notice, nullptr);
        EXPECT_EQ(notice->active_self(), c.shown);
        sw::SceneObject* label = w->find_path("/UI/SafeArea/SaveNotice/Label");
        ASSERT_NE(label, nullptr);
        ASSERT_NE(label->get_component<sw::Text>(), nullptr);
        EXPECT_EQ(label->get_component<sw::Text>()->text(), c.says);
        // The world goes first, while its store is still installed; then the store is replaced,
        // and last the other copy lets go of the folder.
        w.reset();
        sw::install_settings(SettingsStore::open_in_memory());
        other_copy.reset();
    }
    sw::reset_audio();
    std::error_code ec;
    // With an error code, a failed clean-up does not throw and so cannot fail the test.
    fs::remove_all(dir, ec);
}

}  // namespace
