// Loads carried by contact: a pallet (a dynamic body with feet, deck and
// bricks) on the real forklift's and telehandler's kinematic tines, on
// flat ground, stepped as the game steps them.
#include <gtest/gtest.h>

#include <string>

#include "machines/ForkController.hpp"
#include "machines/TelehandlerForkliftController.hpp"
#include "platform/core/input.hpp"
#include "platform/core/log.hpp"
#include "platform/core/world.hpp"
#include "platform/data/scene_loader.hpp"
#include "platform/physics/physics.hpp"
#include "platform/physics/vehicle_controller.hpp"
#include "register_types_once.hpp"

namespace {

constexpr double kStep = 1.0 / 50.0;

// The pallet as the forklift level places it, its origin at its bottom.
const char* const kPallet = R"({"name": "Pallet", "tag": "Red",
  "transform": {"position": [0, 0, 1.75]},
  "components": [
    {"type": "Rigidbody", "mass": 400, "friction": 0.8},
    {"type": "BoxCollider", "center": [-0.49, 0.075, 0], "size": [0.12, 0.15, 1.1]},
    {"type": "BoxCollider", "center": [0, 0.075, 0], "size": [0.12, 0.15, 1.1]},
    {"type": "BoxCollider", "center": [0.49, 0.075, 0], "size": [0.12, 0.15, 1.1]},
    {"type": "BoxCollider", "center": [0, 0.175, 0], "size": [1.1, 0.05, 1.1]},
    {"type": "BoxCollider", "center": [0, 0.5, 0], "size": [1.0, 0.6, 1.0]}]})";

// The vehicle parts sit on the root and the prefab hangs below it as "Model", which is why the
// wheel paths and the tests' lookups go through that name. chassis and wheels are pasted in as
// bare JSON members, so they must come without braces or a trailing comma.
std::string machine(const std::string& name, const std::string& prefab, float mass,
                    const std::string& chassis, const std::string& wheels) {
    return R"({"name": ")" + name + R"(", "tag": "Player",
      "components": [
        {"type": "Rigidbody", "mass": )" +
           std::to_string(mass) + R"(},
        {"type": "BoxCollider", )" +
           chassis + R"(},
        {"type": "VehicleController", "wheels": ["Model/FrontWheelL", "Model/FrontWheelR",
          "Model/RearWheelL", "Model/RearWheelR"], )" +
           wheels + R"(}],
      "children": [{"prefab": "machines/)" +
           prefab + R"(", "name": "Model"}]})";
}

class ForkLoadsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test_support::register_types_once();
        sw::log::set_quiet(true);
        sw::input().clear();
    }
    void TearDown() override { sw::input().clear(); }

    void load(const std::string& machine_json) {
        // The ground box is 1 thick and centred at -0.5, which puts its top at y = 0. The pallet's
        // origin is at its bottom, so its y reads directly as height above the ground.
        const std::string text = R"({"objects": [
          {"name": "Ground", "transform": {"position": [0, -0.5, 0]},
           "components": [{"type": "BoxCollider", "size": [400, 1, 400]}]},
          )" + machine_json + ",\n" +
                                 kPallet + "]}";
        auto r = sw::load_scene_text(text, "scenes/loads.json", {SW_TEST_ASSETS, nullptr});
        ASSERT_FALSE(r.error) << r.error->message();
        // The roots are moved into the world, so the pallet is looked up there afterwards and not
        // in the result.
        for (auto& root : r.roots) w.add_root(std::move(root));
        pallet = w.find_path("/Pallet");
    }
    void run_seconds(float s) {
        // The 0.5 rounds to the nearest step. Without it 0.02f, which is slightly below 0.02,
        // would divide to just under 1 and be cut to no steps at all.
        for (int i = 0; i < static_cast<int>(s / kStep + 0.5); ++i) w.run_frame(kStep);
    }
    // Where the pallet sits along a carrying part's own axes.
    glm::vec3 on(const std::string& part) const {
        // In the part's own frame a pallet that rides along keeps the same coordinates however the
        // machine drives or turns, so any change between two readings is slip.
        return w.find_path(part)->transform().inverse_transform_point(
            pallet->transform().position());
    }

    sw::World w;
    sw::SceneObject* pallet = nullptr;
};

