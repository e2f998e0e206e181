// Cost of one physics step (one frame at 50 a second) with N machines on a
// ground box, driven by VehicleControllers (four wheel rays each, turning in
// circles; read "per_machine"), and for scale the same chassis boxes
// resting on the ground without one (asleep after a while, as parked
// machines are).

#include <benchmark/benchmark.h>

#include <string>

#include "platform/core/log.hpp"
#include "platform/core/world.hpp"
#include "platform/physics/physics.hpp"
#include "platform/physics/vehicle_controller.hpp"

namespace {

constexpr double kStep = 1.0 / 50.0;

benchmark::Counter time_per(double items) {
    return benchmark::Counter(
        items, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void build(sw::World& world, int n, bool driven) {
    sw::register_physics_types(sw::types());
    sw::log::set_quiet(true);  // they have no on-screen pedals
    auto& ground = world.create_object("Ground");
    ground.transform().set_position({0, -0.5f, 0});
    sw::add_registered<sw::BoxCollider>(ground)->size = {2000, 1, 2000};
    for (int i = 0; i < n; ++i) {
        // 20 m apart: the circles they drive do not meet.
        auto& m = world.create_object("Machine" + std::to_string(i));
        m.transform().set_position(
            {20.0f * static_cast<float>(i % 32), 0.0f, 20.0f * static_cast<float>(i / 32)});
        sw::add_registered<sw::Rigidbody>(m)->mass = 8000;
        auto* box = sw::add_registered<sw::BoxCollider>(m);
        box->size = {2.4f, 1.2f, 4.6f};
        box->center = {0, 1.3f, 0};
        if (!driven) {
            // Sitting on the box as the driven one sits on its wheels.
            m.transform().set_position(m.transform().position() + glm::vec3(0, -0.7f, 0));
            continue;
        }
        auto* v = sw::add_registered<sw::VehicleController>(m);
        const float x[] = {-1.2f, 1.2f, -1.2f, 1.2f}, z[] = {1.6f, 1.6f, -1.6f, -1.6f};
        for (int k = 0; k < 4; ++k) {
            auto& wheel = world.create_object("Wheel", &m);
            wheel.transform().set_local_position({x[k], 0.55f, z[k]});
            v->wheels.emplace_back(&wheel);
        }
        v->wheel_radius = 0.55f;
        v->set_top_speed(15);
        v->set_throttle(1);
        v->set_steer(0.5f);
    }
    for (int i = 0; i < 100; ++i) world.run_frame(kStep);  // built, settled and moving
}

void PhysicsStep(benchmark::State& state, bool driven) {
    const auto n = static_cast<int>(state.range(0));
    sw::World world;
    build(world, n, driven);
    for (auto _ : state) world.run_frame(kStep);
    state.counters["per_machine"] = time_per(n);
}

void StepWithVehicles(benchmark::State& state) {
    PhysicsStep(state, true);
}
BENCHMARK(StepWithVehicles)->Arg(1)->Arg(8)->Arg(32)->Arg(128);

void StepWithRestingBoxes(benchmark::State& state) {
    PhysicsStep(state, false);
}
BENCHMARK(StepWithRestingBoxes)->Arg(1)->Arg(8)->Arg(32)->Arg(128);

}  // namespace
