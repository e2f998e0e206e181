// The store's machine strip: a horizontal list of the machines under the
// header; its arrows and chips show a machine, and it follows the one on show.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/SelectionStoreHandler.hpp"
#include "platform/core/log.hpp"
#include "platform/core/world.hpp"
#include "platform/data/scene_loader.hpp"
#include "platform/store/settings_store.hpp"
#include "platform/ui/ui.hpp"
#include "progress/StoreScriptHandler.hpp"
#include "progress/StoredKeys.hpp"
#include "register_types_once.hpp"

namespace {

using sw::game::SelectionStoreHandler;
using sw::game::StoreScriptHandler;

// Holds the store panel with all seven machines and no coins stored, so only machine 0 is owned.
// Unlike a bare on_click call, clicks sent through the event system need the screen and a laid-out
// frame, which SetUp provides.
class MachineStripTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test_support::register_types_once();
        sw::log::set_quiet(true);
        sw::install_settings(sw::SettingsStore::open_in_memory());
        // The screen and the event system are shared by the whole process, so they are reset here
        // and again in TearDown.
        sw::screen().reset();
        sw::event_system().reset();
        StoreScriptHandler::storeScript = nullptr;
        auto& wallet = w.create_object("Wallet");
        sw::add_registered<StoreScriptHandler>(wallet)->costOfProduct = {0,    300,  500, 800,
                                                                         1200, 1500, 2000};
        auto r = sw::load_scene_text(R"({"objects": [{"prefab": "ui/store_panel.json"}]})",
                                     "scenes/t.json", {SW_TEST_ASSETS, nullptr});
        ASSERT_FALSE(r.error) << r.error->message();
        for (auto& root : r.roots) w.add_root(std::move(root));
        w.find_path("/StorePanel")->set_active(true);
        frames(1);
        store = w.find<SelectionStoreHandler>();
        list = w.find_path(kView)->get_component<sw::ListView>();
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can use both
        // pointers unchecked.
        ASSERT_TRUE(store && list);
    }
    void TearDown() override {
        sw::event_system().reset();
        sw::screen().reset();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) w.run_frame(1.0 / 60);
    }
    sw::SceneObject& at(const std::string& path) const {
        sw::SceneObject* o = w.find_path("/StorePanel/" + path);
        EXPECT_NE(o, nullptr) << path;
        return *o;
    }
    bool shown(const std::string& path) const { return at(path).active_self(); }
    // The number in the chip's name is the machine's index in objectSelected.
    sw::SceneObject& chip(int i) const {
        return at("SafeArea/MachineList/View/Chips/Chip" + std::to_string(i));
    }
    int machine_on_show() const {
        int on = -1, count = 0;
        for (int i = 0; i < static_cast<int>(store->objectSelected.size()); ++i)
            if (store->objectSelected[i]->active_self()) on = i, ++count;
        EXPECT_LE(count, 1) << "two machines on show";
        return on;
    }

    static constexpr const char* kView = "/StorePanel/SafeArea/MachineList/View";
    sw::World w;
    SelectionStoreHandler* store = nullptr;
    sw::ListView* list = nullptr;
};

TEST_F(MachineStripTest, OneChipForEachMachineInMachineOrder) {
    const std::vector<std::string> names{"ROLLER",   "STONE LIFTER", "PICKUP", "CEMENT TRUCK",
                                         "FORKLIFT", "TELEHANDLER",  "LOADER"};
    ASSERT_EQ(store->objectSelected.size(), names.size());
    for (int i = 0; i < static_cast<int>(names.size()); ++i)
        EXPECT_EQ(chip(i).find_child("Label")->get_component<sw::Text>()->text(), names[i]);
    // The loop above finds the seven named chips; this count rules out an extra one.
    EXPECT_EQ(w.find_path(kView)->find_child("Chips")->children().size(), names.size());
}

struct JumpCase {
    std::string name;
    int from, to;
    bool left, right;  // the browse arrows afterwards
    bool owned;
};

class MachineStripJump : public MachineStripTest, public ::testing::WithParamInterface<JumpCase> {};

TEST_P(MachineStripJump, AChipShowsItsMachineWithTheArrowsAndPriceItNeeds) {
    const JumpCase& c = GetParam();
    // The store opens on machine 0, so c.from steps to the right arrive at c.from.
    for (int i = 0; i < c.from; ++i) store->leftRightState(true);
    // The chip's own list, wherever the strip is scrolled to.
    chip(c.to).get_component<sw::Button>()->on_click.invoke();
    EXPECT_EQ(store->currentSelected, c.to);
    EXPECT_EQ(machine_on_show(), c.to);
    EXPECT_EQ(shown("LeftArrow"), c.left);
    EXPECT_EQ(shown("RightArrow"), c.right);
    EXPECT_EQ(shown("Bottom/SelectButton"), c.owned);
    EXPECT_EQ(shown("Bottom/BuyButton"), !c.owned);
}

