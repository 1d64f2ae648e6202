// Canvas scaling with the screen.
#include "engine/ui/canvas.h"

#include <cmath>

#include "engine/core/reflection.h"

namespace engine::ui {

float Canvas::scale_for(Vec2 screen_px) const {
    // A zero-sized window (minimised) or a bad reference size must not produce inf or NaN layouts.
    if (screen_px.x <= 0.0f || screen_px.y <= 0.0f || reference_resolution.x <= 0.0f ||
        reference_resolution.y <= 0.0f)
        return 1.0f;
    const float log_w = std::log2(screen_px.x / reference_resolution.x);
    const float log_h = std::log2(screen_px.y / reference_resolution.y);
    return std::exp2(lerp(log_w, log_h, clamp01(match_width_or_height)));
}

void Canvas::register_type(TypeRegistry& types) {
    types.add<Canvas>("Canvas")
        .field("sort_order", &Canvas::sort_order)
        .field("reference_resolution", &Canvas::reference_resolution)
        .field("match_width_or_height", &Canvas::match_width_or_height)
        .field("focus_on_show", &Canvas::focus_on_show)
        .field("keep_clear_of_reserved_edges", &Canvas::keep_clear_of_reserved_edges);
}

}  // namespace engine::ui
