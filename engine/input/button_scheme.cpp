// Steering by held buttons, eased in and back so that taps do not jerk the car.
#include "engine/input/button_scheme.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>

namespace engine::input {

namespace {

// Steering buttons bottom-left, pedals bottom-right of the 1280x720 canvas.
ButtonLayout default_layout() {
    ButtonLayout l;
    l.left = {40, 540, 150, 150};
    l.right = {220, 540, 150, 150};
    l.pedals.brake = {880, 560, 150, 130};
    l.pedals.throttle = {1090, 520, 150, 170};
    l.pedals.nitro = {1090, 360, 150, 120};
    return l;
}

// Moves `value` towards `target` at `in_rate` while heading away from centre and `return_rate`
// while heading back to it; reversing goes through centre at the return rate first.
float ease_steer(float value, float target, float in_rate, float return_rate, float dt) {
    float time = dt;
    const bool reversing = value != 0.0f && (target == 0.0f || std::signbit(target) != std::signbit(value));
    if (reversing) {
        const float to_centre = std::abs(value) / return_rate;
        if (target == 0.0f || to_centre >= time) {
            const float step = return_rate * time;
            return value > 0.0f ? std::max(0.0f, value - step) : std::min(0.0f, value + step);
        }
        time -= to_centre;
        value = 0.0f;
    }
    const float step = in_rate * time;
    return target > value ? std::min(target, value + step) : std::max(target, value - step);
}

}  // namespace

ButtonScheme::ButtonScheme() : layout_(default_layout()) {}

bool ButtonScheme::set_layout(const ButtonLayout& layout) {
    if (layout.pedals.brake.empty()) {
        spdlog::error("input: button controls layout, field 'brake' is empty: the car could not be stopped; "
                      "keeping the previous layout");
        return false;
    }
    layout_ = layout;
    return true;
}

void ButtonScheme::update(const InputState& in, const CanvasMapping& mapping, float dt) {
    ButtonLayout used = layout_;
    if (settings.swap_sides) {
        const float w = mapping.canvas_size.x;
        used = {layout_.left.mirrored(w), layout_.right.mirrored(w), layout_.pedals.mirrored(w)};
    }
    const auto contacts = pointer_contacts(in, mapping);
    visual_.layout = used;
    visual_.left = any_contact_over(used.left, contacts);
    visual_.right = any_contact_over(used.right, contacts);
    visual_.pedals = read_pedals(used.pedals, contacts);

    const float target = (visual_.right ? 1.0f : 0.0f) - (visual_.left ? 1.0f : 0.0f);
    const float sensitivity = usable_sensitivity(settings.sensitivity);
    const float in_rate = sensitivity / std::max(steer_in_time, 1e-3f);
    const float return_rate = sensitivity / std::max(return_time, 1e-3f);
    const float steer = ease_steer(actions_.steer, target, in_rate, return_rate, std::max(dt, 0.0f));

    apply_pedals(visual_.pedals, actions_);
    actions_.steer = steer;
}

void ButtonScheme::reset() {
    actions_ = {};
    visual_ = {};
    visual_.layout = layout_;
}

}  // namespace engine::input
