// The phone driving controls drawn over the game: the buttons, the wheel or the stick of the active
// scheme, lit while held. Drawn only while a scene says driving is on (an active OnScreenControls)
// and the app has the on-screen controls switched on, and hidden while the player drives with keys or a
// gamepad (see DrivingControls::pads_visible).
#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"

struct ImDrawList;
struct ImFont;

namespace engine::input {
class DrivingControls;
struct CanvasMapping;
}  // namespace engine::input

namespace engine::render {

// The marker a driving scene carries (the game's HUD, the player's car): while it is active and
// enabled, the controls of the current scheme are drawn.
class OnScreenControls : public Component {
public:
    float opacity = 0.6f;  // 0..1, of the whole overlay
};

// The enabled marker of an active object, or nullptr.
OnScreenControls* active_onscreen_marker(const Engine& engine);

// Draws the scheme `controls` uses now; `mapping` turns canvas units into the list's coordinates.
// `font` may be null (labels are then left out).
void draw_onscreen_controls(ImDrawList* list, const input::DrivingControls& controls,
                            const input::CanvasMapping& mapping, float opacity, ImFont* font);

}  // namespace engine::render
