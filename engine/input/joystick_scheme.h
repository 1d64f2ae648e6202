// Control type 3: an on-screen stick; sideways steers, up is throttle and down is brake.
#pragma once

#include "engine/input/control_layout.h"

#include <optional>

namespace engine::input {

struct JoystickLayout {
    Rect stick;          // the stick's base: its centre is rest, half its smaller side the travel
    PedalLayout extras;  // optional nitro and handbrake buttons (throttle and brake are on the stick)
};

class JoystickScheme {
public:
    struct Visual {
        JoystickLayout layout;
        glm::vec2 knob_offset{0.0f};  // canvas units from the base's centre, within its radius
        bool grabbed = false;
        PedalState extras;
    };

    JoystickScheme();

    // Refuses (and logs) a layout without a stick: the stick is the only brake of this scheme.
    bool set_layout(const JoystickLayout& layout);
    const JoystickLayout& layout() const { return layout_; }

    SchemeSettings settings;
    // Per axis, this fraction of the travel reads as rest, so that steering does not creep the
    // throttle on and pushing up does not steer.
    float dead_zone = 0.1f;

    void update(const InputState& in, const CanvasMapping& mapping, float dt);
    void reset();

    // The stick's position, -1..1 each way, y up.
    glm::vec2 stick() const { return stick_; }
    const DrivingActions& actions() const { return actions_; }
    const Visual& visual() const { return visual_; }

private:
    JoystickLayout layout_;
    DrivingActions actions_;
    Visual visual_;
    glm::vec2 stick_{0.0f};
    std::optional<std::int64_t> grab_;
};

}  // namespace engine::input
