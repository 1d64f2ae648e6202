// Turns SDL's keyboard, mouse, touch, controller and sensor events into the frame's InputState.
#include "engine/input/input_system.h"

#include <SDL2/SDL.h>

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>

namespace engine::input {

namespace {

// Controllers and sensors are opened by open_devices, or for controllers also when SDL announces
// one, and everything they report ends up in state_. A frame runs begin_frame, then handle_event
// for each SDL event, then end_frame, which reads the sensors once more. Open controllers are
// owned through pads_ and the sensors through two pointers, and the destructor closes them all, so
// the object has to go before SDL shuts down. Controllers are known by their instance id both here
// and in state_, which is how later events find the right pad.
std::optional<MouseButton> mouse_button_from_sdl(Uint8 button) {
    switch (button) {
        case SDL_BUTTON_LEFT: return MouseButton::left;
        case SDL_BUTTON_RIGHT: return MouseButton::right;
        case SDL_BUTTON_MIDDLE: return MouseButton::middle;
        case SDL_BUTTON_X1: return MouseButton::x1;
        case SDL_BUTTON_X2: return MouseButton::x2;
        default: return std::nullopt;
    }
}

float axis_from_sdl(Uint8 axis, Sint16 value) {
    const bool trigger = axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT || axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
    // SDL's range is -32768..32767; dividing by 32767 and clamping makes both ends reach exactly 1.
    const float v = std::clamp(static_cast<float>(value) / 32767.0f, -1.0f, 1.0f);
    // Triggers are one-sided, so a negative value counts as not pulled.
    return trigger ? std::max(0.0f, v) : v;
}

Uint16 rumble_strength(float s) {
    // A NaN or infinity becomes 0 first, because a NaN would slip through the clamp and has no
    // meaningful rounding. A strength of 0.5 gives 32767.5, which rounds to 32768.
    return static_cast<Uint16>(std::lround(std::clamp(std::isfinite(s) ? s : 0.0f, 0.0f, 1.0f) * 65535.0f));
}

}  // namespace

InputSystem::InputSystem() = default;

InputSystem::~InputSystem() {
    for (OpenPad& pad : pads_) SDL_GameControllerClose(pad.controller);
    if (accelerometer_) SDL_SensorClose(accelerometer_);
    if (gyroscope_) SDL_SensorClose(gyroscope_);
}

void InputSystem::open_devices() {
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER)) {
        // These are device indices, which shift as devices come and go; open_controller turns each
        // into a lasting instance id. SDL may also announce the same controllers by event, and the
        // duplicate check there covers that.
        for (int i = 0; i < SDL_NumJoysticks(); ++i) {
            if (SDL_IsGameController(i)) open_controller(i);
        }
    }
    open_sensors();
}

void InputSystem::open_sensors() {
    // Without the sensor subsystem the presence flags in state_ are left as they were.
    if (!SDL_WasInit(SDL_INIT_SENSOR)) return;
    for (int i = 0; i < SDL_NumSensors(); ++i) {
        const SDL_SensorType type = SDL_SensorGetDeviceType(i);
        // slot points at the member that should receive this sensor, or is null for a type that is
        // not used.
        SDL_Sensor** slot = type == SDL_SENSOR_ACCEL ? &accelerometer_ : type == SDL_SENSOR_GYRO ? &gyroscope_ : nullptr;
        // The first sensor of each type that opens is kept. A failed open leaves the slot null, so
        // a later sensor of the same type still gets its turn, and calling this again does not
        // reopen a filled slot.
        if (!slot || *slot) continue;
        *slot = SDL_SensorOpen(i);
        if (!*slot) spdlog::warn("input: could not open sensor {}: {}", i, SDL_GetError());
    }
    state_.set_sensor_presence(accelerometer_ != nullptr, gyroscope_ != nullptr);
    if (accelerometer_ || gyroscope_) {
        spdlog::info("input: accelerometer {}, gyroscope {}", accelerometer_ ? "present" : "absent",
                     gyroscope_ ? "present" : "absent");
    }
}

