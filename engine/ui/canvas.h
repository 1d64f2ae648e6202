// A root of on-screen UI: lays its children out on a reference resolution that scales with the screen.
#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {
class TypeRegistry;
}

namespace engine::ui {

// Canvas units: origin at the bottom-left corner, y up, 1280x720 units at the reference resolution.
// The scale blends between matching the width and matching the height (in log space, so halving
// one side and doubling the other cancels out at a match of 0.5). Canvases draw in sort order
// (ties: creation order); a canvas inside another canvas's tree is laid out as part of that tree.
class Canvas : public Component {
public:
    static constexpr Vec2 k_reference_resolution{1280.0f, 720.0f};

    int sort_order = 0;
    Vec2 reference_resolution = k_reference_resolution;
    float match_width_or_height = 0.5f;  // 0 matches the width, 1 the height
    // Menus: keyboard and gamepad players find the focus already on the first button (top-left) when
    // the canvas shows, rather than after a first key press. Off for in-play canvases, where a pad's A
    // is the nitro and must never press a HUD button.
    bool focus_on_show = false;
    // Lays the children out between the screen's reserved edges (the strips an ad banner keeps),
    // so no button or text sits under a banner.
    bool keep_clear_of_reserved_edges = true;

    // Screen pixels per canvas unit for a screen of `screen_px` pixels.
    float scale_for(Vec2 screen_px) const;
    // The canvas's own size in canvas units.
    Vec2 size_for(Vec2 screen_px) const { return screen_px / scale_for(screen_px); }

    static void register_type(TypeRegistry& types);
};

}  // namespace engine::ui
