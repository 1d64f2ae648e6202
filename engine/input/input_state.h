// What the player's devices did during one frame: keys, mouse, gamepads, touch fingers and sensors.
#pragma once

#include "engine/input/bindings.h"
#include "engine/input/driving_actions.h"

#include <SDL2/SDL_gamecontroller.h>
#include <SDL2/SDL_scancode.h>
#include <SDL2/SDL_touch.h>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <array>
#include <bitset>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace engine::input {

enum class MouseButton { left = 0, right, middle, x1, x2 };
inline constexpr int mouse_button_count = 5;

// How many "Mouse X" units one pixel of pointer movement is worth: the pixel delta times 0.1. The
// game's turn speeds (degrees per unit, such as the showroom's car turning) are tuned for this scale.
inline constexpr float mouse_axis_per_pixel = 0.1f;

// One finger on the touch screen. An ended finger stays listed for the frame it lifted.
struct Finger {
    SDL_FingerID id = 0;
    glm::vec2 normalised{0.0f};  // 0..1 across the window, y down
    glm::vec2 pixels{0.0f};      // window pixels, y down
    glm::vec2 delta_pixels{0.0f};
    bool began = false;
    bool moved = false;
    bool ended = false;
};

// One connected game controller. Axis values are raw (sticks -1..1, triggers 0..1); the dead zone is
// applied by InputState's queries so that both stick axes can be judged together.
struct GamepadState {
    int id = 0;  // SDL joystick instance id, or the scripted pad's id
    std::string name;
    std::array<bool, SDL_CONTROLLER_BUTTON_MAX> held{};
    std::array<bool, SDL_CONTROLLER_BUTTON_MAX> pressed{};
    std::array<bool, SDL_CONTROLLER_BUTTON_MAX> released{};
    std::array<float, SDL_CONTROLLER_AXIS_MAX> raw_axes{};
};

class InputState {
public:
    // ---- Keyboard
    bool key_held(SDL_Scancode code) const;
    bool key_pressed(SDL_Scancode code) const;   // went down during this frame
    bool key_released(SDL_Scancode code) const;  // went up during this frame
    // By name (see key_names.h); an unknown name is logged once and reads as not held.
    bool key_held(std::string_view name) const;
    bool key_pressed(std::string_view name) const;
    bool key_released(std::string_view name) const;

    // ---- Mouse (touch-synthesised mouse events are not counted here: fingers are)
    bool mouse_held(MouseButton button) const;
    bool mouse_pressed(MouseButton button) const;
    bool mouse_released(MouseButton button) const;
    glm::vec2 mouse_position() const { return mouse_position_; }  // window pixels, y down
    glm::vec2 mouse_delta() const { return mouse_delta_; }        // pixels moved this frame
    glm::vec2 wheel() const { return wheel_; }                    // wheel steps this frame
    bool mouse_seen() const { return mouse_seen_; }               // the mouse has reported a position

    // Named axes: "Mouse X" and "Mouse Y" are the primary pointer's movement this frame in pixels
    // times mouse_axis_per_pixel (Y grows upwards); "Mouse ScrollWheel" is wheel steps times 0.1.
    // Unknown names are logged once and read 0.
    float axis(std::string_view name) const;

    // ---- Primary pointer: the first finger while any finger is listed, else the mouse's left button.
    bool pointer_pressed_this_frame() const;
    bool pointer_released_this_frame() const;
    bool pointer_held() const;
    glm::vec2 pointer_position() const;  // window pixels
    glm::vec2 pointer_delta() const;     // window pixels this frame

    // ---- Touch
    const std::vector<Finger>& fingers() const { return fingers_; }
    const Finger* finger(SDL_FingerID id) const;

