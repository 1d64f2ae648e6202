// Follows a drag of the primary pointer that began over a region (the showroom turns a car this way).
#pragma once

#include "engine/input/control_layout.h"

#include <functional>

namespace engine::input {

class DragTracker {
public:
    // Call once per frame. `is_over` says whether a window-pixel position is over the region; it is
    // asked only on the frame the pointer goes down.
    void update(const InputState& in, const std::function<bool(glm::vec2)>& is_over);
    // The same with a rect in window pixels.
    void update(const InputState& in, const Rect& region_pixels);

    bool dragging() const { return dragging_; }
    glm::vec2 delta() const { return delta_; }              // pixels moved this frame while dragging
    glm::vec2 total_delta() const { return total_; }        // pixels since the drag began
    // Horizontal movement this frame in "Mouse X" units, 0 when not dragging.
    float axis_x() const { return delta_.x * mouse_axis_per_pixel; }

private:
    bool dragging_ = false;
    glm::vec2 start_{0.0f}, delta_{0.0f}, total_{0.0f};
};

}  // namespace engine::input
