/*
 * Drives vehicles, and the camera that follows them, through whole scenes at fifty physics steps a
 * second and compares speeds, angles and positions with worked limits. The builders at the top put
 * scene JSON together from a ground, a hidden canvas of pedals and one or more machines. load()
 * turns that into world objects and runs one frame, after which the last enabled vehicle is the
 * one the player drives. Tests act through pedals, keys, axes or the controller's own setters, and
 * time passes just by running frames. The camera fixture builds on the vehicle one, because a
 * camera without a target follows the current vehicle. Input, screen and event system are shared
 * by the process and are reset before a test.
 */
#include "platform/physics/vehicle_controller.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#define SDL_MAIN_HANDLED
#include <SDL2/SDL.h>

#include "platform/backend/sdl_input.hpp"
#include "platform/core/input.hpp"
#include "platform/core/log.hpp"
#include "platform/core/world.hpp"
#include "platform/data/scene_loader.hpp"
#include "platform/physics/follow_camera.hpp"
#include "platform/physics/physics.hpp"
#include "platform/physics/speed_readout.hpp"
#include "platform/ui/ui.hpp"
#include "window/sdl_events.hpp"

namespace {

constexpr double kStep = 1.0 / 50.0;  // one physics step a frame
// Must stay the inverse of kStep, because the helpers turn seconds into frame counts with it.
constexpr int kPerSecond = 50;

// A machine of 8 t: four wheels of 0.55 m, the chassis box 0.7 m clear of
// the ground. `extra` adds controller fields.
std::string machine(const std::string& name, float x, float z, const std::string& extra = "") {
    // The wheel centres sit at 0.55 m, the same as the radius, so the tyres just touch the ground
    // at y 0 while the machine's origin is at 0.
    auto wheel = [](const char* n, float wx, float wz) {
        return std::string(R"({"name": ")") + n + R"(", "transform": {"position": [)" +
               std::to_string(wx) + ", 0.55, " + std::to_string(wz) + "]}}";
    };
    // `extra` goes in right behind the last controller field, so it is either empty or starts with
    // a comma, as in `, "topSpeed": 30`. The 0.7 m of clearance is the box centre at 1.3 less half
    // its height of 1.2.
    return R"({"name": ")" + name + R"(", "tag": "Player",
        "transform": {"position": [)" +
           std::to_string(x) + ", 0, " + std::to_string(z) + R"(]},
        "components": [
          {"type": "Rigidbody", "mass": 8000},
          {"type": "BoxCollider", "size": [2.4, 1.2, 4.6], "center": [0, 1.3, 0]},
          {"type": "VehicleController", "wheelRadius": 0.55,
           "wheels": ["FL", "FR", "RL", "RR"],
           "accelerateButton": "/DrivingCanvas/Accelerate",
           "brakeButton": "/DrivingCanvas/Brake",
           "leftButton": "/DrivingCanvas/Left",
           "rightButton": "/DrivingCanvas/Right",
           "drivingCanvas": "/DrivingCanvas")" +
           extra + R"(}],
        "children": [)" +
           wheel("FL", -1.2f, 1.6f) + "," + wheel("FR", 1.2f, 1.6f) + "," +
           wheel("RL", -1.2f, -1.6f) + "," + wheel("RR", 1.2f, -1.6f) + "]}";
}

// A pedal is 150 pixels wide, and the callers space them at x 50, 250, 800 and 1000, so they do
// not overlap. That matters because a press is refused when another widget lies on top.
std::string pedal(const char* name, int x) {
    return std::string(R"({"name": ")") + name + R"(", "components": [
        {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
         "anchoredPosition": [)" +
           std::to_string(x) + R"(, 500], "sizeDelta": [150, 150]},
        {"type": "Image"}, {"type": "Button"}]})";
}

// Ground 400 m square, the driving canvas (hidden until a machine comes up)
// and the given objects after them.
std::string scene(const std::vector<std::string>& objects) {
    // The ground box is 1 m thick and centred at -0.5, which puts its top at y 0. Its 400 m reach
    // 200 m to either side of the origin, the room that fast runs have from their start at z -150.
    std::string s = R"({"objects": [
        {"name": "Ground", "transform": {"position": [0, -0.5, 0]},
         "components": [{"type": "BoxCollider", "size": [400, 1, 400]}]},
        {"name": "DrivingCanvas", "active": false, "components": [{"type": "Canvas"}],
         "children": [)" +
                    pedal("Accelerate", 1000) + "," + pedal("Brake", 800) + "," +
                    pedal("Left", 50) + "," + pedal("Right", 250) + "]}";
    // Ground and canvas come first, so a comma in front of each further object is right and an
    // empty list still gives valid JSON.
    for (auto& o : objects) s += "," + o;
    return s + "]}";
}

float tilt_degrees(const sw::SceneObject& o) {
    // Rounding can push the dot product just past 1, where acos returns NaN, hence the clamp.
    float c = std::clamp(glm::dot(o.transform().up(), glm::vec3(0, 1, 0)), -1.0f, 1.0f);
    return glm::degrees(std::acos(c));
}

// Heading about up, degrees, continuous across turns.
struct Heading {
    float total = 0.0f, last = 0.0f;
    bool started = false;
    // The first sample only sets the starting direction. After that the shortest difference is
    // added, so going from 179 to -179 degrees counts as 2 and not as -358. Samples must therefore
    // be less than half a turn apart.
    void add(const sw::SceneObject& o) {
        glm::vec3 f = o.transform().forward();
        // With x before z the heading is 0 along +z and 90 along +x, so a turn to the right counts
        // as positive.
        float now = glm::degrees(std::atan2(f.x, f.z));
        if (started) total += sw::delta_angle(last, now);
        last = now;
        started = true;
    }
};

// A slow zone as level data makes one: entering it lowers the current
// vehicle's top speed.
struct SlowZone : sw::Behaviour {
    SW_COMPONENT(SlowZone)
  public:
    void on_trigger_enter(sw::SceneObject&) override {
        // There is no current vehicle while none is enabled, so the pointer is checked first.
        if (auto* v = sw::VehicleController::current()) v->set_top_speed(8);
    }
};

class VehicleTest : public ::testing::Test {
  protected:
    void SetUp() override {
        sw::register_ui_types(sw::types());
        sw::register_physics_types(sw::types());
        sw::screen().reset();
        sw::event_system().reset();
        sw::input().clear();
        sw::log::set_quiet(true);
        log_from = sw::log::line_count();
        // The world calls this as part of its frame, which moves the shared input on to the next
        // one. A key set between two frames is therefore seen by the controller a frame later.
        w.input_hook = [] { sw::input().new_frame(); };
    }
    void TearDown() override {
        // Closing the pads lets go of their axes, so it comes before the shared input is cleared.
        sw::sdl_input::close();
        sw::event_system().reset();
        sw::input().clear();
        sw::log::set_quiet(false);
    }

    // A failed ASSERT leaves this helper but not the test that called it. The frame at the end
    // lets the vehicle come up and show its pedals, which press() depends on.
    void load(const std::vector<std::string>& objects) {
        auto r = sw::load_scene_text(scene(objects), "scenes/vehicle.json", {});
        ASSERT_FALSE(r.error) << r.error->message();
        for (auto& root : r.roots) w.add_root(std::move(root));
        run_frames(1);
    }
    // Returns a reference, so the path must name an object that is already in the world.
    sw::SceneObject& object(const std::string& path) {
        sw::SceneObject* o = w.find_path(path);
        EXPECT_NE(o, nullptr) << path;
        return *o;
    }
    sw::VehicleController& vehicle(const std::string& name) {
        return *object("/" + name).get_component<sw::VehicleController>();
    }
    // Goes through the event system as a finger would, so the pedal has to be on screen and
    // uncovered, and `why` gives the reason when it is not. It stays down from frame to frame
    // until release(), and several pedals can be held together.
    void press(const std::string& pedal_name) {
        std::string why;
        ASSERT_TRUE(sw::event_system().down(object("/DrivingCanvas/" + pedal_name), why)) << why;
    }
    void release(const std::string& pedal_name) {
        std::string why;
        ASSERT_TRUE(sw::event_system().up(object("/DrivingCanvas/" + pedal_name), why)) << why;
    }
    // `each` runs after the frame, so it sees the state that this frame produced.
    void run_frames(int n, const std::function<void()>& each = {}) {
        for (int i = 0; i < n; ++i) {
            w.run_frame(kStep);
            if (each) each();
        }
    }
    void run_seconds(float s, const std::function<void()>& each = {}) {
        // Rounded instead of cut off, so that a time like 0.26 s is 13 frames even if the float
        // product comes out slightly below.
        run_frames(static_cast<int>(std::lround(s * kPerSecond)), each);
    }
    // Runs until the speed reaches `kmh` (or the time is up); false if it never did.
    bool run_until_speed(sw::VehicleController& v, float kmh, float max_seconds = 20.0f) {
        // The speed is checked before a frame is run, so nothing moves if it is already high
        // enough. The default limit of 20 s is 1000 frames.
        for (int i = 0; i < static_cast<int>(max_seconds * kPerSecond); ++i) {
            if (v.speed_kmh() >= kmh) return true;
            w.run_frame(kStep);
        }
        return false;
    }
    // A box collider 1 m across with a Rigidbody on `o`.
    void add_body(sw::SceneObject& o, float mass, bool kinematic) {
        auto* rb = sw::add_registered<sw::Rigidbody>(o);
        rb->mass = mass;
        rb->is_kinematic = kinematic;
        sw::add_registered<sw::BoxCollider>(o)->size = {1, 1, 1};
    }
    std::vector<std::string> log_lines() { return sw::log::lines_since(log_from); }
    int log_count(const std::string& part) {
        int n = 0;
        // Adds one for a line that contains the text, however often it occurs in that line.
        for (auto& l : log_lines()) n += l.find(part) != std::string::npos;
        return n;
    }

    sw::World w;
    std::size_t log_from = 0;
};

struct TopSpeedCase {
    float kmh;
};

// GoogleTest finds this by the type of its argument and uses it in failure messages, where the
// parameter would otherwise be printed as raw bytes.
void PrintTo(const TopSpeedCase& c, std::ostream* os) {
    *os << c.kmh << " km/h";
}

class VehicleTopSpeed : public VehicleTest, public ::testing::WithParamInterface<TopSpeedCase> {};

TEST_P(VehicleTopSpeed, AcceleratorPedalDrivesForwardUpToTheLimit) {
    load({machine("Machine", 0, -150)});
    auto& v = vehicle("Machine");
    v.set_top_speed(GetParam().kmh);
    run_seconds(1);  // settle on the suspension
    EXPECT_EQ(v.wheels_on_ground(), 4);
    press("Accelerate");
    float top = 0.0f;
    // Keeps the highest speed of the whole run, so an overshoot is caught even if the speed has
    // come back by the end.
    run_seconds(10, [&] { top = std::max(top, v.speed_kmh()); });
    EXPECT_LE(top, GetParam().kmh + 0.3f);
    EXPECT_GE(v.speed_kmh(), GetParam().kmh - 0.5f);
    // A loose lower limit: as many metres as the limit has km/h. At 8 km/h it covers about 22 m in
    // 10 s, and at 50 km/h up to about 139 m, which still ends on the ground plate.
    EXPECT_GT(object("/Machine").transform().position().z, -150.0f + GetParam().kmh);
    EXPECT_NEAR(object("/Machine").transform().position().x, 0.0f, 0.1f) << "straight ahead";
}

INSTANTIATE_TEST_SUITE_P(Vehicle, VehicleTopSpeed,
                         ::testing::Values(TopSpeedCase{8}, TopSpeedCase{50}));

struct PullAwayCase {
    float kmh;
    float walking_s, ten_s, top_s;  // at most, from the pedal going down
};

void PrintTo(const PullAwayCase& c, std::ostream* os) {
    *os << "top " << c.kmh << " km/h";
}

class VehiclePullAway : public VehicleTest, public ::testing::WithParamInterface<PullAwayCase> {};

TEST_P(VehiclePullAway, PullsAwayBrisklyWithoutPitchingUp) {
    load({machine("Machine", 0, -150, R"(, "topSpeed": )" + std::to_string(GetParam().kmh))});
    auto& v = vehicle("Machine");
    auto& m = object("/Machine");
    run_seconds(1);
    press("Accelerate");
    // -1 stands for not reached yet, so a time is written once, at the first frame that passes its
    // mark.
    float walking = -1, ten = -1, top = -1, tilt = 0;
    int lifted = 0;
    // Counts from 1, so `t` is the time after the frame just run. The loop ends when the top speed
    // is reached or after 10 s.
    for (int i = 1; i <= 10 * kPerSecond && top < 0; ++i) {
        run_frames(1);
        const float s = v.speed_kmh(), t = i * static_cast<float>(kStep);
        if (walking < 0 && s >= 5.0f) walking = t;
        if (ten < 0 && s >= 10.0f) ten = t;
        if (s >= GetParam().kmh - 0.5f) top = t;
        tilt = std::max(tilt, tilt_degrees(m));
        lifted += v.wheels_on_ground() < 4;
    }
    // A mark still at -1 would pass the upper limits, so these two are checked to be above 0 as
    // well. `ten` needs no such check, because the top speeds in the table lie above 10 km/h and
    // reaching one implies the other.
    EXPECT_GT(walking, 0.0f);
    // 5 km/h is 1.39 m/s, which a pull of 6 m/s2 reaches in 0.23 s. The limit of 0.3 s leaves a
    // few frames for the pedal to take effect.
    EXPECT_LE(walking, GetParam().walking_s);
    EXPECT_LE(ten, GetParam().ten_s);
    EXPECT_GT(top, 0.0f);
    EXPECT_LE(top, GetParam().top_s);
    EXPECT_LT(tilt, 1.0f);
    EXPECT_EQ(lifted, 0);
}

// 6 m/s2 from rest, half that at the top speed.
INSTANTIATE_TEST_SUITE_P(Vehicle, VehiclePullAway,
                         ::testing::Values(PullAwayCase{12, 0.3f, 0.65f, 0.9f},
                                           PullAwayCase{25, 0.3f, 0.55f, 1.8f},
                                           PullAwayCase{50, 0.3f, 0.55f, 3.6f}));

TEST_F(VehicleTest, LoweredTopSpeedBrakesDownToItPromptly) {
    load({machine("Machine", 0, -150)});
    auto& v = vehicle("Machine");
    press("Accelerate");
    // Half a km/h below the default limit of 50, because the pull fades as the speed nears the
    // limit.
    ASSERT_TRUE(run_until_speed(v, 49.5f));
    v.set_top_speed(8);  // a slow zone
    // Going from 49.5 to 8.3 km/h means losing 11.4 m/s in 1.6 s, about 7 m/s2 on average. Letting
    // it coast is far too weak for that, so the controller has to brake even though the
    // accelerator is held.
    run_seconds(1.6f);
    EXPECT_LE(v.speed_kmh(), 8.3f);
    // Starting beyond the reach of both ends lets the first sample set the two of them.
    float low = 100.0f, high = 0.0f;
    run_seconds(3, [&] {
        low = std::min(low, v.speed_kmh());
        high = std::max(high, v.speed_kmh());
    });
    EXPECT_LE(high, 8.3f);
    EXPECT_GE(low, 7.0f) << "the accelerator still holds it at the new limit";
}

struct LockCase {
    const char* pedal;
    float kmh;
};

void PrintTo(const LockCase& c, std::ostream* os) {
    *os << c.pedal << " at " << c.kmh << " km/h";
}

class VehicleFullLock : public VehicleTest, public ::testing::WithParamInterface<LockCase> {};

TEST_P(VehicleFullLock, StaysUprightWithAllWheelsDown) {
    load({machine("Machine", 0, -100, R"(, "topSpeed": )" + std::to_string(GetParam().kmh))});
    auto& v = vehicle("Machine");
    auto& m = object("/Machine");
    press("Accelerate");
    ASSERT_TRUE(run_until_speed(v, GetParam().kmh - 0.5f));
    // The accelerator stays down, so the machine keeps pulling at full speed all through the turn.
    press(GetParam().pedal);
    float worst_tilt = 0.0f;
    int lifted = 0;
    Heading heading;
    run_seconds(10, [&] {
        worst_tilt = std::max(worst_tilt, tilt_degrees(m));
        // Counts the frames in which fewer than four wheels touch the ground, so a single hop in
        // the 10 s is enough to fail.
        lifted += v.wheels_on_ground() < 4;
        heading.add(m);
    });
    EXPECT_LT(worst_tilt, 15.0f);
    EXPECT_EQ(lifted, 0);
    EXPECT_GT(m.transform().up().y, 0.95f);
    EXPECT_GT(std::abs(heading.total), 90.0f) << "it really turned";
    // Compares two truths: the heading must have grown exactly when the pedal was Right. For Left
    // it has to have fallen.
    EXPECT_EQ(heading.total > 0.0f, std::string(GetParam().pedal) == "Right");
}

INSTANTIATE_TEST_SUITE_P(Vehicle, VehicleFullLock,
                         ::testing::Values(LockCase{"Right", 50}, LockCase{"Left", 50},
                                           LockCase{"Right", 20}));

struct NarrowCase {
    float kmh;
    float min_lock, max_lock;  // degrees the held arrow turns the wheels
};

void PrintTo(const NarrowCase& c, std::ostream* os) {
    *os << c.kmh << " km/h";
}

class VehicleNarrowLock : public VehicleTest, public ::testing::WithParamInterface<NarrowCase> {};

// The faster it goes, the less a held arrow turns the wheels: a full turn
// asks the same sideways pull at any speed above walking pace.
TEST_P(VehicleNarrowLock, HeldArrowTurnsLessAtSpeed) {
    load({machine("Machine", 0, -100, R"(, "topSpeed": )" + std::to_string(GetParam().kmh))});
    auto& v = vehicle("Machine");
    auto& m = object("/Machine");
    press("Accelerate");
    ASSERT_TRUE(run_until_speed(v, GetParam().kmh - 0.5f));
    press("Right");
    run_seconds(2);
    // At 5 km/h both limits are 35, so the full lock has to be there exactly. At higher speeds the
    // range allows for the speed not being quite steady.
    EXPECT_GE(v.steer_angle(), GetParam().min_lock);
    EXPECT_LE(v.steer_angle(), GetParam().max_lock);
    Heading heading;
    // Two samples are enough, as the machine turns far less than half a circle in this second.
    heading.add(m);
    run_seconds(1);
    heading.add(m);
    // Speed times turning rate is the sideways acceleration, and as the run lasts 1 s the heading
    // in radians is also the rate. At 20 km/h, 36 degrees a second give 5.56 * 0.628 = 3.5 m/s2,
    // just under the limit.
    const float sideways = v.speed_kmh() / 3.6f * glm::radians(heading.total);
    EXPECT_LT(sideways, 3.6f) << "m/s2";
    // Walking pace has its own lower limit because the lock is already full there: 1.39 m/s on a
    // circle of about 4.6 m is just 0.42 m/s2.
    EXPECT_GT(sideways, GetParam().kmh > 10 ? 2.5f : 0.3f) << "it turns";
}

INSTANTIATE_TEST_SUITE_P(Vehicle, VehicleNarrowLock,
                         ::testing::Values(NarrowCase{5, 35, 35}, NarrowCase{20, 15, 25},
                                           NarrowCase{35, 5, 9}, NarrowCase{50, 2.5f, 4.5f}));

TEST_F(VehicleTest, WalkingPaceTurnDoesNotSlideSideways) {
    load({machine("Machine", 0, 0, R"(, "topSpeed": 5)")});
    auto& v = vehicle("Machine");
    auto& m = object("/Machine");
    press("Accelerate");
    press("Left");
    // Gives speed and steering time to settle, so the measurement starts on a steady circle.
    run_seconds(2);
    // Measured between the rear wheels: a front-steered machine turns about
    // a point on that axle's line, so there nothing moves sideways unless
    // the tyres slide (ahead of it the body swings out by design).
    auto rear_axle = [&] { return m.transform().transform_point({0, 0.55f, -1.6f}); };
    float worst = 0.0f;
    glm::vec3 last = rear_axle();
    // 5 km/h for 10 s is 13.9 m, and on a circle of 4.6 m that makes about 173 degrees. It comes
    // out negative because the machine turns left.
    Heading heading;
    run_seconds(10, [&] {
        glm::vec3 now = rear_axle();
        // The speed of this point is taken from its change of place over one step. That includes
        // the turning of the body, which the speed of the body's centre alone would leave out.
        glm::vec3 velocity = (now - last) / static_cast<float>(kStep);
        last = now;
        // The part along the machine's own right-hand axis is the slide, since the rear wheels do
        // not steer and can only roll forward.
        worst = std::max(worst, std::abs(glm::dot(velocity, m.transform().right())));
        heading.add(m);
    });
    EXPECT_LT(worst, 0.3f);
    EXPECT_NEAR(v.speed_kmh(), 5.0f, 0.5f);
    // 10 s on a circle of wheelbase / tan(lock) = 4.6 m around the rear axle.
    EXPECT_LT(heading.total, -150.0f) << "a tight turn at walking pace";
    EXPECT_NEAR(v.steer_angle(), -35.0f, 0.01f) << "full lock at walking pace";
}

TEST_F(VehicleTest, BrakeStopsFromTopSpeedThenReverses) {
    load({machine("Machine", 0, -150)});
    auto& v = vehicle("Machine");
    auto& m = object("/Machine");
    press("Accelerate");
    ASSERT_TRUE(run_until_speed(v, 49.5f));
    // Let go before braking, so that the stop is measured without the engine pulling against it.
    release("Accelerate");
    press("Brake");
    const float from = m.transform().position().z;
    int frames = 0;
    // Limited to 10 s, so a machine that fails to stop ends in a failed check.
    while (v.speed_kmh() > 0.5f && frames < 10 * kPerSecond) {
        run_frames(1);
        ++frames;
    }
    const float distance = m.transform().position().z - from;
    EXPECT_LT(frames, 3 * kPerSecond);
    // From 13.75 m/s, stopping within 20 m needs at least 13.75^2 / 40 = 4.7 m/s2, and taking more
    // than 5 m keeps the braking under 19 m/s2.
    EXPECT_GT(distance, 5.0f);
    EXPECT_LT(distance, 20.0f);
    float slowest = 0.0f;
    // The pedal has not been let go since the stop. Reverse speeds are negative, so the lowest
    // value is the fastest one backwards.
    run_seconds(5, [&] { slowest = std::min(slowest, v.speed_kmh()); });
    EXPECT_LT(v.speed_kmh(), -15.0f) << "the brake pedal reverses once stopped";
    // A third of the default top speed is 16.67 km/h, with 0.3 allowed for overshoot.
    EXPECT_GE(slowest, -50.0f / 3.0f - 0.3f) << "reverse is held to a third of the top speed";
    release("Brake");
    run_seconds(5);
    EXPECT_NEAR(v.speed_kmh(), 0.0f, 0.05f);
}

TEST_F(VehicleTest, WithNoInputItRollsToRestAndHolds) {
    load({machine("Machine", 0, -150, R"(, "topSpeed": 30)")});
    auto& v = vehicle("Machine");
    auto& m = object("/Machine");
    press("Accelerate");
    run_seconds(6);
    ASSERT_GT(v.speed_kmh(), 29.0f);
    release("Accelerate");
    run_seconds(1);
    EXPECT_LT(v.speed_kmh(), 29.0f) << "engine braking";
    EXPECT_GT(v.speed_kmh(), 20.0f) << "gently";
    // That makes 10 s of coasting in all, enough to come to a stop from 30 km/h.
    run_seconds(9);
    glm::vec3 at = m.transform().position();
    // Watched for two more seconds, because a speed near 0 could still hide a slow creep. Less
    // than a centimetre is allowed.
    run_seconds(2);
    EXPECT_NEAR(v.speed_kmh(), 0.0f, 0.05f);
    EXPECT_LT(glm::length(m.transform().position() - at), 0.01f);
}

// Left alone it rests: its pose and its wheels' are not written again until
// something asks, and then it answers at once. One machine per cause, side
// by side; the pedal drives the current one, the last enabled.
TEST_F(VehicleTest, ALeftAloneMachineHoldsStillUntilSomethingWakesIt) {
    struct Case {
        const char* cause;
        std::function<void(sw::SceneObject&)> act;
        bool moves;  // the machine itself is seen to move
    };
    // The accelerator has to stay last in this table. The pedal reaches the current vehicle, which
    // is the last one enabled, and the machines are loaded in the order of the cases.
    const Case cases[] = {
        {"a crate dropped on it",
         [this](sw::SceneObject& m) {
             auto& crate = w.create_object("Crate");
             // The chassis box ends 1.9 m up, and a 1 m crate centred at 2.5 m has its underside
             // at 2.0 m. It therefore starts 0.1 m clear and falls, instead of being pushed out of
             // an overlap.
             crate.transform().set_position(m.transform().position() + glm::vec3(0, 2.5f, 0));
             add_body(crate, 2000.0f, false);
         },
         true},
        {"code moving it",
         [](sw::SceneObject& m) {
             m.transform().set_position(m.transform().position() + glm::vec3(0.5f, 0, 0));
         },
         true},
        {"a part of it moving",
         [](sw::SceneObject& m) {
             // The arm is a kinematic body of its own, so raising it does not carry the machine
             // along. The machine must wake but stay where it is, hence the false below.
             sw::SceneObject& arm = *m.find_child("Arm");
             arm.transform().set_local_position(arm.transform().local_position() +
                                                glm::vec3(0, 0.1f, 0));
         },
         false},
        {"the accelerator", [this](sw::SceneObject&) { press("Accelerate"); }, true},
    };
    std::vector<std::string> machines;
    // Spaced 20 m apart, so that what happens to one machine does not touch the next.
    for (std::size_t i = 0; i < std::size(cases); ++i)
        machines.push_back(machine("M" + std::to_string(i), 20.0f * static_cast<float>(i), -150));
    load(machines);
    // Every machine gets an arm, not just the one whose arm will move, so the cases differ in
    // their cause alone. The 2 s that follow let them come to rest with it.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        auto& arm = object("/M" + std::to_string(i)).create_child("Arm");
        arm.transform().set_local_position({0, 2.5f, 1.5f});
        add_body(arm, 1.0f, true);
    }
    run_seconds(2);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.cause);
        const std::string name = "M" + std::to_string(i);
        auto& v = vehicle(name);
        auto& m = object("/" + name);
        // Later machines have waited while the earlier cases ran, so this also shows that waking
        // one leaves the others at rest.
        ASSERT_TRUE(v.resting());
        const glm::vec3 at = m.transform().position();
        const glm::quat turn = m.transform().rotation();
        const glm::vec3 wheel = object("/" + name + "/FL").transform().position();
        run_seconds(1);
        // Compared without tolerance on purpose. A pose that was simulated or written again would
        // differ in its last digits, so exact equality after a second means nobody touched it.
        EXPECT_EQ(m.transform().position(), at) << "held exactly";
        EXPECT_EQ(m.transform().rotation(), turn);
        EXPECT_EQ(object("/" + name + "/FL").transform().position(), wheel) << "wheels not written";

        c.act(m);
        run_frames(2);
        // Two frames are 0.04 s, well before the crate has fallen onto the roof.
        EXPECT_FALSE(v.resting()) << "awake at once";
        run_seconds(0.3f);
        // Checks both ways: more than 2 mm of travel where the case says it moves, and no more
        // than that where it does not.
        EXPECT_EQ(glm::length(m.transform().position() - at) > 0.002f, c.moves);
    }
    release("Accelerate");
}

TEST_F(VehicleTest, HandBrakeStopsIt) {
    load({machine("Machine", 0, -150, R"(, "topSpeed": 30)")});
    auto& v = vehicle("Machine");
    press("Accelerate");
    ASSERT_TRUE(run_until_speed(v, 29.5f));
    sw::input().set_key("Space", true);
    // Losing 29.5 km/h in 2 s takes about 4.1 m/s2 on top of what the held accelerator still asks
    // for.
    run_seconds(2);
    EXPECT_NEAR(v.speed_kmh(), 0.0f, 0.05f) << "even with the accelerator held";
}

TEST_F(VehicleTest, CurrentFollowsEnableDisableAndDestroy) {
    load({machine("A", -10, 0), machine("B", 10, 0)});
    auto& a = vehicle("A");
    auto& b = vehicle("B");
    // Both come up during load() in the order of the scene, so B is enabled after A.
    EXPECT_EQ(sw::VehicleController::current(), &b) << "the last one enabled";
    EXPECT_TRUE(object("/DrivingCanvas").active_self()) << "its pedals came up with it";

    object("/DrivingCanvas").set_active(false);
    // current() changes at once, within this call. The canvas was hidden by hand just before and
    // is shown again by the new vehicle in its next frame, which is why one frame runs before that
    // check.
    b.set_enabled(false);
    EXPECT_EQ(sw::VehicleController::current(), &a);
    run_frames(1);
    EXPECT_TRUE(object("/DrivingCanvas").active_self()) << "shown for the vehicle now driven";
    EXPECT_FALSE(b.driving());

    b.set_enabled(true);
    EXPECT_EQ(sw::VehicleController::current(), &b);
    run_frames(1);
    EXPECT_TRUE(b.driving());
    // Destruction is carried out with the frame, so the current vehicle is looked at after it.
    w.destroy(object("/B"));
    run_frames(1);
    EXPECT_EQ(sw::VehicleController::current(), &a);
    // With B gone and A inactive there is no enabled vehicle left. No frame is needed, as
    // switching the object off takes effect at once.
    object("/A").set_active(false);
    EXPECT_EQ(sw::VehicleController::current(), nullptr);
}

TEST_F(VehicleTest, OnlyTheCurrentVehicleReadsThePlayer) {
    load({machine("A", -10, 0), machine("B", 10, 0)});
    auto& a = vehicle("A");
    auto& b = vehicle("B");
    run_seconds(1);
    const glm::vec3 a_at = object("/A").transform().position();
    // Pedal and key are both held, to show that neither of them reaches A.
    press("Accelerate");
    sw::input().set_key("W", true);
    run_seconds(2);
    EXPECT_GT(b.speed_kmh(), 10.0f);
    EXPECT_NEAR(a.speed_kmh(), 0.0f, 0.05f);
    EXPECT_LT(glm::length(object("/A").transform().position() - a_at), 0.02f) << "it holds";

    a.set_throttle(1.0f);  // code drives any vehicle
    run_seconds(2);
    EXPECT_GT(a.speed_kmh(), 10.0f);
}

TEST_F(VehicleTest, KeysDriveOnlyWhileItsControlsAreOnScreen) {
    load({machine("A", 0, 0)});
    auto& a = vehicle("A");
    run_seconds(1);
    // An intro or a finished level hides the pedals: the keys do nothing then.
    object("/DrivingCanvas").set_active(false);
    // The keys stay held from here on. They are not pressed again when the canvas returns, so the
    // later check shows that the controller reads held keys and not just new presses.
    sw::input().set_key("Up", true);
    sw::input().set_key("D", true);
    run_seconds(1);
    EXPECT_NEAR(a.speed_kmh(), 0.0f, 0.05f);
    EXPECT_NEAR(a.steer_angle(), 0.0f, 0.01f);
    object("/DrivingCanvas").set_active(true);
    // D is still held as well, so it drives in a curve and a moderate speed is enough to show that
    // it obeys.
    run_seconds(1);
    EXPECT_GT(a.speed_kmh(), 5.0f) << "the same keys drive once the pedals are back";
    sw::input().set_key("Up", false);
    sw::input().set_key("D", false);
}

TEST_F(VehicleTest, MissingReferencesAndBadValuesAreLoggedOnceAndItStillDrives) {
    // Loose first, so Machine is the current one.
    load({R"({"name": "Loose", "components": [{"type": "VehicleController", "wheels": ["W"]}],
              "children": [{"name": "W"}]})",
          R"({"name": "Bare", "components": [{"type": "VehicleController"}]})",
          R"({"name": "Machine", "components": [
                {"type": "Rigidbody", "mass": 8000},
                {"type": "BoxCollider", "size": [2.4, 1.2, 4.6], "center": [0, 1.3, 0]},
                {"type": "VehicleController", "wheelRadius": -1, "wheels": ["FL", "FR", "RL", "RR", null]}],
              "children": [
                {"name": "FL", "transform": {"position": [-1.2, 0.5, 1.6]}},
                {"name": "FR", "transform": {"position": [1.2, 0.5, 1.6]}},
                {"name": "RL", "transform": {"position": [-1.2, 0.5, -1.6]}},
                {"name": "RR", "transform": {"position": [1.2, 0.5, -1.6]}}]})"});
    auto& v = vehicle("Machine");
    // Set as a plain field, so the bad value is found when it is used and replaced by the default.
    // The top speed goes through a setter that refuses it and keeps the value before, and the two
    // messages differ accordingly.
    v.friction = std::nanf("");
    v.set_top_speed(std::nanf(""));
    // This machine has no buttons and names no canvas, so nothing can hide its controls and the
    // key drives it.
    sw::input().set_key("W", true);
    run_seconds(3);
    // The fifth entry in its wheel list is null. It is reported and left out, and the machine
    // drives on the other four.
    EXPECT_GT(v.speed_kmh(), 10.0f);
    EXPECT_FLOAT_EQ(v.top_speed(), 50.0f);
    const char* once[] = {
        "/Machine VehicleController: wheelRadius -1 is not usable, using 0.5",
        "/Machine VehicleController: friction nan is not usable, using 1.5",
        "/Machine VehicleController: topSpeed nan is not usable, kept at 50",
        "/Machine VehicleController: 1 of its wheels is missing",
        "/Machine VehicleController: no accelerateButton, brakeButton, leftButton, rightButton",
        "/Loose VehicleController: needs a dynamic Rigidbody",
        "/Bare VehicleController: no wheels",
    };
    // The vehicles have run for about 150 frames by now, so a message repeated from frame to frame
    // would show up as a high count.
    for (const char* line : once) EXPECT_EQ(log_count(line), 1) << line;
    EXPECT_EQ(log_count("ERROR"), 0);
    // Together with the counts above this proves that nothing else was logged.
    EXPECT_EQ(log_lines().size(), std::size(once));
}