    // ---- Gamepads
    const std::vector<GamepadState>& gamepads() const { return gamepads_; }
    bool gamepad_connected() const { return !gamepads_.empty(); }
    bool gamepad_button_held(SDL_GameControllerButton button) const;  // on any pad
    bool gamepad_button_pressed(SDL_GameControllerButton button) const;
    // The axis with the dead zone applied (radial for sticks, rescaled so that motion starts at 0
    // just past it); of several pads the one pushed furthest wins.
    float gamepad_axis(SDL_GameControllerAxis axis) const;
    void set_stick_dead_zone(float dead_zone);
    void set_trigger_dead_zone(float dead_zone);
    float stick_dead_zone() const { return stick_dead_zone_; }

    // ---- Sensors (accelerometer in m/s^2 including gravity, gyroscope in rad/s; SDL's device axes:
    // x right, y up, z towards the viewer)
    bool has_accelerometer() const { return has_accelerometer_; }
    bool has_gyroscope() const { return has_gyroscope_; }
    glm::vec3 accelerometer() const { return accelerometer_; }
    glm::vec3 gyroscope() const { return gyroscope_; }

    // ---- Driving actions given directly by a scenario or the autopilot, if any
    const std::optional<DrivingActions>& scripted_actions() const { return scripted_actions_; }

    // ---- What drives the car: the player's key and button choices
    const Bindings& bindings() const { return bindings_; }
    void set_bindings(const Bindings& b) { bindings_ = b; }
    // The first key or pad button that went down this frame, for a settings screen that waits
    // for one; nothing when none did.
    std::optional<SDL_Scancode> first_key_pressed() const;
    std::optional<SDL_GameControllerButton> first_gamepad_button_pressed() const;

    glm::vec2 window_size() const { return window_size_; }

    // ---- Written by the input sources (InputSystem, ScriptedInput) only
    void begin_frame();
    void set_key(SDL_Scancode code, bool down);
    void set_mouse_button(MouseButton button, bool down);
    void move_mouse_to(glm::vec2 pixels);
    void move_mouse_by(glm::vec2 delta_pixels);
    void add_wheel(glm::vec2 steps);
    void finger_down(SDL_FingerID id, glm::vec2 normalised);
    void finger_move(SDL_FingerID id, glm::vec2 normalised);
    void finger_up(SDL_FingerID id, glm::vec2 normalised);
    void add_gamepad(int id, std::string name);
    void remove_gamepad(int id);
    GamepadState* gamepad_by_id(int id);
    void set_gamepad_button(int id, SDL_GameControllerButton button, bool down);
    void set_gamepad_axis(int id, SDL_GameControllerAxis axis, float raw);
    void set_sensor_presence(bool accelerometer, bool gyroscope);
    void set_accelerometer(glm::vec3 value) { accelerometer_ = value; }
    void set_gyroscope(glm::vec3 value) { gyroscope_ = value; }
    void set_scripted_actions(std::optional<DrivingActions> actions) { scripted_actions_ = actions; }
    void set_window_size(glm::vec2 pixels);
    // Lets go of every key, button and finger (the window lost focus: nothing may stay stuck down).
    void release_all();

private:
    const Finger* primary_finger() const;
    void warn_unknown(std::string_view what, std::string_view name) const;

    std::bitset<SDL_NUM_SCANCODES> keys_held_, keys_pressed_, keys_released_;
    std::array<bool, mouse_button_count> mouse_held_{}, mouse_pressed_{}, mouse_released_{};
    glm::vec2 mouse_position_{0.0f}, mouse_delta_{0.0f}, wheel_{0.0f};
    bool mouse_seen_ = false;
    std::vector<Finger> fingers_;  // in the order they touched down
    std::vector<GamepadState> gamepads_;
    float stick_dead_zone_ = 0.15f;
    float trigger_dead_zone_ = 0.05f;
    bool has_accelerometer_ = false, has_gyroscope_ = false;
    glm::vec3 accelerometer_{0.0f}, gyroscope_{0.0f};
    std::optional<DrivingActions> scripted_actions_;
    Bindings bindings_ = Bindings::defaults();
    glm::vec2 window_size_{1280.0f, 720.0f};
    mutable std::set<std::string, std::less<>> warned_names_;
};

}  // namespace engine::input
