// Step cost of physics through scene objects (PhysicsSystem: pose sync, write-back, callbacks) on a
// level-sized scene, against the bare World stepping the same bodies.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "bench/physics/bench_world.h"
#include "engine/core/engine.h"
#include "engine/physics/scene_physics.h"

namespace {

using namespace physics_bench;

// Counts what reaches the objects, so the callbacks are really delivered.
struct Listener : engine::Component {
    // Shared by all listeners; BM_SceneVsWorld zeroes it before timing. A box inside a zone can
    // add to it again through the stay callback.
    static inline size_t heard = 0;
    void on_trigger_enter(const engine::Contact&) override { ++heard; }
    void on_trigger_stay(const engine::Contact&) override { ++heard; }
    void on_trigger_exit(const engine::Contact&) override { ++heard; }
    void on_collision_enter(const engine::Contact&) override { ++heard; }
};

// The bench layout as engine objects with colliders, stepped through PhysicsSystem. The engine is
// declared before the system and the system before the car, so that on destruction each goes
// before what it relies on. The falling and car_object pointers are not owned; the engine holds
// those objects.
struct ObjectScene {
    Layout layout;
    engine::Engine engine;
    std::unique_ptr<ph::PhysicsSystem> physics;
    std::vector<engine::Object*> falling;
    engine::Object* car_object = nullptr;
    std::unique_ptr<vh::VehicleModel> car;

    ObjectScene() {
        ph::register_physics_types(engine.types());
        physics = std::make_unique<ph::PhysicsSystem>(engine);
        engine.set_service<ph::PhysicsSystem>(physics.get());
        // Sizes here are full extents, where WorldScene passes half extents: 1.0 matches its 0.5,
        // and the ground's {400, 2, 400} its {200, 1, 200}. With mass 0 the object gets a collider
        // and no Rigidbody.
        auto box = [&](const std::string& name, glm::vec3 pos, glm::vec3 size, float mass, bool trigger) {
            engine::Object& o = engine.create_object(name);
            o.set_position(pos);
            auto& c = o.add_component<ph::BoxCollider>();
            c.size = size;
            c.is_trigger = trigger;
            if (mass > 0.0f) {
                auto& rb = o.add_component<ph::Rigidbody>();
                rb.mass = mass;
                rb.angular_drag = 0.0f;
            }
            o.add_component<Listener>();
            return &o;
        };
        box("Ground", {0, -1, 0}, {400, 2, 400}, 0.0f, false);
        for (const auto& p : layout.stacked) box("Box", p, glm::vec3(1.0f), 1.0f, false);
        for (const auto& p : layout.falling) falling.push_back(box("Falling", p, glm::vec3(1.0f), 1.0f, false));
        for (const auto& p : layout.triggers) box("Zone", p, glm::vec3(2.0f), 0.0f, true);
        // The car object has no collider or Rigidbody of its own; its body is the chassis that
        // VehicleModel makes.
        car_object = &engine.create_object("Car");
        car_object->set_position({0, 1, 0});
        physics->sync_bodies();
        // The chassis carries the car object's user id, and attaching it below ties its motion to
        // that object.
        car = std::make_unique<vh::VehicleModel>(physics->world(), vh::VehicleParams{}, glm::vec3(0, 1, 0),
                                                 glm::quat(1, 0, 0, 0), physics->user_id_of(*car_object));
        physics->attach_external_body(car->chassis(), *car_object);
        for (int i = 0; i < kSettleSteps; ++i) step();
    }
    ~ObjectScene() {
        // Detaching needs the chassis id, so it comes before the car is reset, and the car goes
        // while the physics world still exists.
        physics->detach_external_body(car->chassis());
        car.reset();
        // Walks a copy of the root list, since destroying objects may change the list itself. The
        // zero-length frame follows while the physics system is still alive.
        for (engine::Object* r : std::vector<engine::Object*>(engine.roots())) engine.destroy(*r);
        engine.run_frame(0.0);
    }

    void step() {
        // Game code moving objects: the system teleports their bodies.
        for (engine::Object* o : falling) {
            const glm::vec3 p = o->position();
            if (p.y < kRespawnBelow) {
                o->set_position({p.x, kRespawnHeight, p.z});
                o->get_component<ph::Rigidbody>()->set_velocity(glm::vec3(0.0f));
            }
        }
        car->update(driving(), kDt);
        // Calls the physics step directly rather than a whole engine frame, so the timing leaves
        // out the engine's other work.
        physics->physics_step(engine, kDt);
    }
};

// Both stepped in turn, so machine noise falls on both alike; the ratio is of medians.
void BM_SceneVsWorld(benchmark::State& state) {
    ObjectScene scene;
    WorldScene bare;
    std::vector<double> ours, theirs;
    // Drops the callbacks of the settling steps, which is why callbacks_per_step divides by the
    // timed steps alone.
    Listener::heard = 0;
    // Taken after settling. car_moved_m is the straight line from here to the end position, not
    // the path driven, so a car that has come round its circle shows a small value.
    const glm::vec3 car_from = scene.car_object->position();
    for (auto _ : state) {
        ours.push_back(timed_step(scene));
        theirs.push_back(timed_step(bare));
    }
    const double m_ours = percentile(ours, 0.5), m_bare = percentile(theirs, 0.5);
    state.counters["scene_median_us"] = m_ours;
    state.counters["scene_p99_us"] = percentile(ours, 0.99);
    state.counters["world_median_us"] = m_bare;
    state.counters["world_p99_us"] = percentile(theirs, 0.99);
    state.counters["ratio"] = m_ours / m_bare;
    state.counters["bodies"] = scene.physics->world().stats().bodies;
    state.counters["awake"] = scene.physics->world().stats().awake_bodies;
    // The attached chassis drives its object round its circle.
    state.counters["car_moved_m"] = glm::length(scene.car_object->position() - car_from);
    state.counters["callbacks_per_step"] = double(Listener::heard) / double(ours.size());
}
BENCHMARK(BM_SceneVsWorld)->Iterations(3000)->Unit(benchmark::kMicrosecond);

// Building and removing the bodies of a 300-box scene: a level load's share.
void BM_BuildScene(benchmark::State& state) {
    for (auto _ : state) {
        // Engine, system and layout are made afresh inside the timed loop, so their construction
        // and destruction count towards the result too.
        engine::Engine engine;
        ph::register_physics_types(engine.types());
        ph::PhysicsSystem physics(engine);
        engine.set_service<ph::PhysicsSystem>(&physics);
        const Layout layout;
        for (const auto& p : layout.stacked) {
            engine::Object& o = engine.create_object("Box");
            o.set_position(p);
            o.add_component<ph::BoxCollider>();
            o.add_component<ph::Rigidbody>();
        }
        // Called directly, so bodies are made without stepping the simulation.
        physics.sync_bodies();
        for (engine::Object* r : std::vector<engine::Object*>(engine.roots())) engine.destroy(*r);
        engine.run_frame(0.0);
        // The engine outlives the physics system, which is declared after it, so the pointer is
        // cleared before the system goes.
        engine.set_service<ph::PhysicsSystem>(nullptr);
    }
}
BENCHMARK(BM_BuildScene)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
