// The driving actions of a frame: keyboard, gamepad and scripted input merged with the active phone scheme.
#pragma once

#include "engine/input/button_scheme.h"
#include "engine/input/joystick_scheme.h"
#include "engine/input/tilt_scheme.h"
#include "engine/input/wheel_scheme.h"

namespace engine::input {

// The vehicle controller's mobile control types.
enum class ControlType { buttons = 0, tilt = 1, wheel = 2, joystick = 3 };

class DrivingControls {
public:
    // 0 touch-screen buttons, 1 gyro/tilt, 2 steering wheel, 3 joystick; any other value is logged and
    // changes nothing. Changing the type lets go of everything the old scheme held.
    bool set_control_type(int type);
    ControlType control_type() const { return type_; }

    // The player's settings, given to all four schemes.
    void set_sensitivity(float sensitivity);
    void set_swap_sides(bool swap);

    // While off (menus, pause) the on-screen scheme reads nothing; keyboard and gamepad still count.
    void set_on_screen_enabled(bool enabled);
    bool on_screen_enabled() const { return on_screen_enabled_; }

    // Keyboard, gamepads and scripted actions always count; per axis the strongest source wins,
    // except that tilt steering yields to any keyboard or gamepad steering, however slight.
    void update(const InputState& in, const CanvasMapping& mapping, float dt);

    const DrivingActions& actions() const { return actions_; }
    const DrivingActions& scheme_actions() const;

    ButtonScheme& buttons() { return buttons_; }
    TiltScheme& tilt() { return tilt_; }
    WheelScheme& wheel() { return wheel_; }
    JoystickScheme& joystick() { return joystick_; }
    const ButtonScheme& buttons() const { return buttons_; }
    const TiltScheme& tilt() const { return tilt_; }
    const WheelScheme& wheel() const { return wheel_; }
    const JoystickScheme& joystick() const { return joystick_; }

private:
    void reset_schemes();

    ControlType type_ = ControlType::buttons;
    bool on_screen_enabled_ = true;
    ButtonScheme buttons_;
    TiltScheme tilt_;
    WheelScheme wheel_;
    JoystickScheme joystick_;
    DrivingActions idle_;
    DrivingActions actions_;
};

}  // namespace engine::input
