// An input source driven by code: scenarios, the autopilot and tests set keys, pointer and actions.
#pragma once

#include "engine/input/input_source.h"

#include <string_view>

namespace engine::input {

// Everything set stays set across frames until changed, like a real device: a key set down is held
// (and "pressed" only on the frame it went down). Positions are in window pixels.
class ScriptedInput : public InputSource {
public:
    static constexpr int scripted_pad_id = -100;  // never an SDL instance id

    void begin_frame() override { state_.begin_frame(); }
    void end_frame() override {}
    const InputState& state() const override { return state_; }
    void set_bindings(const Bindings& bindings) override { state_.set_bindings(bindings); }

    void set_key(SDL_Scancode code, bool down) { state_.set_key(code, down); }
    // False (and nothing changes) for a name outside key_names.h's set.
    bool set_key(std::string_view name, bool down);

    // The mouse pointer: moves it (the move counts towards this frame's delta) and sets its left button.
    void set_pointer(glm::vec2 pixels, bool down);
    void move_pointer_by(glm::vec2 delta_pixels);
    void set_mouse_button(MouseButton button, bool down) { state_.set_mouse_button(button, down); }

    void touch_down(SDL_FingerID id, glm::vec2 pixels);
    void touch_move(SDL_FingerID id, glm::vec2 pixels);
    void touch_up(SDL_FingerID id);

    // A gamepad that exists while connected; buttons and raw axes as a real pad reports them.
    void connect_gamepad(bool connected);
    void set_gamepad_button(SDL_GameControllerButton button, bool down);
    void set_gamepad_axis(SDL_GameControllerAxis axis, float raw);

    // Marks which sensors exist and what they read.
    void set_sensors(bool has_accelerometer, glm::vec3 accelerometer, bool has_gyroscope, glm::vec3 gyroscope);

    // Driving actions given directly; they are combined with the devices like one more controller.
    void set_actions(const DrivingActions& actions) { state_.set_scripted_actions(actions); }
    void clear_actions() { state_.set_scripted_actions(std::nullopt); }

    void set_window_size(glm::vec2 pixels) { state_.set_window_size(pixels); }
    InputState& state() { return state_; }

private:
    glm::vec2 to_normalised(glm::vec2 pixels) const;

    InputState state_;
};

}  // namespace engine::input
