// Control type 1: steering by tilting the device, with throttle, brake and nitro buttons on screen.
#pragma once

#include "engine/input/control_layout.h"

namespace engine::input {

class TiltScheme {
public:
    struct Visual {
        PedalLayout pedals_layout;
        PedalState pedals;
        float tilt_angle = 0.0f;  // radians, positive with the right side of the screen down
        bool emulated = false;    // no sensors: the mouse or Q/E stand in for the tilt
    };

    TiltScheme();

    // Refuses (and logs) a layout without a brake button: the car must always be able to stop.
    bool set_layout(const PedalLayout& layout);
    const PedalLayout& layout() const { return layout_; }

    SchemeSettings settings;
    // Tilt is measured as the sideways part of gravity in m/s^2; this much of it is full lock, so
    // with 4 the wheels are fully turned at about 24 degrees of tilt.
    float tilt_factor = 4.0f;
    // Gyro rates below this are sensor noise and bias, not the player turning the device.
    float gyro_threshold = 0.005f;  // rad/s
    // How quickly the integrated angle is pulled to the accelerometer's: the time constant, seconds.
    float correction_time = 1.0f;
    // Desktop stand-in: the mouse's horizontal position across the window (or Q/E, eased in at
    // emulated_rate) tilts up to this angle.
    float emulated_max_angle = 0.5f;  // radians
    float emulated_rate = 2.0f;       // radians per second

    void update(const InputState& in, const CanvasMapping& mapping, float dt);
    void reset();

    float tilt_angle() const { return angle_; }
    const DrivingActions& actions() const { return actions_; }
    const Visual& visual() const { return visual_; }

private:
    void filter_sensors(const InputState& in, float dt);
    void emulate(const InputState& in, float dt);

    PedalLayout layout_;
    DrivingActions actions_;
    Visual visual_;
    float angle_ = 0.0f;
    float mouse_angle_ = 0.0f;
    bool has_estimate_ = false;
};

}  // namespace engine::input
