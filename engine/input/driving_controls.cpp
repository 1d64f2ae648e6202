// Picks the active phone control scheme and merges it with the keyboard, gamepads and scripted input.
#include "engine/input/driving_controls.h"

#include <cmath>

#include <spdlog/spdlog.h>

namespace engine::input {

// Produces one set of driving actions a frame from the selected on-screen scheme, the keyboard,
// the gamepads and scripted input. Each update first notes which kind of device was used, then
// stops at idle if driving is held; otherwise it updates the active scheme, ramps the keyboard's
// steer and merges the sources. The ramped steer is carried from frame to frame, so update should
// run once per frame with that frame's time step. Switching scheme, toggling the on-screen
// controls or changing the hold resets all four schemes.
float ramp_key_steer(float current, float target, float dt, const KeySteering& settings) {
    if (!std::isfinite(dt) || dt <= 0.0f) return current;
    const bool returning = std::abs(target) < std::abs(current) || target * current < 0.0f;
    const float time = returning ? settings.return_time : settings.in_time;
    // A time of zero or less turns the ramp off and jumps straight to the target.
    if (!(time > 0.0f)) return target;
    float rate = dt / time;
    if (returning && target * current < 0.0f) {
        // Through the centre at the return rate, then out at the steer-in rate.
        if (std::abs(current) > rate) return current + (target > current ? rate : -rate);
        // Share of the step left after reaching the centre. With current 0.05, target -1, dt 0.024
        // and the default times, rate is 0.2 and left is 0.75, so the result is -0.75 * 0.024 /
        // 0.35, about -0.051.
        const float left = 1.0f - std::abs(current) / rate;
        return (target > 0.0f ? 1.0f : -1.0f) * std::min(std::abs(target), left * dt / std::max(settings.in_time, 1e-4f));
    }
    // Lands exactly on the target instead of overshooting and swinging around it.
    if (std::abs(target - current) <= rate) return target;
    return current + (target > current ? rate : -rate);
}

bool DrivingControls::set_control_type(int type) {
    // The range is checked before the cast, so type_ always holds one of the four enumerators.
    if (type < 0 || type > 3) {
        spdlog::warn("input: unknown mobile control type {} (0 buttons, 1 tilt, 2 wheel, 3 joystick); keeping {}",
                     type, static_cast<int>(type_));
        return false;
    }
    // Choosing the type already in use resets nothing, so the player's current hold survives.
    if (static_cast<ControlType>(type) != type_) {
        type_ = static_cast<ControlType>(type);
        reset_schemes();
    }
    return true;
}

void DrivingControls::set_sensitivity(float sensitivity) {
    buttons_.settings.sensitivity = tilt_.settings.sensitivity = wheel_.settings.sensitivity =
        joystick_.settings.sensitivity = sensitivity;
}

void DrivingControls::set_swap_sides(bool swap) {
    buttons_.settings.swap_sides = tilt_.settings.swap_sides = wheel_.settings.swap_sides =
        joystick_.settings.swap_sides = swap;
}

void DrivingControls::set_on_screen_enabled(bool enabled) {
    // Repeated calls with the same value must not reset the schemes, or a button held down would
    // keep losing its eased steer.
    if (enabled == on_screen_enabled_) return;
    on_screen_enabled_ = enabled;
    reset_schemes();
}

std::optional<PadVisibility> pad_visibility_from_name(std::string_view name) {
    if (name == "auto") return PadVisibility::automatic;
    if (name == "on") return PadVisibility::always;
    if (name == "off") return PadVisibility::never;
    return std::nullopt;
}

void DrivingControls::set_held(bool held) {
    if (held == held_) return;
    held_ = held;
    reset_schemes();
    // Cleared here as well as in update, so a reader between this call and the next update already
    // sees idle.
    actions_ = idle_;
    key_steer_ = 0.0f;
}

bool DrivingControls::pads_visible() const {
    switch (pad_visibility_) {
        case PadVisibility::always: return true;
        case PadVisibility::never: return false;
        case PadVisibility::automatic: return touch_in_use_;
    }
    return touch_in_use_;
}

void DrivingControls::note_device_used(const InputState& in) {
    // A finger or a mouse press brings the pads back; a key or a pad button or stick puts them away.
    bool touched = in.mouse_pressed(MouseButton::left);
    for (const Finger& f : in.fingers()) touched = touched || f.began;
    bool device = false;
    for (const GamepadState& pad : in.gamepads()) {
        for (bool pressed : pad.pressed) device = device || pressed;
    }
    if (!device) {
        static constexpr SDL_GameControllerAxis k_axes[] = {SDL_CONTROLLER_AXIS_LEFTX, SDL_CONTROLLER_AXIS_LEFTY,
                                                            SDL_CONTROLLER_AXIS_TRIGGERLEFT,
                                                            SDL_CONTROLLER_AXIS_TRIGGERRIGHT};
        for (SDL_GameControllerAxis a : k_axes) device = device || std::abs(in.gamepad_axis(a)) > 0.5f;
    }
    // Only keys bound to driving count; the reset action is not looked at.
    if (!device) {
        const DrivingActions keys = keyboard_actions(in);
        device = keys.throttle > 0.0f || keys.brake > 0.0f || keys.steer != 0.0f || keys.handbrake || keys.nitro;
    }
    // Touch wins when both happen in one frame, and with neither the last answer stays.
    if (touched) touch_in_use_ = true;
    else if (device) touch_in_use_ = false;
}

void DrivingControls::reset_schemes() {
    buttons_.reset();
    tilt_.reset();
    wheel_.reset();
    joystick_.reset();
}

const DrivingActions& DrivingControls::scheme_actions() const {
    // A disabled scheme is not updated either, so its own actions are bypassed here.
    if (!on_screen_enabled_) return idle_;
    switch (type_) {
        case ControlType::buttons: return buttons_.actions();
        case ControlType::tilt: return tilt_.actions();
        case ControlType::wheel: return wheel_.actions();
        case ControlType::joystick: return joystick_.actions();
    }
    return idle_;
}

void DrivingControls::update(const InputState& in, const CanvasMapping& mapping, float dt) {
    // Runs before the hold check, so the pads still appear or hide during a countdown.
    note_device_used(in);
    if (held_) {
        actions_ = idle_;
        key_steer_ = 0.0f;
        return;
    }
    if (on_screen_enabled_) {
        switch (type_) {
            case ControlType::buttons: buttons_.update(in, mapping, dt); break;
            case ControlType::tilt: tilt_.update(in, mapping, dt); break;
            case ControlType::wheel: wheel_.update(in, mapping, dt); break;
            case ControlType::joystick: joystick_.update(in, mapping, dt); break;
        }
    }

    DrivingActions keys = keyboard_actions(in);
    // Only the keyboard is ramped, before merging, so a stick's value passes through undelayed.
    key_steer_ = ramp_key_steer(key_steer_, keys.steer, dt, key_steering);
    keys.steer = key_steer_;
    DrivingActions devices = combine_actions(keys, gamepad_actions(in));
    if (in.scripted_actions()) devices = combine_actions(devices, *in.scripted_actions());

    DrivingActions scheme = scheme_actions();
    // A phone held at an angle must never fight a player who steers with keys or a pad.
    if (type_ == ControlType::tilt && devices.steer != 0.0f) scheme.steer = 0.0f;
    // Devices go first and so win ties. With tilt at 0.6 and a key ramp at 0.05, the tilt was
    // zeroed above and the car steers 0.05; tilt returns once the ramp is back at 0.
    actions_ = combine_actions(devices, scheme);
}

}  // namespace engine::input
