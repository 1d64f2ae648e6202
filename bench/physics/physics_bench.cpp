// Step cost of the physics world on a level-sized scene, against raw Bullet stepping the same scene.
#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>
#include <BulletDynamics/Vehicle/btRaycastVehicle.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "bench/physics/bench_world.h"

namespace {

using namespace physics_bench;

// Lays out the bench world with Bullet objects directly, settles it in the constructor and then
// moves on by one kDt per step(), the same interface WorldScene gives timed_step. Members are
// destroyed in reverse order, so the vehicle goes before its raycaster and the bodies before their
// shapes and the world; the destructor body must unhook both from the world first. The benchmarks
// below step this scene beside the layer's, or time the layer alone.
struct RawScene {
    Layout layout;
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    // Bullet boxes take half extents: centred at y = -1, the ground has its top at y = 0, where
    // the lowest stacked boxes (centre 0.5, half height 0.5) rest.
    btBoxShape ground_shape{btVector3(200, 1, 200)};
    btBoxShape cube{btVector3(0.5f, 0.5f, 0.5f)};
    btBoxShape zone{btVector3(1, 1, 1)};
    btBoxShape chassis_box{btVector3(0.9f, 0.35f, 2.1f)};
    btCompoundShape chassis_shape;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::vector<btRigidBody*> falling;
    btRigidBody* chassis = nullptr;
    std::unique_ptr<btDefaultVehicleRaycaster> raycaster;
    std::unique_ptr<btRaycastVehicle> vehicle;

