// Strips along the top and bottom of the screen that something drawn over the UI keeps for itself
// (an ad banner): canvases lay their children out in the space between, so nothing sits under it.
#pragma once

namespace engine::ui {

struct ReservedEdges {
    float top_px = 0.0f;     // screen pixels from the top edge
    float bottom_px = 0.0f;  // screen pixels from the bottom edge
};

}  // namespace engine::ui