struct SteerCase {
    const char* name;
    // Left empty for the button case, since pressing a pedal needs the fixture, which a parameter
    // made outside the test cannot reach.
    std::function<void()> hold;
    float share;  // of the lock, right positive
};

void PrintTo(const SteerCase& c, std::ostream* os) {
    *os << c.name;
}

class VehicleSteering : public VehicleTest, public ::testing::WithParamInterface<SteerCase> {};

TEST_P(VehicleSteering, EasesOutToTheLockAndFasterBack) {
    load({machine("Machine", 0, 0, R"(, "maxSteerAngle": 30)")});
    auto& v = vehicle("Machine");
    const float share = GetParam().share;
    // The steering lands exactly on its target, so comparing floats for equality ends the loop.
    // The limit of 100 frames, or 2 s, covers a target that is not reached.
    auto steps_until = [&](float angle) {
        int n = 0;
        for (; v.steer_angle() != angle && n < 100; ++n) run_frames(1);
        return n;
    };
    // Decided by name before `hold` is called, because calling an empty std::function throws.
    if (std::string(GetParam().name) == "button")
        press("Left");
    else
        GetParam().hold();
    // Keys reach the controller a frame after they go down.
    for (int i = 0; i < 2 && v.steer_angle() == 0.0f; ++i) run_frames(1);
    // The loop above ends with the first frame that turned the wheels, and four more make it 0.1
    // s. The rate is 30 / 0.4 = 75 degrees a second, so the angle is 7.5 by now. The half-pushed
    // stick gets the same, as it sets how far the wheels go and not how fast.
    run_seconds(0.08f);
    // Held 0.1 s of the 0.4 s from straight to the lock.
    EXPECT_NEAR(v.steer_angle(), 30.0f * 0.25f * (share < 0.0f ? -1.0f : 1.0f), 0.5f)
        << "no snapping";
    // The time grows with the distance: 0.4 s to the full lock and 0.2 s for the stick at half.
    EXPECT_NEAR(0.1f + steps_until(30.0f * share) * kStep, 0.4f * std::abs(share), 1e-3f);
    // The front wheels turn with it, the rear ones do not.
    const glm::vec3 front = object("/Machine/FL").transform().forward();
    const glm::vec3 rear = object("/Machine/RL").transform().forward();
    // The machine stands still facing +z, so the direction of a wheel in the world is also its
    // steering angle.
    EXPECT_NEAR(glm::degrees(std::atan2(front.x, front.z)), 30.0f * share, 0.5f);
    EXPECT_NEAR(rear.x, 0.0f, 1e-3f);
    // Clearing the shared input lets go of keys and axes, but the pedal is held by the event
    // system and has to be released there.
    if (std::string(GetParam().name) == "button") release("Left");
    sw::input().clear();
    run_frames(1);
    EXPECT_GT(std::abs(v.steer_angle()), 0.0f) << "eases back";
    // Going back takes 0.25 s from the lock, or 120 degrees a second, so this one frame takes off
    // about 2.4 degrees. It is the 1 that is added to the count below.
    EXPECT_LT(std::abs(v.steer_angle()), 30.0f * std::abs(share));
    // Back to straight in 0.25 s from the lock, faster than it went out.
    EXPECT_NEAR((1 + steps_until(0.0f)) * kStep, 0.25f * std::abs(share), kStep);
}

