// Canvas mapping, touch contacts and pedal buttons shared by the on-screen control schemes.
#include "engine/input/control_layout.h"

#include <algorithm>
#include <cmath>

namespace engine::input {

// Turns fingers and the mouse into one list of contacts in canvas units and tests it against
// button rects. The contacts feed read_pedals, whose result apply_pedals writes into a scheme's
// actions. Nothing is remembered between calls, so a button's state depends only on the contacts
// passed in.
CanvasMapping CanvasMapping::scale_with_height(glm::vec2 window_pixels, float reference_height) {
    CanvasMapping m;
    // A 2400 by 1080 window gives scale 1.5 and a 1600 by 720 canvas. A zero height keeps scale at
    // 1, so the division below stays defined.
    if (window_pixels.y > 0.0f && reference_height > 0.0f) m.scale = window_pixels.y / reference_height;
    m.canvas_size = window_pixels / m.scale;
    return m;
}

std::vector<PointerContact> pointer_contacts(const InputState& in, const CanvasMapping& mapping) {
    std::vector<PointerContact> out;
    out.reserve(in.fingers().size() + 1);
    for (const Finger& f : in.fingers()) {
        out.push_back({f.id, mapping.to_canvas(f.pixels), f.began, f.ended});
    }
    const bool mouse_pressed = in.mouse_pressed(MouseButton::left);
    const bool mouse_released = in.mouse_released(MouseButton::left);
    // A click pressed and released within one frame is no longer held, yet still yields a contact,
    // with began and ended both set.
    if (in.mouse_held(MouseButton::left) || mouse_pressed || mouse_released) {
        out.push_back({mouse_contact_id, mapping.to_canvas(in.mouse_position()), mouse_pressed,
                       mouse_released && !in.mouse_held(MouseButton::left)});
    }
    return out;
}

PedalLayout PedalLayout::mirrored(float canvas_width) const {
    // The order must match the declaration order in PedalLayout, since the rects are filled by
    // position.
    return {throttle.mirrored(canvas_width), brake.mirrored(canvas_width), nitro.mirrored(canvas_width),
            handbrake.mirrored(canvas_width)};
}

bool any_contact_over(const Rect& rect, const std::vector<PointerContact>& contacts,
                      const std::vector<std::int64_t>& skip) {
    return std::any_of(contacts.begin(), contacts.end(), [&](const PointerContact& c) {
        // An ended contact presses nothing, so a button lets go in the very frame the finger
        // lifts.
        return !c.ended && rect.contains(c.position) && std::find(skip.begin(), skip.end(), c.id) == skip.end();
    });
}

PedalState read_pedals(const PedalLayout& layout, const std::vector<PointerContact>& contacts,
                       const std::vector<std::int64_t>& skip) {
    PedalState s;
    s.throttle = any_contact_over(layout.throttle, contacts, skip);
    s.brake = any_contact_over(layout.brake, contacts, skip);
    s.nitro = any_contact_over(layout.nitro, contacts, skip);
    s.handbrake = any_contact_over(layout.handbrake, contacts, skip);
    return s;
}

void apply_pedals(const PedalState& pedals, DrivingActions& actions) {
    // Released pedals are written too, clearing last frame's values; steer is left alone.
    actions.throttle = pedals.throttle ? 1.0f : 0.0f;
    actions.brake = pedals.brake ? 1.0f : 0.0f;
    actions.nitro = pedals.nitro;
    actions.handbrake = pedals.handbrake;
}

float usable_sensitivity(float sensitivity) {
    // Infinity would pass the comparison with 0, hence the separate isfinite test.
    return std::isfinite(sensitivity) && sensitivity > 0.0f ? sensitivity : 1.0f;
}

}  // namespace engine::input
