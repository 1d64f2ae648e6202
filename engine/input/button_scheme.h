// Control type 0: on-screen left and right buttons for steering, with throttle, brake and nitro buttons.
#pragma once

#include "engine/input/control_layout.h"

namespace engine::input {

struct ButtonLayout {
    Rect left, right;
    PedalLayout pedals;
};

class ButtonScheme {
public:
    // What the UI layer draws: the rects in use (after the side swap) and which are pressed.
    struct Visual {
        ButtonLayout layout;
        bool left = false, right = false;
        PedalState pedals;
    };

    ButtonScheme();

    // Refuses (and logs) a layout without a brake button: the car must always be able to stop.
    bool set_layout(const ButtonLayout& layout);
    const ButtonLayout& layout() const { return layout_; }

    SchemeSettings settings;
    // Seconds from centre to full lock while a steering button is held, and from full lock back to
    // centre once it is let go; sensitivity divides both.
    float steer_in_time = 0.25f;
    float return_time = 0.15f;

    void update(const InputState& in, const CanvasMapping& mapping, float dt);
    void reset();

    const DrivingActions& actions() const { return actions_; }
    const Visual& visual() const { return visual_; }

private:
    ButtonLayout layout_;
    DrivingActions actions_;
    Visual visual_;
};

}  // namespace engine::input
