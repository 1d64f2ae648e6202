// The camera as a scene component: which camera object renders, and its lens.
#pragma once

#include <cstdint>

#include "engine/core/component.h"

namespace engine::render {

// The view the renderer is handed (frame_data.h) is also called Camera. This one lives in an
// inline namespace so the two never share a symbol; scene code names it engine::render::Camera,
// and code that includes both headers (the render system) says scene::Camera.
inline namespace scene {

// The active, enabled camera with the highest `priority` renders (ties: the latest enabled).
// Activating and deactivating camera objects switches views. Looks down its object's +Z.
class Camera : public Component {
public:
    int priority = 0;
    float fov = 60.0f;  // vertical, degrees
    float near_plane = 0.1f;
    float far_plane = 600.0f;

    void on_enable() override;
    // Grows each time any camera is enabled; the latest enabled wins a tie on priority.
    uint64_t enable_order() const { return enable_order_; }

private:
    uint64_t enable_order_ = 0;
};

}  // namespace scene

}  // namespace engine::render
