#pragma once
// Boots a world as the program does: the shipped scene list and the objects
// kept across scenes, so a test can then load any scene by number.
#include <gtest/gtest.h>

#include <utility>

#include "platform/core/world.hpp"
#include "platform/data/scene_loader.hpp"

namespace test_support {

inline void boot_shipped_game(sw::World& w) {
    sw::SceneSource source{SW_TEST_ASSETS, &w};
    sw::LoadError error;
    auto list = sw::load_scene_list(source, error);
    ASSERT_TRUE(list) << error.message();
    w.set_scene_list(list->scenes, [source](const sw::SceneInfo& info) {
        return sw::make_scene_job(info.file, source);
    });
    auto boot = sw::load_scene_file(list->persistent, source);
    ASSERT_FALSE(boot.error) << boot.error->message();
    for (auto& root : boot.roots) w.keep_across_scenes(w.add_root(std::move(root)));
}

}  // namespace test_support
