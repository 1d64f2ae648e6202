// Frame-by-frame bookkeeping of the player's devices and the queries the game makes of them.
#include "engine/input/input_state.h"

#include "engine/input/key_names.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>

namespace engine::input {

namespace {

// Keeps the current state of keys, mouse, fingers and gamepads, along with what changed during the
// frame, and answers the game's queries about them. A frame starts with begin_frame, which clears
// the changes but keeps what is held; the setters then apply events, and the queries read the
// result. Setters record an edge only when a state really changes, so a press and a release within
// one frame both stay visible. The pointer queries treat the first listed finger as the pointer
// and fall back to the mouse when no finger is listed.
bool valid_scancode(SDL_Scancode code) { return code > SDL_SCANCODE_UNKNOWN && code < SDL_NUM_SCANCODES; }

int button_index(MouseButton button) { return static_cast<int>(button); }

// Values inside the dead zone read 0; beyond it the range is stretched so that output starts at 0.
float rescale_past(float magnitude, float dead_zone) {
    if (magnitude <= dead_zone) return 0.0f;
    // With a dead zone of 0.2, a magnitude of 0.6 gives 0.4 / 0.8 = 0.5. The setters cap the dead
    // zone at 0.95, which keeps the divisor above zero.
    return std::min(1.0f, (magnitude - dead_zone) / (1.0f - dead_zone));
}

// The other axis of a stick, or -1 for the triggers.
int stick_partner(SDL_GameControllerAxis axis) {
    switch (axis) {
        case SDL_CONTROLLER_AXIS_LEFTX: return SDL_CONTROLLER_AXIS_LEFTY;
        case SDL_CONTROLLER_AXIS_LEFTY: return SDL_CONTROLLER_AXIS_LEFTX;
        case SDL_CONTROLLER_AXIS_RIGHTX: return SDL_CONTROLLER_AXIS_RIGHTY;
        case SDL_CONTROLLER_AXIS_RIGHTY: return SDL_CONTROLLER_AXIS_RIGHTX;
        default: return -1;
    }
}

}  // namespace

// ---- Keyboard

bool InputState::key_held(SDL_Scancode code) const { return valid_scancode(code) && keys_held_[code]; }
bool InputState::key_pressed(SDL_Scancode code) const { return valid_scancode(code) && keys_pressed_[code]; }

std::optional<SDL_Scancode> InputState::first_key_pressed() const {
    if (keys_pressed_.none()) return std::nullopt;
    // Starts at 1 because 0 is the unknown scancode; if several keys went down, the lowest code
    // wins.
    for (int i = 1; i < SDL_NUM_SCANCODES; ++i)
        if (keys_pressed_[static_cast<size_t>(i)]) return static_cast<SDL_Scancode>(i);
    return std::nullopt;
}

std::optional<SDL_GameControllerButton> InputState::first_gamepad_button_pressed() const {
    // Looks across all pads at once, so the caller learns the button but not which pad it came
    // from.
    for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b)
        if (gamepad_button_pressed(static_cast<SDL_GameControllerButton>(b))) return static_cast<SDL_GameControllerButton>(b);
    return std::nullopt;
}
bool InputState::key_released(SDL_Scancode code) const {
    return valid_scancode(code) && keys_released_[code];
}

bool InputState::key_held(std::string_view name) const {
    const auto code = scancode_from_name(name);
    // An unknown name reads as false, and the warning is logged once per name rather than on every
    // query.
    if (!code) warn_unknown("key", name);
    return code && key_held(*code);
}
bool InputState::key_pressed(std::string_view name) const {
    const auto code = scancode_from_name(name);
    if (!code) warn_unknown("key", name);
    return code && key_pressed(*code);
}
bool InputState::key_released(std::string_view name) const {
    const auto code = scancode_from_name(name);
    if (!code) warn_unknown("key", name);
    return code && key_released(*code);
}

// ---- Mouse

bool InputState::mouse_held(MouseButton button) const { return mouse_held_[button_index(button)]; }
bool InputState::mouse_pressed(MouseButton button) const { return mouse_pressed_[button_index(button)]; }
bool InputState::mouse_released(MouseButton button) const { return mouse_released_[button_index(button)]; }

float InputState::axis(std::string_view name) const {
    if (name == "Mouse X") return pointer_delta().x * mouse_axis_per_pixel;
    // Negated because window pixels grow downwards while this axis is positive upwards.
    if (name == "Mouse Y") return -pointer_delta().y * mouse_axis_per_pixel;
    if (name == "Mouse ScrollWheel") return wheel_.y * mouse_axis_per_pixel;
    warn_unknown("axis", name);
    return 0.0f;
}

// ---- Primary pointer

const Finger* InputState::primary_finger() const { return fingers_.empty() ? nullptr : &fingers_.front(); }

bool InputState::pointer_pressed_this_frame() const {
    // A finger hides the mouse for as long as it is listed, including the frame in which it lifts.
    if (const Finger* f = primary_finger()) return f->began;
    return mouse_pressed(MouseButton::left);
}

bool InputState::pointer_released_this_frame() const {
    if (const Finger* f = primary_finger()) return f->ended;
    return mouse_released(MouseButton::left);
}

