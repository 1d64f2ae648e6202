// The level-sized world both physics benchmarks step: 300 resting boxes in stacks, 20 boxes that
// keep falling (put back up before they land), 50 triggers and one driving car, at 100 steps/s.
// The same layout is built through World here, through scene objects and through raw Bullet by the
// benchmarks themselves, so their step times compare like with like.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/physics/world.h"
#include "packages/vehicle/vehicle_model.h"

namespace physics_bench {

namespace ph = engine::physics;
namespace vh = pkg::vehicle;

constexpr float kDt = 0.01f;  // 100 steps/s
constexpr int kStacks = 60, kStackHeight = 5;  // 300 resting boxes
constexpr int kFalling = 20;
constexpr int kTriggers = 50;
constexpr int kSettleSteps = 400;  // long enough for the stacks to fall asleep
constexpr float kRespawnBelow = 3.0f;  // falling boxes never land: back up before they reach ground
constexpr float kRespawnHeight = 30.0f;

struct Layout {
    std::vector<glm::vec3> stacked, falling, triggers;
    Layout() {
        for (int s = 0; s < kStacks; ++s)
            for (int h = 0; h < kStackHeight; ++h)
                stacked.emplace_back(-60.0f + 3.0f * float(s % 10), 0.5f + float(h), -60.0f + 3.0f * float(s / 10));
        for (int i = 0; i < kFalling; ++i)
            falling.emplace_back(40.0f + 2.0f * float(i % 5), 10.0f + float(i), 40.0f + 2.0f * float(i / 5));
        // Half the triggers sit where the boxes fall through them, half out on the open ground.
        for (int i = 0; i < kTriggers; ++i)
            triggers.push_back(i < 25 ? glm::vec3(40.0f + 2.0f * float(i % 5), 6.0f, 40.0f + 2.0f * float(i / 5))
                                      : glm::vec3(-40.0f + 4.0f * float(i % 5), 1.0f, 30.0f + 4.0f * float(i / 5)));
    }
};

inline vh::VehicleInput driving() {
    vh::VehicleInput in;
    in.throttle = 0.6f;
    in.steer = 0.5f;
    return in;
}

// The layout on the bare World (no scene objects).
struct WorldScene {
    Layout layout;
    ph::World world;
    std::vector<ph::BodyId> falling;
    std::unique_ptr<vh::VehicleModel> car;
    size_t events = 0;

    WorldScene() {
        uint64_t id = 1;
        auto add = [&](ph::ShapeDesc shape, glm::vec3 pos, float mass, bool trigger) {
            ph::BodyDesc d;
            d.user_id = id++;
            d.shape = std::move(shape);
            d.position = pos;
            d.mass = mass;
            d.trigger = trigger;
            d.angular_drag = 0.0f;
            return world.create_body(d);
        };
        add(ph::ShapeDesc::box({200, 1, 200}), {0, -1, 0}, 0.0f, false);
        for (const auto& p : layout.stacked) add(ph::ShapeDesc::box({0.5f, 0.5f, 0.5f}), p, 1.0f, false);
        for (const auto& p : layout.falling) falling.push_back(add(ph::ShapeDesc::box({0.5f, 0.5f, 0.5f}), p, 1.0f, false));
        for (const auto& p : layout.triggers) add(ph::ShapeDesc::box({1, 1, 1}), p, 0.0f, true);
        car = std::make_unique<vh::VehicleModel>(world, vh::VehicleParams{}, glm::vec3(0, 1, 0), glm::quat(1, 0, 0, 0), id++);
        for (int i = 0; i < kSettleSteps; ++i) step();
    }

    void step() {
        for (const ph::BodyId b : falling) {
            const glm::vec3 p = world.position(b);
            if (p.y < kRespawnBelow) {
                world.set_position(b, {p.x, kRespawnHeight, p.z});
                world.set_linear_velocity(b, glm::vec3(0.0f));
            }
        }
        car->update(driving(), kDt);
        events += world.step(kDt).size();
    }
};

inline double percentile(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    return v[static_cast<size_t>(q * double(v.size() - 1))];
}

// One step of any scene, in microseconds.
template <class Scene>
double timed_step(Scene& scene) {
    const auto t0 = std::chrono::steady_clock::now();
    scene.step();
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace physics_bench
