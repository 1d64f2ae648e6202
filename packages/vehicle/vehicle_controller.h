// The drivable car as a component, shaped like a vehicle-controller package: control type, nitrous,
// maximum speed, fuel tank, engine start and stop, reset; and its chase camera.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "engine/core/component.h"
#include "engine/core/reflection.h"
#include "packages/vehicle/vehicle_params.h"

namespace engine {
class TypeRegistry;
}

namespace pkg::vehicle {

class VehicleModel;

// Which on-screen controls steer the car on a phone. Keyboard and gamepad always work as well.
enum class MobileControlType { touch_buttons = 0, gyro = 1, steering_wheel = 2, joystick = 3 };

// Needs nothing else on its object: it builds its own chassis body and wheels in the physics world
// from the car file content/cars/<car>.json (the VehicleParams fields, plus name, price and look).
// The object's children named "Body", "Wheel_FL", "Wheel_FR", "Wheel_RL", "Wheel_RR", when present,
// are posed as the car body and its wheels each frame. Hung under another object than the one it was
// authored under (a helicopter in an intro) the chassis is kinematic and follows the object; let go, it
// falls from rest where it was released.
class VehicleController : public engine::Component {
    HR_COMPONENT(VehicleController)
public:
    // Content fields.
    std::string car = "car0";
    int mobile_control_type = 0;  // MobileControlType
    bool nitrous = false;         // while on: more thrust and a higher cap (the car's nitro factor)
    float max_speed = 0.0f;       // km/h; 0 keeps the car file's value
    float fuel_capacity = 0.0f;   // 0 keeps the car file's value
    bool fuel_consumption = true;
    bool engine_on_start = true;
    engine::EventList on_out_of_fuel;  // raised once when the tank runs dry (the engine stops)

    VehicleController();
    ~VehicleController() override;

    // Operations the game calls.
    void set_mobile_control_type(int type);  // 0..3; other values are ignored
    void set_nitrous(bool on);
    void set_max_speed(float kmh);
    float get_max_speed() const;
    float fuel() const;
    void set_fuel(float level);  // clamped to the tank; refuelling re-arms the out-of-fuel event
    void set_fuel_consumption(bool on);
    // Drag on the chassis (v *= 1 - drag * dt each step), e.g. to brake the car past the finish;
    // kept when the chassis is rebuilt. 0 is the car's own rolling.
    void set_drag(float drag);
    float get_drag() const;
    void start_engine();  // does nothing with an empty tank
    void stop_engine();
    bool engine_running() const;
    // Upright on its wheels where it stands, at rest.
    void reset();
    // Teleports the car (spawn, respawn); velocities cleared.
    void place(const engine::Vec3& position, const engine::Quat& rotation);

    float speed_kmh() const;
    float forward_speed_kmh() const;  // negative while reversing
    float engine_pitch() const;       // 0..1, for the engine sound
    bool is_grounded() const;         // any wheel touches the ground
    // The kind of ground ("road", "grass", ...; see Surface) under most of the wheels that touch it at
    // the last step; "road" in the air. Off road: no wheel on the ground is on road, one at least is off.
    const std::string& ground_kind() const;
    bool off_road() const;
    const VehicleParams& params() const;

    // Input: by default the driving actions of the engine's input (keyboard, gamepad and the
    // on-screen controls of `mobile_control_type`). An override (the autopilot, scenarios) wins
    // while set.
    void set_input_override(std::optional<VehicleInput> input);
    const VehicleInput& last_input() const;

    void on_create() override;
    void on_enable() override;
    void on_disable() override;
    void on_destroy() override;
    void on_physics_step() override;
    void on_update() override;

private:
    // Hung under another object than the one it was authored under (a helicopter in an intro).
    bool carried_now() const;
    // The Surface under each wheel, handed to the driving model; sets ground_kind and off_road.
    void feel_ground();

    struct State;
    class ModelAxes;
    std::unique_ptr<State> state_;
};

// Chase camera: put it on the camera object. Follows `target` (a car) from behind with frame-rate
// independent smoothing; widens with speed. Walls, roofs and scenery between the car and the camera
// pull it in at once: the boom is swept as a ball of `clearance` radius (nine rays, its centre and
// eight points round its rim), so the view never clips into what it passes.
class FollowCamera : public engine::Component {
    HR_COMPONENT(FollowCamera)
public:
    engine::ObjectRef target;
    float distance = 6.5f;
    float height = 2.4f;
    float look_height = 1.0f;
    float smoothing = 6.0f;  // 1/s
    float fov = 60.0f;       // at rest; grows with speed
    float fov_at_speed = 72.0f;
    float clearance = 0.35f;  // m: the ball swept along the boom

    void set_target(engine::Object* target);
    void lose_target();  // stays where it is, until set_target
    // Jumps straight behind the car at the next late update (after the car was put somewhere else).
    void snap_behind() { snapped_ = false; }
    // Shakes the view by up to `amplitude` metres, dying away over `seconds` (a hit). A stronger
    // shake replaces a weaker one under way.
    void shake(float amplitude, float seconds);
    float shake_now() const { return shake_left_ > 0.0f ? shake_amplitude_ * shake_left_ / shake_time_ : 0.0f; }
    bool following() const { return !lost_; }
    // The car it follows now: `target`, or while that is empty or inactive the first active car.
    VehicleController* followed_car() const;
    void on_late_update() override;

private:
    static constexpr float k_distance_at_speed = 0.25f;  // share of `distance` added at top speed
    static constexpr float k_wall_margin = 0.3f;        // stays this far in front of a wall
    static constexpr float k_min_distance = 0.8f;

    engine::ObjectRef followed_;
    bool lost_ = false;
    bool snapped_ = false;  // the first frame on a car jumps straight behind it
    engine::Vec3 position_{0.0f};
    float boom_ = 0.0f;     // clear distance from the car, pulled in at once, eased out
    float fov_now_ = 60.0f;
    float shake_amplitude_ = 0.0f;
    float shake_time_ = 0.0f;
    float shake_left_ = 0.0f;
    double shake_phase_ = 0.0;
};

void register_vehicle_types(engine::TypeRegistry& types);

}  // namespace pkg::vehicle
