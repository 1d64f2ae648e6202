// Tilt steering: a complementary filter of gyro and accelerometer, or the mouse and Q/E on desktop.
#include "engine/input/tilt_scheme.h"

#include <SDL2/SDL_sensor.h>

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace engine::input {

namespace {

// Below this much gravity in the screen's plane the device lies nearly flat and the accelerometer
// cannot tell which way it is tilted.
constexpr float two_pi = 2.0f * std::numbers::pi_v<float>;

constexpr float min_gravity_in_plane = 2.0f;  // m/s^2

PedalLayout default_layout() {
    PedalLayout l;
    l.brake = {40, 540, 170, 150};
    l.throttle = {1070, 520, 170, 170};
    l.nitro = {1070, 360, 170, 120};
    return l;
}

bool finite(glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

float move_towards(float value, float target, float step) {
    return target > value ? std::min(target, value + step) : std::max(target, value - step);
}

}  // namespace

TiltScheme::TiltScheme() : layout_(default_layout()) {}

bool TiltScheme::set_layout(const PedalLayout& layout) {
    if (layout.brake.empty()) {
        spdlog::error("input: tilt controls layout, field 'brake' is empty: the car could not be stopped; "
                      "keeping the previous layout");
        return false;
    }
    layout_ = layout;
    return true;
}

void TiltScheme::filter_sensors(const InputState& in, float dt) {
    // Gravity as the accelerometer sees it points away from the ground; turning the screen clockwise
    // by a moves it to (-sin a, cos a) in the screen's axes.
    std::optional<float> measured;
    const glm::vec3 a = in.accelerometer();
    if (in.has_accelerometer() && finite(a) && std::hypot(a.x, a.y) >= min_gravity_in_plane) {
        measured = std::atan2(-a.x, a.y);
    }
    if (!has_estimate_) {
        if (!measured && !in.has_gyroscope()) return;
        angle_ = measured.value_or(0.0f);
        has_estimate_ = true;
        return;
    }

    const glm::vec3 g = in.gyroscope();
    if (in.has_gyroscope() && finite(g) && std::abs(g.z) >= gyro_threshold) {
        // Counter-clockwise about the axis out of the screen is positive; our angle is clockwise.
        angle_ -= g.z * dt;
    }
    if (measured) {
        float error = *measured - angle_;
        error = std::remainder(error, two_pi);
        // Without a gyroscope the accelerometer is all there is: follow it, only smoothed.
        const float blend = std::min(1.0f, dt / std::max(correction_time, 1e-3f));
        angle_ += error * blend;
    }
    angle_ = std::remainder(angle_, two_pi);
}

void TiltScheme::emulate(const InputState& in, float dt) {
    // The mouse is frozen while its button is down so that clicking a pedal does not steer.
    if (in.mouse_seen() && !in.mouse_held(MouseButton::left) && in.window_size().x > 0.0f) {
        const float half = in.window_size().x * 0.5f;
        mouse_angle_ = std::clamp((in.mouse_position().x - half) / half, -1.0f, 1.0f) * emulated_max_angle;
    }
    const bool q = in.key_held(SDL_SCANCODE_Q), e = in.key_held(SDL_SCANCODE_E);
    const float target = q != e ? (e ? emulated_max_angle : -emulated_max_angle) : mouse_angle_;
    angle_ = (q != e) ? move_towards(angle_, target, emulated_rate * dt) : target;
}

void TiltScheme::update(const InputState& in, const CanvasMapping& mapping, float dt) {
    dt = std::max(dt, 0.0f);
    const bool emulated = !in.has_accelerometer() && !in.has_gyroscope();
    if (emulated) {
        has_estimate_ = false;
        emulate(in, dt);
    } else {
        filter_sensors(in, dt);
    }

    const PedalLayout used = settings.swap_sides ? layout_.mirrored(mapping.canvas_size.x) : layout_;
    const auto contacts = pointer_contacts(in, mapping);
    visual_.pedals_layout = used;
    visual_.pedals = read_pedals(used, contacts);
    visual_.tilt_angle = angle_;
    visual_.emulated = emulated;

    apply_pedals(visual_.pedals, actions_);
    // Past a quarter turn the device is upside down; it still means full lock, not less.
    const float quarter = std::numbers::pi_v<float> * 0.5f;
    const float sideways = SDL_STANDARD_GRAVITY * std::sin(std::clamp(angle_, -quarter, quarter));
    actions_.steer = std::clamp(sideways / std::max(tilt_factor, 1e-3f) * usable_sensitivity(settings.sensitivity),
                                -1.0f, 1.0f);
}

void TiltScheme::reset() {
    actions_ = {};
    visual_ = {};
    visual_.pedals_layout = layout_;
    angle_ = mouse_angle_ = 0.0f;
    has_estimate_ = false;
}

}  // namespace engine::input
