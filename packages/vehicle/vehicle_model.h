// A drivable car on the physics world: raycast wheels, engine, brakes, steering, nitrous and fuel.
#pragma once

#include <memory>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/physics/world.h"
#include "packages/vehicle/vehicle_params.h"

namespace pkg::vehicle {

struct WheelPose {
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

// Owns its chassis body in `world`, which must outlive it. Call update() once per physics step,
// before World::step.
class VehicleModel {
public:
    static constexpr int kWheels = 4;  // front left, front right, rear left, rear right

    VehicleModel(engine::physics::World& world, const VehicleParams& params, const glm::vec3& position,
                 const glm::quat& rotation, uint64_t user_id, int layer = 0);
    ~VehicleModel();
    VehicleModel(const VehicleModel&) = delete;
    VehicleModel& operator=(const VehicleModel&) = delete;

    void update(const VehicleInput& input, float dt);

    // Back upright on its wheels where it stands, at rest, standing on the ground below.
    void reset();

    void start_engine();  // does nothing with an empty tank
    void stop_engine();
    bool engine_running() const;

    float fuel() const;
    float fuel_capacity() const;
    void set_fuel(float level);  // clamped to the tank
    bool fuel_consumption() const;
    void set_fuel_consumption(bool on);
    // True once after the tank ran dry and stopped the engine; refuelling arms it again.
    bool take_out_of_fuel();

    float max_speed_kmh() const;
    void set_max_speed_kmh(float kmh);
    bool nitro_active() const;

    float speed_ms() const;        // magnitude of the chassis velocity
    float speed_kmh() const;
    float forward_speed_ms() const;  // negative while reversing
    bool wheel_contact(int wheel) const;
    WheelPose wheel_pose(int wheel) const;
    float engine_pitch() const;  // 0..1 for the engine sound, rises with speed
    bool is_upside_down() const;

    // Rays from the wheels see only these layers (always skipping triggers and the car itself).
    void set_wheel_ray_mask(uint32_t mask);
    // The body under a wheel at the last step (invalid while the wheel is in the air).
    engine::physics::BodyId wheel_ground(int wheel) const;
    // The ground's feel under a wheel from the next step on: a multiplier on the tyre's grip and a
    // rolling-resistance coefficient (force = drag x wheel load x (1 + speed / 5 m/s)).
    void set_wheel_surface(int wheel, float grip, float drag);

    engine::physics::BodyId chassis() const;
    const VehicleParams& params() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace pkg::vehicle
