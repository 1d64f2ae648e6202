// Slider value rules and the visuals that follow the value.
#include "engine/ui/slider.h"

#include <algorithm>
#include <cmath>

#include <spdlog/spdlog.h>

#include "engine/core/object.h"
#include "engine/ui/rect.h"

namespace engine::ui {

// The setters go through write(), which constrains the number, stores it, moves the visuals and
// then raises the change event if asked. Reads constrain again, since the range fields are public
// and can change after a value was stored. Normalised values and steps are turned into plain
// values and sent down the same path, so they notify as well.
float Slider::constrain(float v) const {
    const float lo = std::min(min_value, max_value);
    const float hi = std::max(min_value, max_value);
    v = std::clamp(v, lo, hi);
    if (whole_numbers) {
        // A range with no whole number inside (0.2..0.8) keeps the plain clamp rather than leave it.
        const float wl = std::ceil(lo);
        const float wh = std::floor(hi);
        // For 0.5..3.7 the whole limits are 1 and 3, so 3.6 rounds to 4 and is brought back to 3.
        if (wl <= wh) v = std::clamp(std::round(v), wl, wh);
    }
    return v;
}

void Slider::write(float v, bool notify) {
    if (std::isnan(v)) {
        spdlog::warn("{}: slider value NaN ignored", describe());
        return;
    }
    // Read through value(), so a stored number outside the range counts as a change only if its
    // constrained result differs.
    const float before = value();
    value_ = constrain(v);
    sync_visuals();
    // Comes last, so handlers find the new value and the moved visuals in place.
    if (notify && value_ != before) on_value_changed.invoke(MethodArg(value_));
}

void Slider::set_value(float v) { write(v, true); }

void Slider::set_value_without_notify(float v) { write(v, false); }

float Slider::normalized_value() const {
    // An empty range would divide by zero below.
    if (max_value == min_value) return 0.0f;
    // Works for a reversed range too: in 10..0 the value 8 gives (8 - 10) / (0 - 10) = 0.2.
    return std::clamp((value() - min_value) / (max_value - min_value), 0.0f, 1.0f);
}

void Slider::set_normalized_value(float t) {
    if (std::isnan(t)) return;
    set_value(lerp(min_value, max_value, std::clamp(t, 0.0f, 1.0f)));
}

void Slider::step(int steps) {
    const float unit = whole_numbers ? 1.0f : std::abs(max_value - min_value) * 0.1f;
    // In a reversed range a step "up" still moves towards max_value.
    const float sign = max_value >= min_value ? 1.0f : -1.0f;
    // Overshoot is cut by the setter: in 0..1, three steps up from 0.9 end at 1.
    set_value(value() + sign * unit * static_cast<float>(steps));
}

void Slider::sync_visuals() const {
    const int axis = horizontal() ? 0 : 1;
    const float t = normalized_value();
    if (fill_rect) {
        if (Rect* r = fill_rect->get_component<Rect>()) {
            if (reversed()) {
                // Reversed fills grow from the far edge: at t = 0.3 the anchors span 0.7..1.
                r->anchor_min[axis] = 1.0f - t;
                r->anchor_max[axis] = 1.0f;
            } else {
                r->anchor_min[axis] = 0.0f;
                r->anchor_max[axis] = t;
            }
        }
    }
    if (handle_rect) {
        if (Rect* r = handle_rect->get_component<Rect>()) {
            const float at = reversed() ? 1.0f - t : t;
            // Both anchors share one point, so the handle keeps its own size along this axis and
            // only moves.
            r->anchor_min[axis] = at;
            r->anchor_max[axis] = at;
        }
    }
}

void Slider::register_type(TypeRegistry& types) {
    types.add<Slider, Selectable>("Slider")
        .field("min_value", &Slider::min_value)
        .field("max_value", &Slider::max_value)
        .field("whole_numbers", &Slider::whole_numbers)
        .field("value", &Slider::value_)
        .field("direction", &Slider::direction)
        .field("fill_rect", &Slider::fill_rect)
        .field("handle_rect", &Slider::handle_rect)
        .field("on_value_changed", &Slider::on_value_changed)
        .method("set_value", &Slider::set_value)
        .method("set_value_without_notify", &Slider::set_value_without_notify);
}

}  // namespace engine::ui