bool InputState::pointer_held() const {
    // On the frame of the lift this is already false while pointer_released_this_frame is true.
    if (const Finger* f = primary_finger()) return !f->ended;
    return mouse_held(MouseButton::left);
}

glm::vec2 InputState::pointer_position() const {
    if (const Finger* f = primary_finger()) return f->pixels;
    return mouse_position_;
}

glm::vec2 InputState::pointer_delta() const {
    if (const Finger* f = primary_finger()) return f->delta_pixels;
    return mouse_delta_;
}

// ---- Touch

const Finger* InputState::finger(SDL_FingerID id) const {
    // An id can be listed twice when a finger lifted and touched again within one frame: the live
    // touch is the one that matters.
    const Finger* lifted = nullptr;
    for (const Finger& f : fingers_) {
        if (f.id != id) continue;
        // A live touch ends the search at once; a lifted one is only remembered in case no live
        // one follows.
        if (!f.ended) return &f;
        lifted = &f;
    }
    return lifted;
}

// ---- Gamepads

bool InputState::gamepad_button_held(SDL_GameControllerButton button) const {
    // The enum's invalid value is -1, so this check must come before the value is used as an
    // index.
    if (button < 0 || button >= SDL_CONTROLLER_BUTTON_MAX) return false;
    return std::any_of(gamepads_.begin(), gamepads_.end(), [&](const GamepadState& p) { return p.held[button]; });
}

bool InputState::gamepad_button_pressed(SDL_GameControllerButton button) const {
    if (button < 0 || button >= SDL_CONTROLLER_BUTTON_MAX) return false;
    return std::any_of(gamepads_.begin(), gamepads_.end(),
                       [&](const GamepadState& p) { return p.pressed[button]; });
}

float InputState::gamepad_axis(SDL_GameControllerAxis axis) const {
    if (axis < 0 || axis >= SDL_CONTROLLER_AXIS_MAX) return 0.0f;
    const int partner = stick_partner(axis);
    // The pad with the strongest deflection wins, sign included, so an idle second pad does not
    // weaken the first.
    float best = 0.0f;
    for (const GamepadState& pad : gamepads_) {
        const float raw = pad.raw_axes[axis];
        float value = 0.0f;
        if (partner < 0) {
            // Triggers only go one way, so a negative raw value counts as released.
            value = rescale_past(std::max(0.0f, raw), trigger_dead_zone_);
        } else {
            // Judging the stick as a whole keeps a diagonal push from losing one of its axes.
            const float length = std::hypot(raw, pad.raw_axes[partner]);
            // The dead zone applies to the stick's length, and the direction is kept. With a dead
            // zone of 0.2 and raw (0.15, 0.2), the length is 0.25, which rescales to 0.0625, so
            // the first axis reads 0.0375 instead of 0. The length is capped because a corner push
            // can exceed 1, and the test above zero avoids dividing by zero.
            if (length > 0.0f) value = raw / length * rescale_past(std::min(length, 1.0f), stick_dead_zone_);
        }
        if (std::abs(value) > std::abs(best)) best = value;
    }
    return best;
}

void InputState::set_stick_dead_zone(float dead_zone) { stick_dead_zone_ = std::clamp(dead_zone, 0.0f, 0.95f); }
void InputState::set_trigger_dead_zone(float dead_zone) {
    trigger_dead_zone_ = std::clamp(dead_zone, 0.0f, 0.95f);
}

// ---- Writing

void InputState::begin_frame() {
    // Must run before the frame's events are applied, since it would wipe any edges they had
    // already set.
    keys_pressed_.reset();
    keys_released_.reset();
    mouse_pressed_.fill(false);
    mouse_released_.fill(false);
    mouse_delta_ = glm::vec2(0.0f);
    wheel_ = glm::vec2(0.0f);
    // Lifted fingers stay listed until here so that the rest of their last frame can see the
    // release.
    std::erase_if(fingers_, [](const Finger& f) { return f.ended; });
    for (Finger& f : fingers_) {
        f.began = f.moved = false;
        f.delta_pixels = glm::vec2(0.0f);
    }
    for (GamepadState& pad : gamepads_) {
        pad.pressed.fill(false);
        pad.released.fill(false);
    }
}

void InputState::set_key(SDL_Scancode code, bool down) {
    // Repeated key-down events for a held key stop here, so they do not count as new presses.
    if (!valid_scancode(code) || keys_held_[code] == down) return;
    keys_held_[code] = down;
    (down ? keys_pressed_ : keys_released_)[code] = true;
}

void InputState::set_mouse_button(MouseButton button, bool down) {
    const int i = button_index(button);
    if (i < 0 || i >= mouse_button_count || mouse_held_[i] == down) return;
    mouse_held_[i] = down;
    (down ? mouse_pressed_ : mouse_released_)[i] = true;
}

void InputState::move_mouse_to(glm::vec2 pixels) {
    // Sets the position only; movement arrives separately through move_mouse_by, so one does not
    // imply the other.
    mouse_position_ = pixels;
    mouse_seen_ = true;
}

