// Every scene and prefab the game ships must load: a bad one is caught here,
// not by a player.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <regex>
#include <set>
#include <string>

#include "app/game_types.hpp"
#include "frontend/LevelSelection.hpp"
#include "levelplay/GameplayScript_Handler.hpp"
#include "levelplay/LevelTask.hpp"
#include "levelplay/TaskHandeler.hpp"
#include "platform/backend/sdl_audio.hpp"
#include "platform/core/input.hpp"
#include "platform/core/log.hpp"
#include "platform/data/registry.hpp"
#include "platform/data/scene_loader.hpp"
#include "platform/ui/ui.hpp"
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
        // Levels, and the pieces of a mode's own folder that they place (a
        // machine rig's pedals, a river that fails the level, a rubble zone's
        // task line), call into the gameplay scene's objects: they load with it
        // above.
        if (rel.starts_with("levels/") ||
            (rel.starts_with("pieces/") && rel.find('/', 7) != std::string::npos))
            continue;
        std::string text = R"({"objects": [{"prefab": ")" + rel + R"("}]})";
        auto r = sw::load_scene_text(text, "scenes/prefab-check.json", shipped());
        EXPECT_FALSE(r.error) << r.error->message();
    }
}

}  // namespace

namespace {

// The level grid cannot load the gameplay scene to count its levels, so it
// carries its own counts: they must be the gameplay scene's.
TEST(ShippedScenes, TheLevelGridCountsTheGameplaySceneLevels) {
    auto grid = sw::load_scene_file("scenes/level_selection.json", shipped());
    auto play = sw::load_scene_file("scenes/gameplay.json", shipped());
    ASSERT_FALSE(grid.error) << grid.error->message();
    ASSERT_FALSE(play.error) << play.error->message();
    const sw::game::LevelSelection* screen = nullptr;
    const sw::game::GameplayScript_Handler* game = nullptr;
    for (auto& root : grid.roots)
        if (auto* c = root->get_component<sw::game::LevelSelection>()) screen = c;
    for (auto& root : play.roots)
        if (auto* c = root->get_component<sw::game::GameplayScript_Handler>()) game = c;
    ASSERT_TRUE(screen);
    ASSERT_TRUE(game);
    const std::vector<int> lists{
        static_cast<int>(game->Levels.size()), static_cast<int>(game->RoadLevels.size()),
        static_cast<int>(game->HouseLevels.size()), static_cast<int>(game->Destructable.size())};
    EXPECT_EQ(screen->levelCounts, lists);
    for (int n : lists) EXPECT_LE(n, static_cast<int>(screen->Levels.size()));
}

// A task line's hint must name a key the game reads and, for a touch screen,
// a button label that the level's machine really shows.
TEST(ShippedScenes, TaskHintsNameRealKeysAndTheMachinesButtons) {
    auto play = sw::load_scene_file("scenes/gameplay.json", shipped());
    ASSERT_FALSE(play.error) << play.error->message();
    auto walk = [](const sw::SceneObject& o, const std::function<void(const sw::SceneObject&)>& f) {
        std::function<void(const sw::SceneObject&)> go = [&](const sw::SceneObject& x) {
            f(x);
            for (auto& c : x.children()) go(*c);
        };
        go(o);
    };
    const std::regex hint(R"(\{([^{}|]+)\|([^{}]+)\})");
    int hints = 0;
    for (auto& root : play.roots) {
        if (root->name() != "Levels") continue;
        for (auto& mode : root->children())
            for (auto& level : mode->children()) {
                std::set<std::string> labels;
                walk(*level, [&](const sw::SceneObject& o) {
                    if (o.name() != "Controls") return;
                    walk(o, [&](const sw::SceneObject& t) {
                        if (auto* text = t.get_component<sw::Text>()) labels.insert(text->text());
                    });
                });
                walk(*level, [&](const sw::SceneObject& o) {
                    auto* task = o.get_component<sw::game::LevelTask>();
                    if (!task) return;
                    const std::string& line = task->TaskDiscription;
                    bool ok = false;
                    sw::game::task_words(line, sw::InputDevice::touch, &ok);
                    EXPECT_TRUE(ok) << o.path() << ": " << line;
                    for (std::sregex_iterator m(line.begin(), line.end(), hint), end; m != end;
                         ++m) {
                        ++hints;
                        EXPECT_TRUE(sw::known_key((*m)[1].str())) << o.path() << ": " << line;
                        EXPECT_TRUE(labels.count((*m)[2].str()))
                            << o.path() << ": no button says \"" << (*m)[2].str() << "\"";
                    }
                    EXPECT_EQ(line.find("(R)"), std::string::npos) << o.path() << ": " << line;
                });
            }
    }
    EXPECT_GE(hints, 7);
}

}  // namespace