TEST_F(ForkLoadsTest, APalletRidesOnRaisedForksWhileTheForkliftDrivesAndTurns) {
    load(machine("Forklift", "forklift.json", 3500,
                 R"("center": [0, 0.9, -0.3], "size": [1.3, 1.1, 2.4])",
                 R"("wheelRadius": 0.33, "wheelRadii": [0.35, 0.35, 0.3, 0.3], "topSpeed": 18)"));
    // Lets machine and pallet settle before the lift. The tines enter between the pallet's feet,
    // whose gaps are 0.37 wide (0.06 to 0.43 on each side), and take the weight under the deck,
    // 0.15 above its bottom.
    run_seconds(0.5);
    auto* forks = w.find_path("/Forklift/Model")->get_component<sw::game::ForkController>();
    forks->pointerdown1();
    run_seconds(1.2);
    forks->pointerup1();
    run_seconds(0.5);
    // An assertion that ends the test, since the seat and the drive mean nothing if the pallet was
    // left on the ground.
    ASSERT_GT(pallet->transform().position().y, 0.45f) << "lifted by the tines";
    const glm::vec3 seat = on("/Forklift/Model/Mast/Forks");

    // Driving belongs to the root object, while the fork controller sits on the Model child.
    auto* drive = w.find_path("/Forklift")->get_component<sw::VehicleController>();
    drive->set_throttle(1.0f);
    run_seconds(3.0);  // at its top speed, 18 km/h
    EXPECT_GT(drive->speed_kmh(), 15.0f);
    drive->set_steer(0.3f);  // a gentle turn
    run_seconds(3.0);
    drive->set_steer(0.0f);
    drive->set_throttle(0.0f);
    run_seconds(4.0);  // rolls to a stop on engine braking
    const glm::vec3 now = on("/Forklift/Model/Mast/Forks");
    EXPECT_LT(glm::length(now - seat), 0.2f) << "still on the forks, where it was put";
    // The forklift started at the origin, so this length is its distance from the start. It shows
    // that the pallet stayed put through a real drive and not beside a machine that barely moved.
    EXPECT_GT(glm::length(w.find_path("/Forklift")->transform().position()), 15.0f);

    // Rammed into a wall at speed, it slides off the front.
    drive->set_throttle(1.0f);
    // Position and heading are read after the turn, so the wall stands across the path the
    // forklift is on now.
    const glm::vec3 at = w.find_path("/Forklift")->transform().position();
    const glm::vec3 ahead = w.find_path("/Forklift")->transform().forward();
    sw::SceneObject& wall = w.create_object("Wall");
    // A low bar 9 m ahead: 0.3 high and centred 0.45 up, it spans 0.30 to 0.60 above the
    // forklift's origin. Sharing the forklift's rotation sets its 4 m width square to the travel.
    wall.transform().set_position(at + ahead * 9.0f + glm::vec3(0, 0.45f, 0));
    wall.transform().set_rotation(w.find_path("/Forklift")->transform().rotation());
    sw::add_registered<sw::BoxCollider>(wall)->size = {4.0f, 0.3f, 0.3f};
    // At 18 km/h, or 5 m/s, the 9 m take about 1.8 s, which leaves time to gain speed first and
    // for the pallet to drop afterwards.
    run_seconds(4.0);
    EXPECT_LT(pallet->transform().position().y, 0.3f) << "knocked off onto the ground";
}

TEST_F(ForkLoadsTest, APalletSlidesOffTheTelehandlersForksWhenTheyAreTippedForward) {
    load(machine("Telehandler", "telehandler.json", 8000,
                 R"("center": [0, 1.2, 0], "size": [2.1, 1.3, 4.0])",
                 R"("wheelRadius": 0.6, "topSpeed": 30)"));
    run_seconds(0.02);
    // Put the pallet round the tines of the lowered carriage.
    sw::SceneObject* frame = w.find_path("/Telehandler/Model/Boom/Inner/Carriage/Frame");
    // Position and rotation both come from the frame, so the pallet lines up with the tines
    // however the carriage is posed. The second that follows lets it come to rest on them.
    pallet->transform().set_position(frame->transform().transform_point({0, -0.575f, 0.73f}));
    pallet->transform().set_rotation(frame->transform().rotation());
    run_seconds(1.0);
    auto* boom =
        w.find_path("/Telehandler/Model")->get_component<sw::game::TelehandlerForkliftController>();
    boom->pointerdown1();
    run_seconds(3.0);
    boom->pointerup1();
    run_seconds(0.5);
    const float lifted = pallet->transform().position().y;
    EXPECT_GT(lifted, 1.0f) << "raised with the boom, the forks kept level";
    const glm::vec3 seat = on("/Telehandler/Model/Boom/Inner/Carriage/Frame");
    // 0.73 is the depth it was placed at, so the lift itself has not made it creep along the
    // tines.
    EXPECT_NEAR(seat.z, 0.73f, 0.2f);

    sw::input().set_key("End", true);  // tilt forward
    sw::input().new_frame();
    run_seconds(2.0);
    // The half metre allows for height lost as the forks tip. As lifted is over 1, the bound stays
    // above 0.5 and a pallet on the ground can't meet it.
    EXPECT_GT(pallet->transform().position().y, lifted - 0.5f) << "24 degrees forward: it holds";
    // End is still down, so the tilt goes on from where the last check left it. The key is let go
    // only after the slide, and two more seconds give the pallet time to land.
    run_seconds(4.0);
    sw::input().set_key("End", false);
    sw::input().new_frame();
    run_seconds(2.0);
    EXPECT_LT(pallet->transform().position().y, 0.3f) << "slid off and fell to the ground";
}

}  // namespace
