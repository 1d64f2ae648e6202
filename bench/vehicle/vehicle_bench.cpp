// Cost of one physics step of a car driven by the autopilot round the test course, through the scene
// (component hooks, the chassis turned into the model's axes and back, pose write-back), and the median
// of single steps timed one by one.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "engine/core/engine.h"
#include "engine/io/content_loader.h"
#include "engine/physics/scene_physics.h"
#include "packages/vehicle/autopilot.h"
#include "packages/vehicle/vehicle_controller.h"

namespace ph = engine::physics;
namespace vh = pkg::vehicle;

namespace {

struct Course {
    engine::Engine engine;
    std::unique_ptr<ph::PhysicsSystem> physics;
    std::unique_ptr<engine::io::ContentLoader> loader;
    vh::VehicleController* car = nullptr;
    vh::CourseLine* line = nullptr;
    std::unique_ptr<vh::Autopilot> pilot;

    Course() {
        ph::register_physics_types(engine.types());
        vh::register_vehicle_types(engine.types());
        physics = std::make_unique<ph::PhysicsSystem>(engine);
        engine.add_subsystem(*physics);
        engine.set_service<ph::PhysicsSystem>(physics.get());
        loader = std::make_unique<engine::io::ContentLoader>(engine, HR_CONTENT_DIR);
        engine.set_service<engine::io::ContentLoader>(loader.get());
        line = loader->instantiate("test/bends").get_component<vh::CourseLine>();
        restart();
    }
    ~Course() {
        pilot.reset();
        for (engine::Object* r : std::vector<engine::Object*>(engine.roots())) engine.destroy(*r);
        engine.run_frame(0.0);
    }
    void restart() {
        if (car) {
            car->place({0, 0.6f, -2}, engine::identity_quat());
        } else {
            engine::Object& o = engine.create_object("Car");
            o.set_position({0, 0.6f, -2});
            car = &o.add_component<vh::VehicleController>();
        }
        pilot = std::make_unique<vh::Autopilot>(*car, *line);
    }
    // One frame of exactly one physics step, the autopilot deciding first.
    void step() {
        if (pilot->at_end()) restart();
        car->set_input_override(pilot->update(static_cast<float>(engine::Time::k_physics_step)));
        engine.run_frame(engine::Time::k_physics_step);
    }
};

void BM_AutopilotCarStep(benchmark::State& state) {
    Course c;
    for (int i = 0; i < 100; ++i) c.step();  // settled on its wheels
    std::vector<double> samples;
    samples.reserve(1 << 16);
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        c.step();
        samples.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(samples.begin(), samples.end());
    if (!samples.empty()) {
        state.counters["median_us"] = samples[samples.size() / 2];
        state.counters["p99_us"] = samples[std::min(samples.size() - 1, samples.size() * 99 / 100)];
    }
}
BENCHMARK(BM_AutopilotCarStep)->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
