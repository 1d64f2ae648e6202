// Control type 2: an on-screen steering wheel turned by dragging around it, with pedal buttons.
#pragma once

#include "engine/input/control_layout.h"

#include <optional>

namespace engine::input {

struct WheelLayout {
    Rect wheel;  // the wheel turns about this rect's centre; a drag must start inside it
    PedalLayout pedals;
};

class WheelScheme {
public:
    struct Visual {
        WheelLayout layout;
        float wheel_angle = 0.0f;  // radians, clockwise on screen
        bool grabbed = false;
        PedalState pedals;
    };

    WheelScheme();

    // Refuses (and logs) a layout without a brake button or without a wheel.
    bool set_layout(const WheelLayout& layout);
    const WheelLayout& layout() const { return layout_; }

    SchemeSettings settings;
    // Wheel rotation that is full lock, at sensitivity 1; higher sensitivity needs less.
    float max_rotation = 7.853982f;  // 450 degrees
    // Steering within this fraction of full lock reads as straight ahead.
    float dead_zone = 0.1f;
    // How fast the wheel turns back to centre once let go, radians per second.
    float return_speed = 15.707963f;  // 900 degrees per second: full lock returns in half a second

    void update(const InputState& in, const CanvasMapping& mapping, float dt);
    void reset();

    float wheel_angle() const { return angle_; }
    const DrivingActions& actions() const { return actions_; }
    const Visual& visual() const { return visual_; }

private:
    WheelLayout layout_;
    DrivingActions actions_;
    Visual visual_;
    float angle_ = 0.0f;
    std::optional<std::int64_t> grab_;  // the contact turning the wheel
    float grab_bearing_ = 0.0f;         // its bearing from the centre last frame
    bool grab_bearing_valid_ = false;
};

}  // namespace engine::input
