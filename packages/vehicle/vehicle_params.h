// Tuning of a drivable car and the driver's input for one physics step: plain data, loaded from car files.
#pragma once

#include <optional>
#include <string>

#include <glm/glm.hpp>

namespace pkg::vehicle {

// Car axes: +X right, +Y up, -Z forward. Lengths in metres, forces in newtons, speeds in km/h where named so.
struct VehicleParams {
    float mass = 1200.0f;
    glm::vec3 chassis_half_extents{0.9f, 0.35f, 2.1f};
    // The chassis box sits this far above the body's origin, which is its centre of mass: a low centre
    // of mass keeps the car on its wheels.
    float chassis_lift = 0.25f;

    float engine_force = 7000.0f;    // at full throttle, shared by the driven (rear) wheels
    float max_speed_kmh = 120.0f;    // the car's "maximum speed"
    float reverse_speed_kmh = 25.0f;
    float reverse_force_factor = 0.6f;
    float brake_force = 9000.0f;     // at full brake, shared by all wheels
    float coast_brake_force = 300.0f;  // rolling resistance with no pedal pressed

    float friction_slip = 3.0f;        // grip: tyre force over suspension load before the wheel slides
    float handbrake_grip_factor = 0.35f;  // rear grip while the handbrake is on
    float handbrake_force = 4000.0f;
    float handbrake_lock_factor = 2.5f;  // with the handbrake on, full lock asks this much more (a handbrake turn)

    float wheel_radius = 0.36f;
    float wheel_width = 0.25f;
    float wheel_half_track = 0.8f;   // sideways distance of each wheel from the centre line
    float wheel_half_base = 1.35f;   // distance of each axle from the centre
    float wheel_mount_height = 0.0f; // height of the suspension mounts above the centre of mass

    float suspension_stiffness = 40.0f;   // per unit of car mass
    float suspension_rest_length = 0.3f;
    float suspension_travel = 0.25f;
    float suspension_compression = 3.5f;  // damping while compressing
    float suspension_relaxation = 5.0f;   // damping while extending
    float roll_influence = 0.3f;          // anti-roll: 0 never rolls from cornering, 1 fully

    // Steering: full lock is `max_steer_deg` at walking pace and shrinks with speed so that, at any
    // speed, it asks the tyres for at most `steer_lock_accel` of sideways acceleration (see
    // steer_lock_rad). The wheels follow the driver's input at these rates (the rack; keyboard
    // steering ramps in on top of it, see engine/input/driving_controls.h).
    float max_steer_deg = 32.0f;
    float steer_lock_accel = 10.0f;   // m/s² at full lock, above the speed where max_steer_deg reaches it
    float steer_in_time = 0.08f;      // seconds from centre to full lock
    float steer_return_time = 0.06f;  // seconds from full lock back to centre

    float downforce = 0.12f;         // extra downward acceleration per m/s of speed, all wheels down
    float airborne_gravity = 6.0f;   // extra downward acceleration with no wheel down
    float tip_damping = 4.0f;        // per second, on roll and pitch spin while wheels touch
    // Most roll and pitch spin (rad/s) a knock can leave while a wheel touches: a kerb or a barrel
    // rocks the car, never rolls it. A blow that throws it up faster than `tip_throw_speed` m/s
    // (a falling rock, a blast) is not limited.
    float tip_rate_limit = 1.2f;
    float tip_throw_speed = 4.0f;

    float nitro_factor = 1.5f;  // thrust and speed cap while nitrous is on

    float fuel_capacity = 60.0f;
    float fuel_consumption = 0.5f;  // per second at full throttle
    bool fuel_consumption_on = true;

    // The first field with a bad value, named, or nothing.
    std::optional<std::string> check() const;
};

// Full lock at `speed` (m/s), radians: the angle whose turning circle at that speed needs
// `steer_lock_accel` (v² tan(a) / wheelbase = accel), never more than max_steer_deg.
float steer_lock_rad(const VehicleParams& p, float speed, bool handbrake = false);

struct VehicleInput {
    float throttle = 0.0f;  // 0..1
    float brake = 0.0f;     // 0..1; held at a standstill it reverses
    float steer = 0.0f;     // -1 left .. 1 right
    bool handbrake = false;
    bool nitro = false;
};

}  // namespace pkg::vehicle