void InputSystem::open_controller(int device_index) {
    SDL_GameController* controller = SDL_GameControllerOpen(device_index);
    if (!controller) {
        spdlog::warn("input: could not open game controller {}: {}", device_index, SDL_GetError());
        return;
    }
    // The index passed in serves only to open the device; button, axis and removal events carry
    // this instance id instead.
    const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
    const bool already_open = std::any_of(pads_.begin(), pads_.end(), [id](const OpenPad& p) { return p.id == id; });
    if (already_open) {
        // SDL counts opens; give back the extra one so that removal frees the device.
        SDL_GameControllerClose(controller);
        return;
    }
    pads_.push_back({controller, id});
    const char* name = SDL_GameControllerName(controller);
    // SDL may give no name, and building a std::string from null is not allowed, hence the
    // fallback.
    state_.add_gamepad(id, name ? name : "game controller");
    spdlog::info("input: game controller connected: {}", name ? name : "(unnamed)");
}

void InputSystem::close_controller(SDL_JoystickID id) {
    const auto it = std::find_if(pads_.begin(), pads_.end(), [id](const OpenPad& p) { return p.id == id; });
    // The id is unknown if the controller was never opened, for example after a failed open, and
    // there is nothing to close then.
    if (it == pads_.end()) return;
    SDL_GameControllerClose(it->controller);
    pads_.erase(it);
    state_.remove_gamepad(id);
    spdlog::info("input: game controller disconnected");
}

void InputSystem::begin_frame() { state_.begin_frame(); }

void InputSystem::handle_event(const SDL_Event& event) {
    switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            // Auto-repeat is not a new press.
            if (event.key.repeat == 0) state_.set_key(event.key.keysym.scancode, event.type == SDL_KEYDOWN);
            break;

        // SDL also reports touches as a mouse; those are counted as fingers instead, or a phone
        // would see every tap twice.
        case SDL_MOUSEMOTION:
            if (event.motion.which == SDL_TOUCH_MOUSEID) break;
            state_.move_mouse_to({static_cast<float>(event.motion.x), static_cast<float>(event.motion.y)});
            // Relative movement is added up, so several motion events in one frame give their
            // total.
            state_.move_mouse_by({static_cast<float>(event.motion.xrel), static_cast<float>(event.motion.yrel)});
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (event.button.which == SDL_TOUCH_MOUSEID) break;
            // The position is set before the button so that a press is read at the spot where it
            // happened, even if no motion event came first.
            state_.move_mouse_to({static_cast<float>(event.button.x), static_cast<float>(event.button.y)});
            if (const auto b = mouse_button_from_sdl(event.button.button)) {
                state_.set_mouse_button(*b, event.type == SDL_MOUSEBUTTONDOWN);
            }
            break;
        case SDL_MOUSEWHEEL: {
            if (event.wheel.which == SDL_TOUCH_MOUSEID) break;
            // With flipped scrolling SDL reports the opposite sign, and multiplying by -1 restores
            // the usual direction.
            const float flip = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
            state_.add_wheel(glm::vec2(event.wheel.preciseX, event.wheel.preciseY) * flip);
            break;
        }

        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            if (event.tfinger.touchId == SDL_MOUSE_TOUCHID) break;  // a mouse posing as a finger
            // Clamping keeps a touch reported slightly outside the window within the 0..1 range
            // that Finger promises.
            const glm::vec2 at{std::clamp(event.tfinger.x, 0.0f, 1.0f), std::clamp(event.tfinger.y, 0.0f, 1.0f)};
            if (event.type == SDL_FINGERDOWN) state_.finger_down(event.tfinger.fingerId, at);
            else if (event.type == SDL_FINGERMOTION) state_.finger_move(event.tfinger.fingerId, at);
            else state_.finger_up(event.tfinger.fingerId, at);
            break;
        }

        // For an added device, which is a device index; for a removed one it is the instance id,
        // so the two calls take different kinds of number.
        case SDL_CONTROLLERDEVICEADDED: open_controller(event.cdevice.which); break;
        case SDL_CONTROLLERDEVICEREMOVED: close_controller(event.cdevice.which); break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            // An event for a pad that was not added finds no entry in state_ and is ignored.
            state_.set_gamepad_button(event.cbutton.which, static_cast<SDL_GameControllerButton>(event.cbutton.button),
                                      event.type == SDL_CONTROLLERBUTTONDOWN);
            break;
        case SDL_CONTROLLERAXISMOTION:
            state_.set_gamepad_axis(event.caxis.which, static_cast<SDL_GameControllerAxis>(event.caxis.axis),
                                    axis_from_sdl(event.caxis.axis, event.caxis.value));
            break;

        case SDL_SENSORUPDATE:
            // Either sensor may be absent, so its pointer is tested before its id is compared.
            if (accelerometer_ && event.sensor.which == SDL_SensorGetInstanceID(accelerometer_)) {
                state_.set_accelerometer(to_screen_axes(event.sensor.data));
            } else if (gyroscope_ && event.sensor.which == SDL_SensorGetInstanceID(gyroscope_)) {
                state_.set_gyroscope(to_screen_axes(event.sensor.data));
            }
            break;

        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                // The new size also moves the pixel positions of fingers still on the screen.
                set_window_size(event.window.data1, event.window.data2);
            } else if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                // Key-up events go to whichever window has focus now; without this a key held while
                // alt-tabbing would keep the car driving.
                state_.release_all();
            }
            break;

        default: break;
    }
}

