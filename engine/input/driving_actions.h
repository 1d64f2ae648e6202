// The one set of analog driving actions that every input device and control scheme feeds.
#pragma once

namespace engine::input {

class InputState;

struct DrivingActions {
    float throttle = 0.0f;  // 0..1
    float brake = 0.0f;     // 0..1 (the vehicle controller reverses on it once stopped)
    float steer = 0.0f;     // -1 full left .. 1 full right
    bool handbrake = false;
    bool nitro = false;
    bool reset = false;  // pressed this frame: put the car back on the road (R, the gamepad's Y)
};

// Through the state's bindings (bindings.h); by default:
// Keyboard: W or Up throttle, S or Down brake, A/Left and D/Right steer, Space handbrake, Shift or N nitro,
// R back on the road.
DrivingActions keyboard_actions(const InputState& in);
// Gamepad: right trigger throttle, left trigger brake, left stick steers; A nitro, B handbrake and X a
// full brake for pads whose triggers are digital, Y back on the road.
DrivingActions gamepad_actions(const InputState& in);
// Per axis the larger magnitude wins (ties keep `a`); the flags are or-ed.
DrivingActions combine_actions(const DrivingActions& a, const DrivingActions& b);

}  // namespace engine::input
