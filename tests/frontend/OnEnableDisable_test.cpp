// The store's showcase and its camera follow the store panel.
#include "frontend/OnEnableDisable.hpp"

#include <gtest/gtest.h>

#include "app/game_types.hpp"
#include "platform/core/log.hpp"
#include "platform/core/world.hpp"
#include "platform/data/scene_loader.hpp"
#include "platform/store/settings_store.hpp"
#include "progress/StoreScriptHandler.hpp"
#include "register_types_once.hpp"

namespace {

class StoreShowcaseTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test_support::register_types_once();
        sw::log::set_quiet(true);
        sw::install_settings(sw::SettingsStore::open_in_memory());
        // This pointer is static while the world is rebuilt for each test, so it is cleared to
        // keep a handler from an earlier world from carrying over.
        sw::game::StoreScriptHandler::storeScript = nullptr;
        auto& wallet = w.create_object("Wallet");
        // The handler and its seven prices exist before the store panel is loaded, so they are in
        // place when the panel's components first run.
        sw::add_registered<sw::game::StoreScriptHandler>(wallet)->costOfProduct = {0, 1, 2, 3,
                                                                                   4, 5, 6};
        // A one-object scene that names the prefab, so the tests check the hierarchy and wiring
        // stored in the asset.
        auto r = sw::load_scene_text(R"({"objects": [{"prefab": "ui/store_panel.json"}]})",
                                     "scenes/t.json", {SW_TEST_ASSETS, nullptr});
        ASSERT_FALSE(r.error) << r.error->message();
        // The world takes ownership here; panel and showcase below are plain pointers into it and
        // are valid as long as w keeps those objects.
        for (auto& root : r.roots) w.add_root(std::move(root));
        w.run_frame(1.0 / 60);
        panel = w.find_path("/StorePanel");
        showcase = w.find_path("/StorePanel/Showcase");
        ASSERT_TRUE(panel && showcase);
    }

    // Gives null when the path or the component is missing, so tests assert on it before
    // dereferencing.
    sw::Camera* store_camera() const {
        sw::SceneObject* o = w.find_path("/StorePanel/Showcase/SelectionCamera");
        return o ? o->get_component<sw::Camera>() : nullptr;
    }

    sw::World w;
    sw::SceneObject* panel = nullptr;
    sw::SceneObject* showcase = nullptr;
};

TEST_F(StoreShowcaseTest, HiddenUntilThePanelShowsThenFollowsIt) {
    EXPECT_FALSE(showcase->active_self());
    ASSERT_NE(store_camera(), nullptr);
    sw::Canvas* canvas = panel->get_component<sw::Canvas>();
    ASSERT_NE(canvas, nullptr);

    // The second round shows that closing the panel leaves it able to open again with the same
    // result.
    for (int round = 0; round < 2; ++round) {
        panel->set_active(true);
        w.run_frame(1.0 / 60);
        EXPECT_TRUE(showcase->active_self());
        EXPECT_TRUE(store_camera()->object().active_in_hierarchy());
        EXPECT_EQ(canvas->render_mode, sw::RenderMode::overlay);
        // The canvas has to refer to the store camera even though its render mode stays overlay.
        EXPECT_EQ(canvas->camera.get(), &store_camera()->object());

        panel->set_active(false);
        w.run_frame(1.0 / 60);
        EXPECT_FALSE(showcase->active_self());
        EXPECT_EQ(canvas->render_mode, sw::RenderMode::overlay);
    }
}

TEST_F(StoreShowcaseTest, TheStoreCameraFramesOnlyThePanelsStageAboveTheMainCamera) {
    sw::Camera* cam = store_camera();
    ASSERT_NE(cam, nullptr);
    EXPECT_GT(cam->depth, 0.0f);
    EXPECT_NE(cam->object().tag(), "MainCamera");
    // Inside the screen, between the header and the bottom bar.
    EXPECT_GT(cam->viewport_position.y, 0.0f);
    // Position and size are fractions of the screen, so their sum is the top edge: a y of 0.1 with
    // a height of 0.7 would end at 0.8 and pass.
    EXPECT_LT(cam->viewport_position.y + cam->viewport_size.y, 1.0f);
}

TEST_F(StoreShowcaseTest, MissingShowcaseIsLoggedAndThePanelStillShows) {
    auto* od = panel->get_component<sw::game::OnEnableDisable>();
    ASSERT_NE(od, nullptr);
    // Cleared before the panel is activated, because activation is when the component needs the
    // showcase.
    od->Guns = nullptr;
    const auto before = sw::log::line_count();
    panel->set_active(true);
    w.run_frame(1.0 / 60);
    EXPECT_TRUE(panel->active_in_hierarchy());
    bool logged = false;
    // Looks just at lines written since the mark, and accepts any that names the component, so the
    // message can be reworded.
    for (const auto& line : sw::log::lines_since(before))
        if (line.find("OnEnableDisable") != std::string::npos) logged = true;
    EXPECT_TRUE(logged);
}

}  // namespace
