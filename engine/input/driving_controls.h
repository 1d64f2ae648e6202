// The driving actions of a frame: keyboard, gamepad and scripted input merged with the active phone scheme.
#pragma once

#include "engine/input/button_scheme.h"
#include "engine/input/joystick_scheme.h"
#include "engine/input/tilt_scheme.h"
#include "engine/input/wheel_scheme.h"

#include <optional>
#include <string_view>

namespace engine::input {

// The vehicle controller's mobile control types.
enum class ControlType { buttons = 0, tilt = 1, wheel = 2, joystick = 3 };

// When the on-screen pads are drawn: automatic shows them while the player uses touch (or the mouse)
// and hides them once a key or a gamepad is used; always and never are the player's override.
enum class PadVisibility { automatic, always, never };

// "auto", "on" or "off"; anything else is nullopt.
std::optional<PadVisibility> pad_visibility_from_name(std::string_view name);

// Keyboard steering is on or off, so it ramps: the steer action moves towards the key's -1, 0 or 1
// at a limited rate, faster back to the centre (and through it, when the other key is pressed) than
// out to full lock. A short tap gives a small correction, a long press the full lock. The vehicle
// takes lock away with speed on top of this (VehicleParams::steer_lock_rad). The gamepad's stick,
// the triggers, the scripted input and the on-screen schemes (with their own feel) are not ramped.
struct KeySteering {
    float in_time = 0.35f;      // seconds from centre to full lock
    float return_time = 0.12f;  // seconds from full lock back to centre
};

// One step of the keyboard ramp: `current` moved towards `target` over `dt` seconds.
float ramp_key_steer(float current, float target, float dt, const KeySteering& settings);

class DrivingControls {
public:
    KeySteering key_steering;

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

    // While held (a cut scene, the count-down before GO) no source drives: the actions read idle and the
    // on-screen schemes let go of what they held, so nothing carries over once released.
    void set_held(bool held);
    bool held() const { return held_; }

    void set_pad_visibility(PadVisibility visibility) { pad_visibility_ = visibility; }
    PadVisibility pad_visibility() const { return pad_visibility_; }
    // Whether the on-screen pads are to be drawn now (the last device used, or the override).
    bool pads_visible() const;

    // Keyboard, gamepads and scripted actions count unless held; per axis the strongest source wins,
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

    void note_device_used(const InputState& in);

    ControlType type_ = ControlType::buttons;
    bool on_screen_enabled_ = true;
    bool held_ = false;
    PadVisibility pad_visibility_ = PadVisibility::automatic;
    bool touch_in_use_ = true;  // a phone game starts with its pads showing
    ButtonScheme buttons_;
    TiltScheme tilt_;
    WheelScheme wheel_;
    JoystickScheme joystick_;
    DrivingActions idle_;
    DrivingActions actions_;
    float key_steer_ = 0.0f;  // the keyboard's ramped steer
};

}  // namespace engine::input
