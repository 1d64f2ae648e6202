// Drag tracking of the primary pointer over a region.
#include "engine/input/drag_tracker.h"

namespace engine::input {

void DragTracker::update(const InputState& in, const std::function<bool(glm::vec2)>& is_over) {
    delta_ = glm::vec2(0.0f);
    if (in.pointer_pressed_this_frame()) {
        dragging_ = in.pointer_held() && is_over && is_over(in.pointer_position());
        start_ = in.pointer_position();
        total_ = glm::vec2(0.0f);
        return;  // the press itself has not moved anything yet
    }
    if (!dragging_) return;
    if (!in.pointer_held()) {
        dragging_ = false;
        return;
    }
    delta_ = in.pointer_delta();
    total_ = in.pointer_position() - start_;
}

void DragTracker::update(const InputState& in, const Rect& region_pixels) {
    update(in, [&](glm::vec2 p) { return region_pixels.contains(p); });
}

}  // namespace engine::input