// The function at the end supplies the test names. GoogleTest takes letters, digits and
// underscores there, which is why the cases are named like `key_D`.
INSTANTIATE_TEST_SUITE_P(
    Vehicle, VehicleSteering,
    ::testing::Values(
        SteerCase{"key_D", [] { sw::input().set_key("D", true); }, 1.0f},
        SteerCase{"arrow_left", [] { sw::input().set_key("Left", true); }, -1.0f},
        // A stick half over also holds the arrow key; the amount comes from the stick.
        SteerCase{"stick",
                  [] {
                      sw::input().set_axis("LeftX", 0.5f);
                      sw::input().set_key("Right", true);
                  },
                  0.5f},
        SteerCase{"button", {}, -1.0f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(VehicleTest, TriggerSetsHowHardItAccelerates) {
    load({machine("Full", -10, 0), machine("Half", 10, 0)});
    auto& full = vehicle("Full");
    auto& half = vehicle("Half");
    // Half is loaded last, so it is the current vehicle and gets the trigger. Full is driven by
    // code at full throttle and serves as the measure.
    full.set_throttle(1.0f);
    // A trigger half in also holds Up.
    sw::input().set_axis("RightTrigger", 0.5f);
    sw::input().set_key("Up", true);
    // Compared early: the engine pulls less as the speed rises, so over a
    // longer run the slower one closes in.
    run_seconds(1);
    // From a standstill the speed after the same short time is in proportion to the pull, so half
    // the trigger gives about half the speed.
    EXPECT_NEAR(half.speed_kmh() / full.speed_kmh(), 0.5f, 0.05f);
}

using test_support::pad_axis;

TEST_F(VehicleTest, GamepadStickAndTriggersDriveIt) {
    load({machine("Machine", 0, 0)});
    auto& v = vehicle("Machine");
    namespace in = sw::sdl_input;
    // A stick value is counted from the edge of the dead zone and divided by the range that is
    // left. It therefore starts at 0 at the edge and reaches 1 at the end stop, without a jump in
    // between.
    const float stick = 20000.0f - in::kStickDeadZone;
    const float span = 32767.0f - in::kStickDeadZone;

    // A value right on the edge still counts as inside.
    in::handle_event(pad_axis(1, SDL_CONTROLLER_AXIS_LEFTX, in::kStickDeadZone));
    EXPECT_EQ(sw::input().axis("LeftX"), 0.0f) << "inside the dead zone";
    in::handle_event(pad_axis(1, SDL_CONTROLLER_AXIS_LEFTX, -20000));
    EXPECT_FLOAT_EQ(sw::input().axis("LeftX"), -stick / span);
    run_seconds(1);
    // The default lock is 35 degrees, and a second is long enough for the steering to reach the
    // share that the stick asks for.
    EXPECT_NEAR(v.steer_angle(), -35.0f * stick / span, 0.01f) << "as far as the stick";

    // A second pad pushed further wins until it is unplugged.
    in::handle_event(pad_axis(2, SDL_CONTROLLER_AXIS_LEFTX, 32767));
    // The values are kept per pad and the one furthest from the middle counts. The first pad has
    // not sent anything new when the second goes, yet its value is back at once.
    EXPECT_FLOAT_EQ(sw::input().axis("LeftX"), 1.0f);
    SDL_Event removed{};
    removed.type = SDL_CONTROLLERDEVICEREMOVED;
    // In a removal event SDL puts the instance id of the pad here, the same kind of number that
    // axis events carry.
    removed.cdevice.which = 2;
    in::handle_event(removed);
    EXPECT_FLOAT_EQ(sw::input().axis("LeftX"), -stick / span);

    // Centred first, so that the runs with the triggers go straight.
    in::handle_event(pad_axis(1, SDL_CONTROLLER_AXIS_LEFTX, 0));
    in::handle_event(pad_axis(1, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767));
    EXPECT_FLOAT_EQ(sw::input().axis("LeftTrigger"), 1.0f);
    run_seconds(1);
    EXPECT_LT(v.speed_kmh(), -3.0f) << "the left trigger reverses from a stop";
    // Let go before the other trigger is pulled, so that the two do not work against each other.
    in::handle_event(pad_axis(1, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 0));
    in::handle_event(pad_axis(1, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767));
    run_seconds(3);
    EXPECT_GT(v.speed_kmh(), 20.0f) << "the right trigger drives forward";
    in::close();
    EXPECT_EQ(sw::input().axis("RightTrigger"), 0.0f) << "closing lets go";
}

TEST_F(VehicleTest, WheelsSpinAndRideWhereTheyWerePlaced) {
    load({machine("Machine", 0, 0)});
    auto& wheel = object("/Machine/RR");
    run_seconds(1);
    // The suspension gives under the weight of the machine, yet the wheel has to settle at the
    // height where the scene put it.
    EXPECT_NEAR(wheel.transform().local_position().y, 0.55f, 0.01f) << "settles as modelled";
    EXPECT_NEAR(object("/Machine").transform().position().y, 0.0f, 0.01f);
    press("Accelerate");
    run_seconds(1);
    // Rolling forward it turns about its +x axis (the top goes forward),
    // by the distance over the radius.
    const glm::quat before = wheel.transform().local_rotation();
    // Read before the frame, since it is the roll of the coming step that is predicted. At 5 m/s,
    // for example, a step covers 0.1 m, and over a radius of 0.55 m that is 0.18 rad or about 10
    // degrees.
    const float speed = vehicle("Machine").speed_kmh() / 3.6f;
    run_frames(1);
    // Multiplied from the right, so the wheel turns about its own axle whatever angle it has
    // already rolled to.
    const glm::quat rolled =
        before * glm::angleAxis(speed * float(kStep) / 0.55f, glm::vec3(1, 0, 0));
    // Half a degree is left for the change of speed within the step. The check after it makes sure
    // that the wheel turned at all, as one standing still must not pass.
    EXPECT_LT(sw::angle_between(wheel.transform().local_rotation(), rolled), 0.5f);
    EXPECT_GT(sw::angle_between(wheel.transform().local_rotation(), before), 3.0f);
    EXPECT_NEAR(wheel.transform().local_position().x, 1.2f, 1e-3f);
    EXPECT_NEAR(wheel.transform().local_position().z, -1.6f, 1e-3f);
}

TEST_F(VehicleTest, WheelsOfTheirOwnSizesStandItLevel) {
    // A roller: a drum of 0.75 m ahead, wheels of 0.6 m behind.
    load({R"({"name": "Roller", "components": [
                {"type": "Rigidbody", "mass": 9000},
                {"type": "BoxCollider", "size": [2.2, 1.2, 4.2], "center": [0, 1.5, 0]},
                {"type": "VehicleController", "wheelRadii": [0.75, 0.75, 0.6, 0.6],
                 "wheels": ["DrumL", "DrumR", "WheelL", "WheelR"]}],
              "children": [
                {"name": "DrumL", "transform": {"position": [-0.8, 0.75, 1.5]}},
                {"name": "DrumR", "transform": {"position": [0.8, 0.75, 1.5]}},
                {"name": "WheelL", "transform": {"position": [-0.85, 0.6, -1.2]}},
                {"name": "WheelR", "transform": {"position": [0.85, 0.6, -1.2]}}]})"});
    // The wheels are placed at the height of their own radius, so the machine stands level with
    // its origin at 0. One common radius would put one axle 0.15 m off over a wheelbase of 2.7 m,
    // a tilt of about 3 degrees.
    auto& roller = object("/Roller");
    run_seconds(2);
    EXPECT_LT(tilt_degrees(roller), 0.1f);
    EXPECT_NEAR(roller.transform().position().y, 0.0f, 0.01f);
    EXPECT_EQ(vehicle("Roller").wheels_on_ground(), 4);
    // Four radii for four wheels are a complete list, so there is nothing to report.
    EXPECT_EQ(log_count("wheelRadii"), 0);
}

TEST_F(VehicleTest, DisabledItSitsOnItsChassisAndEnabledItStandsAgain) {
    load({machine("Machine", 0, 0)});
    auto& v = vehicle("Machine");
    auto& m = object("/Machine");
    run_seconds(1);
    EXPECT_TRUE(v.driving());
    // Without the controller nothing holds the body up, as the wheels have no colliders. It sinks
    // by its clearance of 0.7 m until the chassis box lies on the ground.
    v.set_enabled(false);
    run_seconds(3);
    EXPECT_FALSE(v.driving());
    EXPECT_NEAR(m.transform().position().y, -0.7f, 0.02f) << "on its box";
    v.set_enabled(true);
    // The wheels now start below the ground's surface, so the suspension has to lift the machine
    // by the full 0.7 m before it stands as before.
    run_seconds(3);
    EXPECT_TRUE(v.driving());
    EXPECT_NEAR(m.transform().position().y, 0.0f, 0.02f);
    EXPECT_EQ(v.wheels_on_ground(), 4);
}

TEST_F(VehicleTest, SlowZoneTriggerSlowsItAndItsWheelsDriveThroughTheVolume) {
    load({machine("Machine", 0, -150)});
    auto& zone = w.create_object("Zone");
    // From 0.3 to 0.75 m up: the chassis (0.7 m clear) dips into it, and
    // the wheels' rays cross its top on their way to the ground.
    zone.transform().set_position({0, 0.525f, 0});
    auto* box = sw::add_registered<sw::BoxCollider>(zone);
    // 0.45 m high around 0.525 gives the 0.3 to 0.75 m named above. The length of 100 m makes the
    // zone begin at z -50.
    box->size = {20, 0.45f, 100};
    box->is_trigger = true;
    zone.add_component<SlowZone>();
    auto& v = vehicle("Machine");
    auto& m = object("/Machine");
    press("Accelerate");
    ASSERT_TRUE(run_until_speed(v, 49.5f));
    int lifted = 0;
    float ride = 0.0f;  // furthest from its height on the ground
    auto watch = [&] {
        lifted += v.wheels_on_ground() < 4;
        // The origin of the machine is at 0 when it stands on the ground, so its height is at the
        // same time its distance from the normal ride.
        ride = std::max(ride, std::abs(m.transform().position().y));
    };
    EXPECT_EQ(v.top_speed(), 50.0f);
    // The chassis reaches 2.3 m ahead of its middle, so with the middle at -45 the front is well
    // past the edge of the zone at -50.
    while (m.transform().position().z < -45.0f) {
        run_frames(1);
        watch();
    }
    EXPECT_EQ(v.top_speed(), 8.0f) << "entered the zone";
    run_seconds(2, watch);
    EXPECT_LE(v.speed_kmh(), 8.3f);
    EXPECT_EQ(lifted, 0);
    // Wheels that stood on the trigger would lift the machine by up to 0.75 m, far above this
    // limit.
    EXPECT_LT(ride, 0.05f) << "the wheels stand on the ground, not on the volume";
}

TEST_F(VehicleTest, RebuiltOrRemovedBodyIsFollowed) {
    load({machine("Machine", 0, -150)});
    auto& v = vehicle("Machine");
    auto& m = object("/Machine");
    // Held for the whole test, so the machine must pick up its drive by itself whenever it has a
    // body again.
    press("Accelerate");
    run_seconds(2);
    // The controller must not hold on to the old body here: after the change it still has to drive
    // and stand on four wheels.
    m.get_component<sw::Rigidbody>()->mass = 12000;  // the body is built again
    run_seconds(2);
    EXPECT_TRUE(v.driving());
    EXPECT_GT(v.speed_kmh(), 10.0f);
    EXPECT_EQ(v.wheels_on_ground(), 4);

    auto* chassis = m.get_component<sw::BoxCollider>();
    // The box is the only collider of the machine, so without it there is no body to drive. The
    // controller has to wait without logging an error.
    chassis->set_enabled(false);  // no body at all
    run_seconds(1);
    EXPECT_FALSE(v.driving());
    chassis->set_enabled(true);
    run_seconds(3);
    EXPECT_TRUE(v.driving());
    EXPECT_GT(v.speed_kmh(), 10.0f);
    EXPECT_EQ(log_count("ERROR"), 0);
}

TEST_F(VehicleTest, ResetPutsItBackUprightAndAtRestWhereItWasEnabled) {
    load({machine("Machine", 0, -150)});
    auto& v = vehicle("Machine");
    auto& m = object("/Machine");
    const glm::vec3 home(0, 0, -150);  // as loaded
    // Driven by code and not by pedals, so that both values can be set back to zero directly
    // before the reset.
    v.set_throttle(1.0f);
    v.set_steer(0.6f);
    run_seconds(3);
    m.transform().set_euler_angles({0, 0, 70});  // on its side against something
    run_frames(1);
    // These setters hold their value until the next call, and a throttle left at 1 would drive the
    // machine off again after the reset.
    v.set_throttle(0.0f);
    v.set_steer(0.0f);
    v.reset();
    // Checked before a frame has run, so reset() itself must have moved the object. The position
    // is exact here, while after a second of settling 2 cm are allowed.
    EXPECT_EQ(m.transform().position(), home) << "at once";
    run_seconds(1);
    EXPECT_NEAR(v.speed_kmh(), 0.0f, 0.05f);
    EXPECT_LT(glm::length(m.transform().position() - home), 0.02f);
    EXPECT_LT(tilt_degrees(m), 0.5f);
    EXPECT_NEAR(m.transform().forward().z, 1.0f, 1e-3f) << "facing as it was";
    EXPECT_EQ(v.wheels_on_ground(), 4);
    // Exactly zero: the wheels were turned by the steering of 0.6 before and must not ease back
    // after the reset.
    EXPECT_EQ(v.steer_angle(), 0.0f);
}

TEST_F(VehicleTest, SameInputsGiveTheSameDrive) {
    // Builds the same scene in the given world and drives it for 4 s, or 200 steps, with fixed
    // values. Code sets the throttle, because pedals and keys reach just the current vehicle,
    // while both worlds exist at the same time.
    auto drive = [this](sw::World& world) {
        auto r = sw::load_scene_text(scene({machine("Machine", 0, 0)}), "scenes/vehicle.json", {});
        for (auto& root : r.roots) world.add_root(std::move(root));
        world.run_frame(kStep);
        auto* v = world.find_path("/Machine")->get_component<sw::VehicleController>();
        v->set_throttle(1.0f);
        v->set_steer(0.7f);
        for (int i = 0; i < 4 * kPerSecond; ++i) world.run_frame(kStep);
        return world.find_path("/Machine")->transform().position();
    };
    sw::World other;
    const glm::vec3 a = drive(other);
    const glm::vec3 b = drive(w);
    // Compared without tolerance: the same steps with the same inputs must give the same floats.
    // The check on the length rules out two machines that agree because neither has moved.
    EXPECT_EQ(a, b);
    EXPECT_GT(glm::length(a), 5.0f);
}

TEST_F(VehicleTest, ScriptedPedalPressDrivesThenCoasts) {
    // What `down /DrivingCanvas/Accelerate`, `wait 3`, `up ...` do.
    load({machine("Machine", 0, -150)});
    auto& v = vehicle("Machine");
    press("Accelerate");
    run_seconds(3);
    // Read right before the pedal is let go, so the check after the second of coasting has a value
    // to compare with.
    const float at_release = v.speed_kmh();
    EXPECT_GT(at_release, 25.0f);
    release("Accelerate");
    run_seconds(1);
    EXPECT_LT(v.speed_kmh(), at_release);
    EXPECT_GT(v.speed_kmh(), 0.0f);
}

// ---- SpeedReadout ------------------------------------------------------------

TEST_F(VehicleTest, SpeedReadoutShowsTheDrivenMachinesSpeedAFewTimesASecond) {
    load({machine("Machine", 0, -150),
          R"({"name": "Speed", "components": [{"type": "Text"}, {"type": "SpeedReadout"}]})",
          R"({"name": "Bare", "components": [{"type": "SpeedReadout"}]})"});
    auto& v = vehicle("Machine");
    auto* text = object("/Speed").get_component<sw::Text>();
    EXPECT_EQ(text->text(), "0 km/h") << "from the first frame";
    press("Accelerate");
    // While it speeds up the figure changes about four times a second, to
    // the speed of that moment.
    std::vector<int> changes;
    // Remembers the last text, so that the loop notes just the frames in which the figure changed.
    std::string shown = text->text();
    for (int i = 0; i < 2 * kPerSecond; ++i) {
        run_frames(1);
        if (text->text() == shown) continue;
        shown = text->text();
        changes.push_back(i);
        // Checked in the same frame as the change, so the figure must belong to the current speed
        // and not to an earlier one.
        EXPECT_EQ(shown, std::to_string(std::lround(v.speed_kmh())) + " km/h");
    }
    // Four changes a second make eight in 2 s. One fewer is allowed, as the first may fall near
    // the start.
    ASSERT_GE(changes.size(), 7u);
    // A quarter of a second is 12.5 frames, so the changes come 12 or 13 frames apart. That
    // explains the tolerance of one step, and the tiny extra takes up rounding.
    for (std::size_t i = 1; i < changes.size(); ++i)
        EXPECT_NEAR((changes[i] - changes[i - 1]) * kStep, 0.25, kStep + 1e-6);
    release("Accelerate");
    press("Brake");
    run_seconds(5);
    ASSERT_LT(v.speed_kmh(), -10.0f);
    // 13 frames, just longer than the time between two updates, so the text has been renewed at
    // the steady speed. The same wait follows once the machine is switched off.
    run_seconds(0.26f);
    EXPECT_EQ(text->text(), std::to_string(std::lround(-v.speed_kmh())) + " km/h")
        << "reversing shows no sign";
    object("/Machine").set_active(false);
    run_seconds(0.26f);
    EXPECT_EQ(text->text(), "0 km/h") << "nothing driven";
    // This readout has run through the whole test without a Text beside it, so a count of 1 shows
    // that it does not repeat its complaint.
    EXPECT_EQ(log_count("/Bare SpeedReadout: no Text to show the speed on"), 1);
}

// ---- FollowCamera ------------------------------------------------------------

class FollowCameraTest : public VehicleTest {
  protected:
    // Gives the camera fixed measures that the checks rely on: place() has the same distance of 8
    // and height of 4 written in. No target is set, so without one it follows the current vehicle.
    sw::FollowCamera& camera() {
        auto& o = w.create_object("Camera");
        auto* c = sw::add_registered<sw::FollowCamera>(o);
        c->distance = 8;
        c->height = 4;
        c->look_height = 1.5f;
        c->smoothing = 0.3f;
        return *c;
    }
    // Where it should sit for a target at p facing yaw degrees.
    static glm::vec3 place(glm::vec3 p, float yaw) {
        // The direction the target faces: yaw 0 is +z and yaw 90 is +x. For a target at 5,0,5 with
        // yaw 90 the place is -3,4,5.
        glm::vec3 f(std::sin(glm::radians(yaw)), 0, std::cos(glm::radians(yaw)));
        return p - f * 8.0f + glm::vec3(0, 4, 0);
    }
    static float aim_error(const sw::SceneObject& cam, glm::vec3 look) {
        // The angle between where the camera points and where the point lies, in degrees, so the
        // limits mean the same at any distance.
        glm::vec3 want = glm::normalize(look - cam.transform().position());
        return glm::degrees(
            std::acos(std::clamp(glm::dot(cam.transform().forward(), want), -1.0f, 1.0f)));
    }
};

TEST_F(FollowCameraTest, SitsBehindAndAboveAndEasesAfterTheTarget) {
    auto& t = w.create_object("Target");
    t.transform().set_position({5, 0, 5});
    t.transform().set_euler_angles({0, 90, 0});  // facing +x
    auto& c = camera();
    c.target = &t;
    // The camera has no earlier position to ease from in its first frame, so it goes straight to
    // its place.
    run_frames(1);
    auto& cam = c.object();
    EXPECT_LT(glm::length(cam.transform().position() - place({5, 0, 5}, 90)), 1e-4f) << "snapped";
    EXPECT_LT(aim_error(cam, {5, 1.5f, 5}), 0.01f);

    t.transform().set_position({25, 0.3f, 5});  // a jump and a bump
    run_frames(1);
    const glm::vec3 want = place({25, 0.3f, 5}, 90);
    // The target has jumped 20 m. After one step of 0.02 s with a smoothing of 0.3 s most of that
    // gap must still be open.
    const float gap = glm::length(cam.transform().position() - want);
    EXPECT_GT(gap, 15.0f) << "eases instead of jumping";
    run_seconds(3);
    EXPECT_LT(glm::length(cam.transform().position() - want), 0.01f);
    // The point looked at rises with the target: 0.3 + 1.5 = 1.8.
    EXPECT_LT(aim_error(cam, {25, 1.8f, 5}), 0.05f);
}

TEST_F(FollowCameraTest, CameraButtonCyclesFourViewsAndComesBack) {
    auto& t = w.create_object("Target");
    auto& c = camera();
    c.target = &t;
    // Without smoothing the camera reaches the place of a view within one frame, so the figures
    // below can be exact.
    c.smoothing = 0.0f;
    run_frames(1);
    const glm::vec3 first = c.object().transform().position();
    c.next_view();
    run_frames(1);
    // The views are factors on distance and height: 8 * 1.7 = 13.6 m back and 4 * 2.2 = 8.8 m up.
    // The target stands at the origin facing +z, so behind it is negative z.
    EXPECT_NEAR(c.object().transform().position().z, -8.0f * 1.7f, 1e-3f);  // farther
    EXPECT_NEAR(c.object().transform().position().y, 4.0f * 2.2f, 1e-3f);   // higher
    c.next_view();
    run_frames(1);
    EXPECT_NEAR(c.object().transform().position().z, -8.0f * 0.55f, 1e-3f);  // close
    c.next_view();
    run_frames(1);
    // Beside the target on its left, level with its front, looking at it.
    const glm::vec3 side = c.object().transform().position();
    EXPECT_NEAR(side.x, -8.0f * 0.8f, 1e-3f);
    EXPECT_NEAR(side.z, 1.5f, 1e-3f);
    EXPECT_NEAR(side.y, 4.0f * 0.3f, 1e-3f);
    // In the side view the point looked at moves forward by the same 1.5 m as the camera, so it
    // looks straight across.
    EXPECT_LT(aim_error(c.object(), {0, 1.5f, 1.5f}), 0.05f);
    c.next_view();
    run_frames(1);
    // The fourth step wraps round to view 0, and the camera must be back at its first place, not
    // just near it.
    EXPECT_EQ(c.view(), 0);
    EXPECT_LT(glm::length(c.object().transform().position() - first), 1e-4f);
}

TEST_F(FollowCameraTest, SnapsWhenTheTargetChanges) {
    auto& a = w.create_object("A");
    auto& b = w.create_object("B");
    b.transform().set_position({100, 0, -40});
    b.transform().set_euler_angles({0, 180, 0});
    auto& c = camera();
    c.target = &a;
    run_frames(10);
    // The new target is over 100 m away and faces the other way. One frame later the camera must
    // already be at 100,4,-32, without flying across.
    c.set_target(&b);  // a pick in free mode
    run_frames(1);
    EXPECT_LT(glm::length(c.object().transform().position() - place({100, 0, -40}, 180)), 1e-3f);
}

TEST_F(FollowCameraTest, WithoutATargetFollowsTheCurrentVehicle) {
    load({machine("A", -10, 0), machine("B", 10, 0)});
    auto& c = camera();
    run_frames(1);
    EXPECT_EQ(c.followed(), &object("/B"));
    EXPECT_LT(glm::length(c.object().transform().position() -
                          place(object("/B").transform().position(), 0)),
              0.01f);
    // The current vehicle changes to A at once. The camera has to notice it although nobody set a
    // target, and to cross the 20 m between the two in a single frame.
    vehicle("B").set_enabled(false);
    run_frames(1);
    EXPECT_EQ(c.followed(), &object("/A"));
    EXPECT_LT(glm::length(c.object().transform().position() -
                          place(object("/A").transform().position(), 0)),
              0.01f)
        << "the change of vehicle snaps";
}

// Heading of the camera about its target, degrees: where it looks from.
float camera_heading(const sw::SceneObject& cam, const sw::SceneObject& target) {
    // Measured from the camera to the target, so a camera straight behind has the same heading as
    // the target itself. The height difference plays no part.
    const glm::vec3 d = target.transform().position() - cam.transform().position();
    return glm::degrees(std::atan2(d.x, d.z));
}

TEST_F(FollowCameraTest, SwingsRoundAfterAQuickTurnAndCatchesUp) {
    auto& t = w.create_object("Target");
    auto& c = camera();
    c.target = &t;
    run_frames(1);
    // A quarter turn in 0.2 s.
    for (int i = 1; i <= 10; ++i) {
        // 9 degrees a frame for ten frames, which ends at 90.
        t.transform().set_euler_angles({0, 9.0f * i, 0});
        run_frames(1);
    }
    const float behind = camera_heading(c.object(), t);
    // The lower limit shows that the camera has begun to turn, the upper one that it has not just
    // copied the turn.
    EXPECT_GT(behind, 10.0f) << "it swings round";
    EXPECT_LT(behind, 60.0f) << "a fraction of a second behind";
    run_seconds(0.5f);
    EXPECT_GT(camera_heading(c.object(), t), 75.0f);
    run_seconds(1.5f);
    EXPECT_NEAR(camera_heading(c.object(), t), 90.0f, 0.1f);
    EXPECT_LT(aim_error(c.object(), {0, 1.5f, 0}), 0.05f);
}

struct FrameRateCase {
    const char* name;
    std::vector<double> frames;  // frame times, repeated
};

void PrintTo(const FrameRateCase& c, std::ostream* os) {
    *os << c.name;
}

class FollowCameraFrameRate : public FollowCameraTest,
                              public ::testing::WithParamInterface<FrameRateCase> {};

// A machine driving and turning steadily: the camera trails it by the same
// distance and angle whatever the frame times, so uneven frames do not
// shake the view.
TEST_P(FollowCameraFrameRate, TrailsASteadyTurnTheSameAtAnyFrameRate) {
    auto& t = w.create_object("Target");
    auto& c = camera();
    c.target = &t;
    c.turn_lag = 0.3f;
    double clock = 0.0;
    auto pose_at = [&](double s) {
        // 10 m/s on a circle of 20 m (about 29 degrees a second).
        const float a = static_cast<float>(s) * 0.5f;
        // The centre of the circle is at x 20, so the drive starts at the origin. At angle `a` the
        // direction of travel is sin a, cos a, which is the yaw set next, so the target faces
        // along its path and does not drift sideways.
        t.transform().set_position({20.0f - 20.0f * std::cos(a), 0, 20.0f * std::sin(a)});
        t.transform().set_euler_angles({0, glm::degrees(a), 0});
    };
    // The first frame snaps the camera behind the starting pose. Without it the run would begin
    // with a swing from somewhere else.
    pose_at(0);
    run_frames(1);
    float low = 1e9f, high = -1e9f, lag_low = 1e9f, lag_high = -1e9f;
    for (int i = 0; clock < 6.0; ++i) {
        // Goes round the list of frame times again and again. The uneven case mixes 1/60, 1/15 and
        // 1/30 s, so neighbouring steps differ by up to a factor of four.
        const double dt = GetParam().frames[i % GetParam().frames.size()];
        clock += dt;
        // The target is moved first and by the same `dt` as the frame, so the camera sees it where
        // it is at the end of this step.
        pose_at(clock);
        w.run_frame(dt);
        // The first 3 s are ten times the lag of 0.3 s, long enough for the start to fade before
        // the extremes are collected.
        if (clock < 3.0) continue;  // settled
        const float gap = glm::length(c.object().transform().position() - t.transform().position());
        // Positive when the camera's heading is behind that of the target in this right-hand turn.
        const float lag = sw::delta_angle(camera_heading(c.object(), t),
                                          glm::degrees(static_cast<float>(clock) * 0.5f));
        low = std::min(low, gap);
        high = std::max(high, gap);
        lag_low = std::min(lag_low, lag);
        lag_high = std::max(lag_high, lag);
    }
    // 0.3 s behind at 29 degrees a second; 3 m behind at 10 m/s.
    // 0.3 s behind at 29 degrees a second, and the same gap (8.9 m of
    // boom, 3 m of trailing at 10 m/s, along the circle) at every frame rate:
    // a plain exponential step trails 0.15 m less at 20 frames a second.
    EXPECT_NEAR(lag_low, 8.58f, 0.05f);
    // Expected is 0.5 rad/s * 0.3 s = 0.15 rad, or about 8.6 degrees. The spread has a much
    // tighter limit than the value itself, because a shaking view shows up as a difference between
    // frames.
    EXPECT_LT(lag_high - lag_low, 0.01f) << "no jitter";
    EXPECT_NEAR(low, 11.673f, 0.01f);
    EXPECT_LT(high - low, 0.005f) << "no jitter";
}

INSTANTIATE_TEST_SUITE_P(
    Camera, FollowCameraFrameRate,
    ::testing::Values(FrameRateCase{"fps60", {1.0 / 60.0}}, FrameRateCase{"fps20", {1.0 / 20.0}},
                      FrameRateCase{"uneven", {1.0 / 60.0, 1.0 / 15.0, 1.0 / 30.0}}),
    [](const auto& info) { return std::string(info.param.name); });

struct WallCase {
    const char* name;
    // An added field starts with a comma, as it is placed behind the size. Empty text still builds
    // the wall, with nothing added to it.
    const char* between;  // collider fields of a box 4 m behind the machine; null: none
    bool pulls_in;
};

void PrintTo(const WallCase& c, std::ostream* os) {
    *os << c.name;
}

class FollowCameraWalls : public FollowCameraTest,
                          public ::testing::WithParamInterface<WallCase> {};

TEST_P(FollowCameraWalls, AWallBehindPullsItInAndItEasesBackOut) {
    std::vector<std::string> objects = {machine("Machine", 0, 0)};
    // The wall is 1 m thick around z -4, so it fills -4.5 to -3.5. It lies between the machine,
    // whose box ends at -2.3, and the camera's usual place at -8.
    if (GetParam().between)
        objects.push_back(R"({"name": "Wall", "transform": {"position": [0, 5, -4]},
            "components": [{"type": "BoxCollider", "size": [20, 10, 1])" +
                          std::string(GetParam().between) + "}]}");
    load(objects);
    auto& c = camera();  // follows the machine, the current vehicle
    auto& cam = c.object();
    run_seconds(1);
    const glm::vec3 look = object("/Machine").transform().position() + glm::vec3(0, 1.5f, 0);
    if (!GetParam().pulls_in) {
        // The point looked at is 1.5 m up, inside the machine's own box, which reaches from 0.7 to
        // 1.9 m. A check for walls that counted this box would pull the camera in even on open
        // ground.
        EXPECT_NEAR(cam.transform().position().z, -8.0f, 0.05f) << "its own chassis is no wall";
        return;
    }
    // The near face of the wall is at -3.5. The camera must stop in front of it but not more than
    // half a metre short.
    EXPECT_GT(cam.transform().position().z, -3.5f) << "in front of the wall";
    EXPECT_LT(cam.transform().position().z, -3.0f) << "just before it";
    EXPECT_LT(aim_error(cam, look), 0.5f) << "still looking at the machine";
    // With the collider gone the way is free at once, but the camera must ease back: after one
    // frame it may have moved no further than -4, and 2 s later it is at -8 again.
    object("/Wall").get_component<sw::BoxCollider>()->set_enabled(false);
    run_frames(1);
    EXPECT_GT(cam.transform().position().z, -4.0f) << "no jump back out";
    run_seconds(2);
    EXPECT_NEAR(cam.transform().position().z, -8.0f, 0.05f);
}

INSTANTIATE_TEST_SUITE_P(Camera, FollowCameraWalls,
                         ::testing::Values(WallCase{"wall", "", true},
                                           WallCase{"trigger", R"(, "isTrigger": true)", false},
                                           WallCase{"nothing", nullptr, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