void InputState::move_mouse_by(glm::vec2 delta_pixels) { mouse_delta_ += delta_pixels; }

void InputState::add_wheel(glm::vec2 steps) { wheel_ += steps; }

void InputState::finger_down(SDL_FingerID id, glm::vec2 normalised) {
    for (Finger& f : fingers_) {
        // A lift we never heard of (events dropped): that touch is over, the new one replaces it.
        if (f.id == id) f.ended = true;
    }
    Finger f;
    f.id = id;
    f.normalised = normalised;
    // Finger positions arrive as fractions of the window: 0.5 across a 1280 pixel wide window is
    // 640.
    f.pixels = normalised * window_size_;
    f.began = true;
    fingers_.push_back(f);
}

void InputState::finger_move(SDL_FingerID id, glm::vec2 normalised) {
    for (Finger& f : fingers_) {
        // Skipping ended entries sends the move to the live touch when an id is listed twice.
        if (f.id != id || f.ended) continue;
        const glm::vec2 pixels = normalised * window_size_;
        // Adds up over several events in a frame: moves from 100 to 110 to 125 leave a delta of
        // 25.
        f.delta_pixels += pixels - f.pixels;
        f.normalised = normalised;
        f.pixels = pixels;
        f.moved = true;
        return;
    }
}

void InputState::finger_up(SDL_FingerID id, glm::vec2 normalised) {
    for (Finger& f : fingers_) {
        if (f.id != id || f.ended) continue;
        const glm::vec2 pixels = normalised * window_size_;
        // The lift can carry a last bit of movement, which still counts in this frame's delta.
        f.delta_pixels += pixels - f.pixels;
        f.normalised = normalised;
        f.pixels = pixels;
        f.ended = true;
        return;
    }
}

void InputState::add_gamepad(int id, std::string name) {
    // Adding an id that is already known keeps the existing pad and whatever it holds.
    if (gamepad_by_id(id)) return;
    GamepadState pad;
    pad.id = id;
    pad.name = std::move(name);
    gamepads_.push_back(std::move(pad));
}

void InputState::remove_gamepad(int id) {
    // The pad's held buttons vanish with it, and no release edge is reported for them.
    std::erase_if(gamepads_, [id](const GamepadState& p) { return p.id == id; });
}

// The pointer leads into the gamepads_ vector, so it must not be kept across adding or removing a
// pad.
GamepadState* InputState::gamepad_by_id(int id) {
    for (GamepadState& pad : gamepads_) {
        if (pad.id == id) return &pad;
    }
    return nullptr;
}

void InputState::set_gamepad_button(int id, SDL_GameControllerButton button, bool down) {
    GamepadState* pad = gamepad_by_id(id);
    if (!pad || button < 0 || button >= SDL_CONTROLLER_BUTTON_MAX || pad->held[button] == down) return;
    pad->held[button] = down;
    (down ? pad->pressed : pad->released)[button] = true;
}

void InputState::set_gamepad_axis(int id, SDL_GameControllerAxis axis, float raw) {
    GamepadState* pad = gamepad_by_id(id);
    // Non-finite values are refused because the clamp below would let a NaN through.
    if (!pad || axis < 0 || axis >= SDL_CONTROLLER_AXIS_MAX || !std::isfinite(raw)) return;
    pad->raw_axes[axis] = std::clamp(raw, -1.0f, 1.0f);
}

void InputState::set_sensor_presence(bool accelerometer, bool gyroscope) {
    has_accelerometer_ = accelerometer;
    has_gyroscope_ = gyroscope;
}

void InputState::set_window_size(glm::vec2 pixels) {
    // A window without area keeps the last usable size, so finger positions do not collapse to
    // zero.
    if (pixels.x <= 0.0f || pixels.y <= 0.0f) return;
    window_size_ = pixels;
    // Pixels are recomputed without touching the delta, so a resize does not look like a drag.
    for (Finger& f : fingers_) f.pixels = f.normalised * window_size_;
}

void InputState::release_all() {
    // Goes through the setters so that everything held also reports its release this frame; code 0
    // is refused there.
    for (int code = 0; code < SDL_NUM_SCANCODES; ++code) set_key(static_cast<SDL_Scancode>(code), false);
    for (int b = 0; b < mouse_button_count; ++b) set_mouse_button(static_cast<MouseButton>(b), false);
    for (Finger& f : fingers_) f.ended = true;
    for (GamepadState& pad : gamepads_) {
        for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b) {
            set_gamepad_button(pad.id, static_cast<SDL_GameControllerButton>(b), false);
        }
        // Axes have no edges to report, so they are simply zeroed and stay so until the next axis
        // event.
        pad.raw_axes.fill(0.0f);
    }
}

void InputState::warn_unknown(std::string_view what, std::string_view name) const {
    std::string key = std::string(what) + ":" + std::string(name);
    // The insert succeeds only the first time, which limits the log to one line per name. The
    // prefix keeps a key and an axis of the same name apart.
    if (warned_names_.insert(std::move(key)).second) {
        spdlog::warn("input: unknown {} name \"{}\", reading it as not in use", what, name);
    }
}

}  // namespace engine::input
