// Reads the driving actions off the keyboard and gamepads and merges the actions of several sources.
#include "engine/input/driving_actions.h"

#include "engine/input/input_state.h"

#include <cmath>

namespace engine::input {

namespace {

// Turns the keyboard and the gamepads into the same analog action set, and folds two such sets
// into one. The two readers take an input state that is already filled for the frame and look
// buttons up through its bindings, so they store nothing between calls. Merging picks one source
// for each axis and never adds them, which keeps the result within the range of its inputs.
float larger(float a, float b) { return std::abs(b) > std::abs(a) ? b : a; }

}  // namespace

DrivingActions keyboard_actions(const InputState& in) {
    const Bindings& b = in.bindings();
    auto held = [&](Action a) {
        // An action can have several keys, and unbound slots hold the unknown scancode, so they
        // are skipped.
        for (SDL_Scancode k : b.keys_of(a))
            if (k != SDL_SCANCODE_UNKNOWN && in.key_held(k)) return true;
        return false;
    };
    DrivingActions out;
    out.throttle = held(Action::throttle) ? 1.0f : 0.0f;
    out.brake = held(Action::brake) ? 1.0f : 0.0f;
    // Left and right held together cancel to 0.
    out.steer = (held(Action::steer_right) ? 1.0f : 0.0f) - (held(Action::steer_left) ? 1.0f : 0.0f);
    out.handbrake = held(Action::handbrake);
    // Either shift works for nitrous where the left one is bound, as the game always had it.
    const bool left_shift_nitro = b.keys_of(Action::nitro)[0] == SDL_SCANCODE_LSHIFT || b.keys_of(Action::nitro)[1] == SDL_SCANCODE_LSHIFT;
    out.nitro = held(Action::nitro) || (left_shift_nitro && in.key_held(SDL_SCANCODE_RSHIFT));
    // Uses the press edge, not the held state, so holding the key asks for one reset only.
    for (SDL_Scancode k : b.keys_of(Action::reset))
        if (k != SDL_SCANCODE_UNKNOWN && in.key_pressed(k)) out.reset = true;
    return out;
}

DrivingActions gamepad_actions(const InputState& in) {
    const Bindings& b = in.bindings();
    auto held = [&](Action a) {
        const SDL_GameControllerButton button = b.pad_of(a);
        return button != SDL_CONTROLLER_BUTTON_INVALID && in.gamepad_button_held(button);
    };
    DrivingActions out;
    // The triggers and the stick always drive; bound buttons come on top.
    out.throttle = held(Action::throttle) ? 1.0f : in.gamepad_axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
    out.brake = held(Action::brake) ? 1.0f : in.gamepad_axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT);
    out.steer = in.gamepad_axis(SDL_CONTROLLER_AXIS_LEFTX);
    // Bound steer buttons override the stick at full lock; with both or neither held, the stick's
    // value stands.
    if (held(Action::steer_left) != held(Action::steer_right)) out.steer = held(Action::steer_right) ? 1.0f : -1.0f;
    out.nitro = held(Action::nitro);
    out.handbrake = held(Action::handbrake);
    const SDL_GameControllerButton reset = b.pad_of(Action::reset);
    out.reset = reset != SDL_CONTROLLER_BUTTON_INVALID && in.gamepad_button_pressed(reset);
    return out;
}

DrivingActions combine_actions(const DrivingActions& a, const DrivingActions& b) {
    DrivingActions out;
    out.throttle = larger(a.throttle, b.throttle);
    out.brake = larger(a.brake, b.brake);
    // With -0.8 from one source and 0.5 from the other the result is -0.8, not -0.3.
    out.steer = larger(a.steer, b.steer);
    out.handbrake = a.handbrake || b.handbrake;
    out.nitro = a.nitro || b.nitro;
    out.reset = a.reset || b.reset;
    return out;
}

}  // namespace engine::input
