// The persistent objects the game makes at start-up: the wallet and the
// audio manager must be registered before any scene's first frame.
#include <gtest/gtest.h>

#include <string>

#include "app/game_types.hpp"
#include "frontend/SoundManager.hpp"
#include "platform/audio/audio.hpp"
#include "platform/core/log.hpp"
#include "platform/core/world.hpp"
#include "platform/data/registry.hpp"
#include "platform/data/scene_loader.hpp"
#include "platform/store/settings_store.hpp"
#include "progress/StoreScriptHandler.hpp"
#include "register_types_once.hpp"

namespace {

using sw::game::SoundManager;
using sw::game::StoreScriptHandler;

TEST(BootObjects, WalletAndAudioManagerAreReadyForTheFirstScene) {
    test_support::register_types_once();
    sw::install_settings(sw::SettingsStore::open_in_memory());
    sw::reset_audio();
    sw::log::set_quiet(true);
    // Loads the scene file from the assets folder rather than one made up in the test, so the
    // checks below also guard the values written in that data.
    auto r = sw::load_scene_file("scenes/boot.json", {SW_TEST_ASSETS, nullptr});
    ASSERT_FALSE(r.error) << r.error->message();
    sw::World w;
    // The world takes ownership of each root, which is then marked to outlive scene changes; the
    // persistent count at the end relies on this.
    for (auto& root : r.roots) w.keep_across_scenes(w.add_root(std::move(root)));
    // One frame is enough for both objects to have set their static references, which are read
    // next.
    w.run_frame(1.0 / 60);

    StoreScriptHandler* wallet = StoreScriptHandler::storeScript.get();
    ASSERT_NE(wallet, nullptr);
    // One reward per level index of the longest mode; one price per machine.
    const auto& rewards = wallet->rewardPerLevels;
    const auto& prices = wallet->costOfProduct;
    EXPECT_GE(rewards.size(), 10u);
    // An assertion that stops the test, because the lines below index into the list.
    ASSERT_GE(prices.size(), 7u);
    EXPECT_EQ(prices[0], 0) << "the first machine is free";
    // Prices must rise strictly, so with a free first machine each later one costs something.
    // Rewards further down may repeat from one level to the next but not fall.
    for (std::size_t i = 1; i < prices.size(); ++i) EXPECT_GT(prices[i], prices[i - 1]) << i;
    EXPECT_GT(rewards[0], 0);
    for (std::size_t i = 1; i < rewards.size(); ++i) EXPECT_GE(rewards[i], rewards[i - 1]) << i;

    SoundManager* sound = SoundManager::_SoundManager.get();
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->mainMenuSound, "menu_music");
    EXPECT_EQ(sound->gamePlaySound, "gameplay_music");
    EXPECT_EQ(sound->buttonClick, "click");
    EXPECT_EQ(sound->levelFailed, "level_failed");
    EXPECT_EQ(sound->levelComplete, "level_complete");
    // The wallet and the audio manager are the two roots expected; a third object in the file, or
    // one that removed itself during the frame, would show here.
    EXPECT_EQ(w.persistent_roots().size(), 2u);
}

}  // namespace
