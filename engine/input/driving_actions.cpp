// Reads the driving actions off the keyboard and gamepads and merges the actions of several sources.
#include "engine/input/driving_actions.h"

#include "engine/input/input_state.h"

#include <cmath>

namespace engine::input {

namespace {

float larger(float a, float b) { return std::abs(b) > std::abs(a) ? b : a; }

}  // namespace

DrivingActions keyboard_actions(const InputState& in) {
    auto held = [&](SDL_Scancode a, SDL_Scancode b) { return in.key_held(a) || in.key_held(b); };
    DrivingActions out;
    out.throttle = held(SDL_SCANCODE_W, SDL_SCANCODE_UP) ? 1.0f : 0.0f;
    out.brake = held(SDL_SCANCODE_S, SDL_SCANCODE_DOWN) ? 1.0f : 0.0f;
    out.steer = (held(SDL_SCANCODE_D, SDL_SCANCODE_RIGHT) ? 1.0f : 0.0f) - (held(SDL_SCANCODE_A, SDL_SCANCODE_LEFT) ? 1.0f : 0.0f);
    out.handbrake = in.key_held(SDL_SCANCODE_SPACE);
    out.nitro = held(SDL_SCANCODE_LSHIFT, SDL_SCANCODE_RSHIFT) || in.key_held(SDL_SCANCODE_N);
    out.reset = in.key_pressed(SDL_SCANCODE_R);
    return out;
}

DrivingActions gamepad_actions(const InputState& in) {
    DrivingActions out;
    out.throttle = in.gamepad_axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
    out.brake = in.gamepad_button_held(SDL_CONTROLLER_BUTTON_X) ? 1.0f : in.gamepad_axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT);
    out.steer = in.gamepad_axis(SDL_CONTROLLER_AXIS_LEFTX);
    out.nitro = in.gamepad_button_held(SDL_CONTROLLER_BUTTON_A);
    out.handbrake = in.gamepad_button_held(SDL_CONTROLLER_BUTTON_B);
    out.reset = in.gamepad_button_pressed(SDL_CONTROLLER_BUTTON_Y);
    return out;
}

DrivingActions combine_actions(const DrivingActions& a, const DrivingActions& b) {
    DrivingActions out;
    out.throttle = larger(a.throttle, b.throttle);
    out.brake = larger(a.brake, b.brake);
    out.steer = larger(a.steer, b.steer);
    out.handbrake = a.handbrake || b.handbrake;
    out.nitro = a.nitro || b.nitro;
    out.reset = a.reset || b.reset;
    return out;
}

}  // namespace engine::input