// LastToFirst is the only case that ends on an owned machine, since nothing but machine 0 is owned
// here. MiddleToItself makes sure that a tap on the machine already on show does not hide its
// model.
INSTANTIATE_TEST_SUITE_P(
    Jumps, MachineStripJump,
    ::testing::Values(JumpCase{"FirstToMiddle", 0, 2, true, true, false},
                      // Browsing there from the left would leave the left arrow
                      // shown; a jump from the first machine must show it too.
                      JumpCase{"FirstToLast", 0, 6, true, false, false},
                      JumpCase{"LastToFirst", 6, 0, false, true, true},
                      JumpCase{"MiddleToItself", 3, 3, true, true, false}),
    [](const auto& info) { return info.param.name; });

TEST_F(MachineStripTest, AnIndexOutsideTheMachinesStopsTheStepAndChangesNothing) {
    // Starting from machine 1 rather than 0 means a bad index that was quietly turned into 0 would
    // show up as a change.
    store->leftRightState(true);
    // The two values just outside the valid range of 0 to 6. The throw has to come before anything
    // is altered, since the index, the model and both arrows are compared afterwards.
    for (int bad : {-1, 7}) {
        EXPECT_THROW(store->showMachine(bad), sw::StepError) << bad;
        EXPECT_EQ(store->currentSelected, 1);
        EXPECT_EQ(machine_on_show(), 1);
        EXPECT_TRUE(shown("LeftArrow"));
        EXPECT_TRUE(shown("RightArrow"));
    }
}

// A tap on a strip arrow shows the previous or next machine; the strip
// follows whatever is on show: its chip coloured and scrolled into view.
TEST_F(MachineStripTest, TheArrowsStepTheMachineAndTheStripFollows) {
    // Measured once, because the chips move when the strip scrolls while the view stays where it
    // is.
    const sw::PixelRect view = *sw::pixel_rect(*w.find_path(kView));
    const auto chip_colour = [&](int i) { return chip(i).get_component<sw::Image>()->color; };
    const auto in_view = [&](int i) {
        const sw::PixelRect r = *sw::pixel_rect(chip(i));
        // Both edges of the chip must lie inside the view; the hundredth of a pixel allows for
        // float rounding.
        return r.x >= view.x - 0.01f && r.right() <= view.right() + 0.01f;
    };
    EXPECT_EQ(chip_colour(0), store->chipShownColor);
    EXPECT_EQ(chip_colour(1), store->chipColor);
    // The click has to be accepted even with no earlier machine to go to; it just leaves machine 0
    // on show.
    ASSERT_TRUE(sw::event_system().click(at("SafeArea/MachineList/ScrollBack")));
    EXPECT_EQ(machine_on_show(), 0) << "nothing before the first machine";
    for (int i = 1; i <= 6; ++i) {
        ASSERT_TRUE(sw::event_system().click(at("SafeArea/MachineList/ScrollAhead")));
        // The strip is given a frame to scroll before the chip's position is measured.
        frames(1);
        EXPECT_EQ(machine_on_show(), i);
        EXPECT_EQ(chip_colour(i), store->chipShownColor) << i;
        // The chip left behind must go back to the plain colour, or two would look chosen.
        EXPECT_EQ(chip_colour(i - 1), store->chipColor) << i;
        EXPECT_TRUE(in_view(i)) << "chip " << i << " scrolled into view";
    }
    EXPECT_FALSE(shown("RightArrow"));
    ASSERT_TRUE(sw::event_system().click(at("SafeArea/MachineList/ScrollAhead")));
    EXPECT_EQ(machine_on_show(), 6) << "nothing after the last machine";
    // 1 is the far right end of the list and 0 its start.
    EXPECT_EQ(list->horizontal_normalized_position(), 1.0f);
    // The big browse arrows move the strip too, and the strip's back arrow
    // brings the first chip back into view.
    ASSERT_TRUE(sw::event_system().click(at("LeftArrow")));
    frames(1);
    EXPECT_EQ(chip_colour(5), store->chipShownColor);
    // The left arrow moved from 6 to 5, so five steps back arrive at machine 0.
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(sw::event_system().click(at("SafeArea/MachineList/ScrollBack")));
    frames(1);
    EXPECT_EQ(machine_on_show(), 0);
    EXPECT_EQ(list->horizontal_normalized_position(), 0.0f);
    EXPECT_TRUE(in_view(0));
}

}  // namespace
