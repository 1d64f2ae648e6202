// The on-screen stick: the drag's offset from the base's centre, clamped to its radius.
#include "engine/input/joystick_scheme.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>

namespace engine::input {

namespace {

// Turns one finger's drag into steering, throttle and brake. Each update keeps or finds the
// contact that holds the stick, scales its offset to -1..1, applies the dead zone and merges the
// result with the on-screen buttons. The grabbed contact's id is what ties one frame to the next;
// without a holder the stick reads zero.
JoystickLayout default_layout() {
    JoystickLayout l;
    l.stick = {60, 420, 260, 260};
    l.extras.nitro = {1090, 520, 150, 150};
    l.extras.handbrake = {900, 560, 150, 120};
    return l;
}

// Rescales what lies beyond the dead zone so the output starts at 0 instead of jumping: with 0.1,
// an input of 0.1 gives 0, 0.55 gives 0.5 and 1 gives 1.
float past_dead_zone(float v, float dead_zone) {
    const float m = std::abs(v);
    if (m <= dead_zone) return 0.0f;
    return std::copysign(std::min(1.0f, (m - dead_zone) / (1.0f - dead_zone)), v);
}

}  // namespace

JoystickScheme::JoystickScheme() : layout_(default_layout()) {}

bool JoystickScheme::set_layout(const JoystickLayout& layout) {
    if (layout.stick.empty()) {
        spdlog::error("input: joystick controls layout, field 'stick' is empty: the car could not be stopped; "
                      "keeping the previous layout");
        return false;
    }
    layout_ = layout;
    return true;
}

void JoystickScheme::update(const InputState& in, const CanvasMapping& mapping, float /*dt*/) {
    JoystickLayout used = layout_;
    if (settings.swap_sides) {
        used = {layout_.stick.mirrored(mapping.canvas_size.x), layout_.extras.mirrored(mapping.canvas_size.x)};
    }
    const auto contacts = pointer_contacts(in, mapping);
    const glm::vec2 centre = used.stick.centre();
    const float radius = 0.5f * std::min(used.stick.w, used.stick.h);

    const PointerContact* holder = nullptr;
    if (grab_) {
        for (const PointerContact& c : contacts) {
            if (c.id == *grab_ && !c.ended) holder = &c;
        }
        if (!holder) grab_.reset();
    }
    if (!grab_) {
        for (const PointerContact& c : contacts) {
            // Only a contact that began this frame can grab, so a finger sliding in from elsewhere
            // never takes the stick.
            if (c.began && !c.ended && used.stick.contains(c.position)) {
                holder = &c;
                grab_ = c.id;
                break;
            }
        }
    }

    glm::vec2 offset{0.0f};  // released: back to rest at once
    if (holder && radius > 0.0f) {
        offset = holder->position - centre;
        const float length = std::hypot(offset.x, offset.y);
        if (length > radius) offset *= radius / length;
    }
    // Canvas y points down, hence the sign change that makes up positive.
    stick_ = radius > 0.0f ? glm::vec2(offset.x, -offset.y) / radius : glm::vec2(0.0f);

    std::vector<std::int64_t> skip;
    if (grab_) skip.push_back(*grab_);
    visual_.layout = used;
    visual_.knob_offset = offset;
    visual_.grabbed = grab_.has_value();
    visual_.extras = read_pedals(used.extras, contacts, skip);

    // The 0.95 cap keeps the divisor in past_dead_zone well above zero.
    const float dz = std::clamp(dead_zone, 0.0f, 0.95f);
    const float x = past_dead_zone(stick_.x, dz);
    const float y = past_dead_zone(stick_.y, dz);
    apply_pedals(visual_.extras, actions_);
    actions_.steer = std::clamp(x * usable_sensitivity(settings.sensitivity), -1.0f, 1.0f);
    // The larger of button and stick wins, so neither cancels the other; this relies on
    // apply_pedals having run first.
    actions_.throttle = std::max(actions_.throttle, std::max(y, 0.0f));
    actions_.brake = std::max(actions_.brake, std::max(-y, 0.0f));
}

void JoystickScheme::reset() {
    actions_ = {};
    visual_ = {};
    visual_.layout = layout_;
    stick_ = glm::vec2(0.0f);
    grab_.reset();
}

}  // namespace engine::input
