// Every scene and prefab the game ships must load: a bad one is caught here,
// not by a player.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/game_types.hpp"
#include "platform/backend/sdl_audio.hpp"
#include "platform/core/log.hpp"
#include "platform/data/registry.hpp"
#include "platform/data/scene_loader.hpp"
#include "register_types_once.hpp"

namespace {

namespace fs = std::filesystem;

sw::SceneSource shipped() {
    test_support::register_types_once();
    return {SW_TEST_ASSETS, nullptr};
}

TEST(ShippedScenes, EverySceneInTheListLoads) {
    // With the generated clips known, every clip name in scene data is checked.
    ASSERT_TRUE(sw::sdl_audio::register_generated_clips());
    sw::LoadError error;
    auto list = sw::load_scene_list(shipped(), error);
    ASSERT_TRUE(list) << error.message();
    ASSERT_FALSE(list->scenes.empty());
    std::vector<std::string> files;
    for (auto& s : list->scenes) files.push_back(s.file);
    if (!list->persistent.empty()) files.push_back(list->persistent);
    for (auto& file : files) {
        auto r = sw::load_scene_file(file, shipped());
        EXPECT_FALSE(r.error) << r.error->message();
        EXPECT_FALSE(r.roots.empty()) << file;
    }
}

TEST(ShippedScenes, EveryPrefabLoads) {
    ASSERT_TRUE(sw::sdl_audio::register_generated_clips());
    fs::path prefabs = fs::path(SW_TEST_ASSETS) / "prefabs";
    if (!fs::exists(prefabs)) GTEST_SKIP() << "no prefabs yet";
    for (auto& entry : fs::recursive_directory_iterator(prefabs)) {
        if (entry.path().extension() != ".json") continue;
        std::string rel = fs::relative(entry.path(), prefabs).generic_string();
        // Levels call into the gameplay scene's objects; they load with it above.
        if (rel.starts_with("levels/")) continue;
        std::string text = R"({"objects": [{"prefab": ")" + rel + R"("}]})";
        auto r = sw::load_scene_text(text, "scenes/prefab-check.json", shipped());
        EXPECT_FALSE(r.error) << r.error->message();
    }
}

}  // namespace
