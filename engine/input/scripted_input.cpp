// Lets scenarios, the autopilot and tests play the player's devices.
#include "engine/input/scripted_input.h"

#include "engine/input/key_names.h"

#include <glm/common.hpp>

namespace engine::input {

// Translates scripted calls into the same InputState updates that devices would cause, so control
// schemes can read them without knowing the source. An unknown key name leaves the state
// untouched.
bool ScriptedInput::set_key(std::string_view name, bool down) {
    const auto code = scancode_from_name(name);
    if (!code) return false;
    state_.set_key(*code, down);
    return true;
}

void ScriptedInput::set_pointer(glm::vec2 pixels, bool down) {
    // The delta needs the old position, so it is taken before the move: from x 100 to 130 it is
    // 30. The first placement has no earlier position and reports no motion.
    if (state_.mouse_seen()) state_.move_mouse_by(pixels - state_.mouse_position());
    state_.move_mouse_to(pixels);
    state_.set_mouse_button(MouseButton::left, down);
}

void ScriptedInput::move_pointer_by(glm::vec2 delta_pixels) {
    state_.move_mouse_by(delta_pixels);
    state_.move_mouse_to(state_.mouse_position() + delta_pixels);
}

glm::vec2 ScriptedInput::to_normalised(glm::vec2 pixels) const {
    // Fingers are stored as fractions of the window, so x 640 in a 1280 wide window becomes 0.5;
    // points outside are pulled to the edge.
    return glm::clamp(pixels / state_.window_size(), glm::vec2(0.0f), glm::vec2(1.0f));
}

void ScriptedInput::touch_down(SDL_FingerID id, glm::vec2 pixels) { state_.finger_down(id, to_normalised(pixels)); }
void ScriptedInput::touch_move(SDL_FingerID id, glm::vec2 pixels) { state_.finger_move(id, to_normalised(pixels)); }

void ScriptedInput::touch_up(SDL_FingerID id) {
    // Lifts the finger where it last was; an id that is not down is ignored.
    if (const Finger* f = state_.finger(id)) state_.finger_up(id, f->normalised);
}

void ScriptedInput::connect_gamepad(bool connected) {
    if (connected) state_.add_gamepad(scripted_pad_id, "scripted gamepad");
    else state_.remove_gamepad(scripted_pad_id);
}

void ScriptedInput::set_gamepad_button(SDL_GameControllerButton button, bool down) {
    state_.set_gamepad_button(scripted_pad_id, button, down);
}

void ScriptedInput::set_gamepad_axis(SDL_GameControllerAxis axis, float raw) {
    state_.set_gamepad_axis(scripted_pad_id, axis, raw);
}

void ScriptedInput::set_sensors(bool has_accelerometer, glm::vec3 accelerometer, bool has_gyroscope,
                                glm::vec3 gyroscope) {
    // Readings are stored even for a sensor marked absent, so readers must check presence first.
    state_.set_sensor_presence(has_accelerometer, has_gyroscope);
    state_.set_accelerometer(accelerometer);
    state_.set_gyroscope(gyroscope);
}

}  // namespace engine::input
