// The steering wheel: follows the angular motion of a drag about its centre and springs back when let go.
#include "engine/input/wheel_scheme.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace engine::input {

namespace {

// Turns a finger's circular drag into a wheel angle and that angle into steering. While held, the
// wheel adds up changes of bearing between frames; once released it runs back to zero at
// return_speed. The angle, the grabbed contact and its last bearing persist between updates, while
// pedals are read afresh from the other contacts.
constexpr float two_pi = 2.0f * std::numbers::pi_v<float>;
// Near the centre a small slip of the thumb is a large change of bearing; such motion is ignored.
constexpr float min_radius_fraction = 0.15f;

WheelLayout default_layout() {
    WheelLayout l;
    l.wheel = {40, 420, 260, 260};
    l.pedals.brake = {880, 560, 150, 130};
    l.pedals.throttle = {1090, 520, 150, 170};
    l.pedals.nitro = {1090, 360, 150, 120};
    return l;
}

}  // namespace

WheelScheme::WheelScheme() : layout_(default_layout()) {}

bool WheelScheme::set_layout(const WheelLayout& layout) {
    // The brake is tested first, so it is the field reported when both are empty.
    const char* missing = layout.pedals.brake.empty() ? "brake" : layout.wheel.empty() ? "wheel" : nullptr;
    if (missing) {
        spdlog::error("input: steering wheel controls layout, field '{}' is empty; keeping the previous layout",
                      missing);
        return false;
    }
    layout_ = layout;
    return true;
}

void WheelScheme::update(const InputState& in, const CanvasMapping& mapping, float dt) {
    // A negative step would drive the released wheel away from centre.
    dt = std::max(dt, 0.0f);
    WheelLayout used = layout_;
    if (settings.swap_sides) {
        used = {layout_.wheel.mirrored(mapping.canvas_size.x), layout_.pedals.mirrored(mapping.canvas_size.x)};
    }
    const auto contacts = pointer_contacts(in, mapping);
    const glm::vec2 centre = used.wheel.centre();
    const float min_radius = min_radius_fraction * 0.5f * std::min(used.wheel.w, used.wheel.h);
    const float sensitivity = usable_sensitivity(settings.sensitivity);
    // Sensitivity shortens the travel instead of scaling the output: at 2, half of max_rotation is
    // already full lock.
    const float full_lock = std::max(max_rotation, 1e-3f) / sensitivity;

    const PointerContact* holder = nullptr;
    if (grab_) {
        for (const PointerContact& c : contacts) {
            if (c.id == *grab_) holder = &c;
        }
        if (!holder || holder->ended) {
            holder = nullptr;
            grab_.reset();
        }
    }
    if (!grab_) {
        for (const PointerContact& c : contacts) {
            if (c.began && !c.ended && used.wheel.contains(c.position)) {
                holder = &c;
                grab_ = c.id;
                // The first bearing only sets a reference, so touching the rim at any point does
                // not turn the wheel.
                grab_bearing_valid_ = false;
                break;
            }
        }
    }

    if (holder) {
        const glm::vec2 arm = holder->position - centre;
        if (std::hypot(arm.x, arm.y) >= min_radius) {
            // Canvas y points down, so this bearing grows clockwise, like the wheel's angle.
            const float bearing = std::atan2(arm.y, arm.x);
            if (grab_bearing_valid_) {
                // The remainder takes the short way across the ±pi seam: from 3.1 to -3.1 is a
                // turn of about +0.08, not -6.2.
                angle_ += std::remainder(bearing - grab_bearing_, two_pi);
                // Clamping the stored angle means that turning back after overshooting the lock
                // acts at once.
                angle_ = std::clamp(angle_, -full_lock, full_lock);
            }
            grab_bearing_ = bearing;
            grab_bearing_valid_ = true;
        } else {
            // Forgetting the bearing keeps a finger that crosses the hub from adding half a turn
            // when it comes out on the other side. The angle holds meanwhile.
            grab_bearing_valid_ = false;
        }
    } else {
        const float step = std::max(return_speed, 0.0f) * dt;
        // The limits at zero stop the wheel from swinging past centre when a step exceeds the
        // remaining angle.
        angle_ = angle_ > 0.0f ? std::max(0.0f, angle_ - step) : std::min(0.0f, angle_ + step);
    }

    std::vector<std::int64_t> skip;
    // The finger on the wheel is listed to be skipped, so dragging it over a pedal does not press
    // it.
    if (grab_) skip.push_back(*grab_);
    visual_.layout = used;
    visual_.pedals = read_pedals(used.pedals, contacts, skip);
    visual_.wheel_angle = angle_;
    visual_.grabbed = grab_.has_value();

    apply_pedals(visual_.pedals, actions_);
    // Clamped again because full_lock follows the settings and may have shrunk since the angle was
    // stored.
    const float raw = std::clamp(angle_ / full_lock, -1.0f, 1.0f);
    const float dz = std::clamp(dead_zone, 0.0f, 0.95f);
    // Steering grows from 0 at the dead zone's edge: with 0.2, a raw 0.6 gives 0.5.
    const float magnitude = std::abs(raw) <= dz ? 0.0f : (std::abs(raw) - dz) / (1.0f - dz);
    actions_.steer = std::copysign(magnitude, raw);
}

// Dropping the grab means a finger still down must be lifted and pressed again to take the wheel.
void WheelScheme::reset() {
    actions_ = {};
    visual_ = {};
    visual_.layout = layout_;
    angle_ = 0.0f;
    grab_.reset();
    grab_bearing_valid_ = false;
}

}  // namespace engine::input