    // Shapes are passed by pointer and shared between bodies, so they must outlive them. Mass 0
    // makes a static body with zero inertia. With no motion state, the start transform sets the
    // pose and step() reads it back from the body itself.
    btRigidBody* add(btCollisionShape* shape, const glm::vec3& p, float mass, bool trigger) {
        btVector3 inertia(0, 0, 0);
        if (mass > 0) shape->calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
        info.m_startWorldTransform.setIdentity();
        info.m_startWorldTransform.setOrigin(btVector3(p.x, p.y, p.z));
        bodies.push_back(std::make_unique<btRigidBody>(info));
        btRigidBody* rb = bodies.back().get();
        // Overlaps are still detected, but the zone pushes nothing, so boxes fall through it.
        if (trigger) rb->setCollisionFlags(rb->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
        world.addRigidBody(rb);
        return rb;
    }

    RawScene() {
        world.setGravity(btVector3(0, -9.81f, 0));
        add(&ground_shape, {0, -1, 0}, 0.0f, false);
        for (const auto& p : layout.stacked) add(&cube, p, 1.0f, false);
        for (const auto& p : layout.falling) falling.push_back(add(&cube, p, 1.0f, false));
        for (const auto& p : layout.triggers) add(&zone, p, 0.0f, true);
        btTransform lift;
        lift.setIdentity();
        lift.setOrigin(btVector3(0, 0.25f, 0));
        // The compound raises the box above the body's origin, which is its centre of mass: the
        // box reaches from 0.25 - 0.35 = -0.10 to 0.60 in y.
        chassis_shape.addChildShape(lift, &chassis_box);
        const vh::VehicleParams p;
        chassis = add(&chassis_shape, {0, 1, 0}, p.mass, false);
        // A sleeping chassis would stop answering the wheels, so it is kept awake.
        chassis->setActivationState(DISABLE_DEACTIVATION);
        btRaycastVehicle::btVehicleTuning tuning;
        tuning.m_suspensionStiffness = p.suspension_stiffness;
        tuning.m_suspensionCompression = p.suspension_compression;
        tuning.m_suspensionDamping = p.suspension_relaxation;
        // Bullet wants this one in centimetres.
        tuning.m_maxSuspensionTravelCm = p.suspension_travel * 100.0f;
        tuning.m_frictionSlip = p.friction_slip;
        raycaster = std::make_unique<btDefaultVehicleRaycaster>(&world);
        vehicle = std::make_unique<btRaycastVehicle>(tuning, chassis, raycaster.get());
        vehicle->setCoordinateSystem(0, 1, 2);
        const float x = p.wheel_half_track, z = p.wheel_half_base;
        // The order fixes the wheel indices used in step(): 0 and 1, at -z, are the front wheels
        // and steer; 2 and 3 are driven.
        const btVector3 mounts[4] = {{-x, 0, -z}, {x, 0, -z}, {-x, 0, z}, {x, 0, z}};
        for (int i = 0; i < 4; ++i)
            vehicle->addWheel(mounts[i], btVector3(0, -1, 0), btVector3(1, 0, 0), p.suspension_rest_length,
                              p.wheel_radius, tuning, i < 2);
        world.addAction(vehicle.get());
        for (int i = 0; i < kSettleSteps; ++i) step();
    }

    ~RawScene() {
        world.removeAction(vehicle.get());
        for (auto& b : bodies) world.removeRigidBody(b.get());
    }

    void step() {
        for (btRigidBody* b : falling) {
            btTransform t = b->getWorldTransform();
            if (t.getOrigin().y() < kRespawnBelow) {
                t.getOrigin().setY(kRespawnHeight);
                // Back at height 30, a box takes about 2.3 s, some 235 steps, to drop below 3
                // again. Its speed is cleared, or it would grow from one fall to the next.
                b->setCenterOfMassTransform(t);
                b->setLinearVelocity(btVector3(0, 0, 0));
                b->activate(true);
            }
        }
        const vh::VehicleParams p;
        // 0.3 on each of two wheels adds up to the 0.6 throttle of driving(). The steering angle
        // is in radians, -0.25.
        vehicle->applyEngineForce(0.3f * p.engine_force, 2);
        vehicle->applyEngineForce(0.3f * p.engine_force, 3);
        vehicle->setSteeringValue(-0.5f * 0.5f, 0);
        vehicle->setSteeringValue(-0.5f * 0.5f, 1);
        // Zero substeps makes Bullet take exactly one step of kDt, with no time accumulator, so
        // each call costs one step.
        world.stepSimulation(kDt, 0, kDt);
    }
};

// Both worlds stepped in turn, so machine noise falls on both alike; the ratio is of medians.
void BM_LayerVsRawBullet(benchmark::State& state) {
    WorldScene layer;
    RawScene raw;
    std::vector<double> ours, theirs;
    for (auto _ : state) {
        ours.push_back(timed_step(layer));
        theirs.push_back(timed_step(raw));
    }
    // percentile sorts its own copy, so the samples stay as they are. Of 3000, the median is index
    // 1499 and the 99th percentile index 2969.
    const double m_ours = percentile(ours, 0.5), m_raw = percentile(theirs, 0.5);
    state.counters["layer_median_us"] = m_ours;
    state.counters["layer_p99_us"] = percentile(ours, 0.99);
    state.counters["raw_median_us"] = m_raw;
    state.counters["raw_p99_us"] = percentile(theirs, 0.99);
    state.counters["ratio"] = m_ours / m_raw;
    state.counters["awake"] = layer.world.stats().awake_bodies;
    state.counters["bodies"] = layer.world.stats().bodies;
    // layer.events has counted since construction, so the settling steps belong in the divisor:
    // 400 + 3000.
    state.counters["events_per_step"] = double(layer.events) / double(kSettleSteps + ours.size());
}
BENCHMARK(BM_LayerVsRawBullet)->Iterations(3000)->Unit(benchmark::kMicrosecond);

void BM_LayerStep(benchmark::State& state) {
    WorldScene layer;
    for (auto _ : state) layer.step();
}
BENCHMARK(BM_LayerStep)->Unit(benchmark::kMicrosecond);

void BM_Raycast(benchmark::State& state) {
    WorldScene layer;
    float x = -50.0f;
    for (auto _ : state) {
        // The world is not stepped here, so the rays meet a still scene. At z = -50 they pass
        // between the stack rows laid out at -51 and -48, and reach 10 m below the ground's top.
        benchmark::DoNotOptimize(layer.world.raycast({x, 10, -50}, {0, -1, 0}, 20.0f));
        x = x > 50.0f ? -50.0f : x + 0.37f;
    }
}
BENCHMARK(BM_Raycast);

}  // namespace

BENCHMARK_MAIN();
