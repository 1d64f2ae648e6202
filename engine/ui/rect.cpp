// Anchored rect layout.
#include "engine/ui/rect.h"

#include "engine/core/reflection.h"

namespace engine::ui {

// Turns anchors, pivot and size into a box in the parent's own units, and registers those fields
// by name.
UiBox Rect::place(const UiBox& parent) const {
    const Vec2 span = parent.size();
    const Vec2 a_min = parent.min + anchor_min * span;
    const Vec2 a_max = parent.min + anchor_max * span;
    const Vec2 own = (a_max - a_min) + size;
    const Vec2 pivot_at = a_min + (a_max - a_min) * pivot + anchored_position;
    UiBox out;
    // On one axis, with a parent of 0..200, anchors and pivot at 0.5 and size 100, pivot_at is 100
    // and the box runs from 50 to 150.
    out.min = pivot_at - own * pivot;
    out.max = out.min + own;
    return out;
}

void Rect::register_type(TypeRegistry& types) {
    types.add<Rect>("Rect")
        .field("anchor_min", &Rect::anchor_min)
        .field("anchor_max", &Rect::anchor_max)
        .field("pivot", &Rect::pivot)
        .field("anchored_position", &Rect::anchored_position)
        .field("size", &Rect::size);
}

}  // namespace engine::ui