void InputSystem::end_frame() {
    // Sensor events can be coalesced or dropped by a busy queue; the latest reading is what counts.
    float data[3];
    // A result of 0 means success; on failure the reading from the last sensor event stays. This
    // must follow the frame's events, or an older event value would overwrite the fresh one.
    if (accelerometer_ && SDL_SensorGetData(accelerometer_, data, 3) == 0) state_.set_accelerometer(to_screen_axes(data));
    if (gyroscope_ && SDL_SensorGetData(gyroscope_, data, 3) == 0) state_.set_gyroscope(to_screen_axes(data));
}

void InputSystem::set_window_size(int width, int height) {
    state_.set_window_size({static_cast<float>(width), static_cast<float>(height)});
}

// Any whole number is brought into 0..3, negatives included: -1 gives (-1 + 4) % 4 = 3, and 5
// gives 1.
void InputSystem::set_display_rotation(int quarter_turns) { display_rotation_ = ((quarter_turns % 4) + 4) % 4; }

glm::vec3 InputSystem::to_screen_axes(const float* data) const {
    glm::vec3 v{data[0], data[1], data[2]};
    // Each pass turns the vector a quarter turn about the z axis, which itself is unchanged. A
    // reading of (0, 9.8, 0) becomes (9.8, 0, 0) after one turn and (0, -9.8, 0) after two.
    for (int i = 0; i < display_rotation_; ++i) v = {v.y, -v.x, v.z};
    return v;
}

// The controller that has been open longest gets the rumble; when it is removed, the next in the
// list takes over.
SDL_GameController* InputSystem::rumble_handle() const { return pads_.empty() ? nullptr : pads_.front().controller; }

// The result is false when no controller is open or SDL turns the request down, so callers can go
// on without checking for a pad first.
bool InputSystem::rumble(float low_frequency, float high_frequency, std::uint32_t duration_ms) {
    SDL_GameController* pad = rumble_handle();
    if (!pad) return false;
    return SDL_GameControllerRumble(pad, rumble_strength(low_frequency), rumble_strength(high_frequency), duration_ms) == 0;
}

}  // namespace engine::input
