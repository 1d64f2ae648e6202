// Shared pieces of the on-screen control schemes: canvas rects, touch contacts, pedal buttons, settings.
#pragma once

#include "engine/input/input_state.h"

#include <glm/vec2.hpp>

#include <cstdint>
#include <vector>

namespace engine::input {

// A rect in canvas units (the UI canvas, reference 1280x720), origin top-left, y down.
struct Rect {
    float x = 0.0f, y = 0.0f, w = 0.0f, h = 0.0f;

    bool empty() const { return !(w > 0.0f && h > 0.0f); }
    bool contains(glm::vec2 p) const { return !empty() && p.x >= x && p.x < x + w && p.y >= y && p.y < y + h; }
    glm::vec2 centre() const { return {x + w * 0.5f, y + h * 0.5f}; }
    // The same rect on the other side of a canvas this wide (the left/right swap option).
    Rect mirrored(float canvas_width) const { return {canvas_width - x - w, y, w, h}; }
};

// Window pixels to canvas units, as the UI layer lays out its canvas: canvas = (pixels - offset) / scale.
struct CanvasMapping {
    float scale = 1.0f;
    glm::vec2 offset{0.0f};
    glm::vec2 canvas_size{1280.0f, 720.0f};

    glm::vec2 to_canvas(glm::vec2 pixels) const { return (pixels - offset) / scale; }
    // A canvas that scales with the window's height (the on-screen controls keep their size on
    // wide and narrow phones alike); its width follows the window's shape.
    static CanvasMapping scale_with_height(glm::vec2 window_pixels, float reference_height = 720.0f);
};

// One thing touching the screen this frame: a finger, or the mouse's left button on desktop.
struct PointerContact {
    std::int64_t id = 0;  // the finger id, or mouse_contact_id
    glm::vec2 position{0.0f};  // canvas units
    bool began = false;
    bool ended = false;
};
inline constexpr std::int64_t mouse_contact_id = INT64_MIN;

std::vector<PointerContact> pointer_contacts(const InputState& in, const CanvasMapping& mapping);

// Per-player settings every scheme has.
struct SchemeSettings {
    float sensitivity = 1.0f;  // > 0; 1 is the default feel, 2 reacts twice as strongly
    bool swap_sides = false;   // mirror the controls left to right
};

// The pedal buttons that the tilt and wheel schemes show; empty rects are absent buttons.
struct PedalLayout {
    Rect throttle, brake, nitro, handbrake;

    PedalLayout mirrored(float canvas_width) const;
};

struct PedalState {
    bool throttle = false, brake = false, nitro = false, handbrake = false;
};

// Buttons are held while any contact is over them, so that a thumb can slide from one to the next.
// Contacts in `skip` (claimed by a wheel or stick) press nothing.
PedalState read_pedals(const PedalLayout& layout, const std::vector<PointerContact>& contacts,
                       const std::vector<std::int64_t>& skip = {});
bool any_contact_over(const Rect& rect, const std::vector<PointerContact>& contacts,
                      const std::vector<std::int64_t>& skip = {});

// Writes the pedal buttons into a scheme's actions.
void apply_pedals(const PedalState& pedals, DrivingActions& actions);

// The sensitivity actually used: not finite or not above 0 reads as 1 (a bad stored value must not
// leave the car unsteerable).
float usable_sensitivity(float sensitivity);

}  // namespace engine::input
