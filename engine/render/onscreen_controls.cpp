// Draws the phone driving pads of the active scheme over the game.
#include "engine/render/onscreen_controls.h"

#include <algorithm>
#include <cmath>

#include <imgui.h>

#include "engine/core/engine.h"
#include "engine/input/control_layout.h"
#include "engine/input/driving_controls.h"

namespace engine::render {

namespace {

using input::CanvasMapping;
using input::PedalLayout;
using input::PedalState;
using input::Rect;

// Draws the pads of the control scheme in use into an ImGui draw list. The entry function wraps
// list, mapping, opacity and font in a Painter, picks the scheme's visual state, and falls back to
// the scheme's own layout where that state has no rects yet. Positions and sizes stay in canvas
// units until the Painter converts them, so drawing code must pass them through its px and len.
// The Painter keeps a reference to the mapping and is meant to live for one call.
struct Painter {
    ImDrawList* list;
    const CanvasMapping& mapping;
    float opacity;
    ImFont* font;

    // Scale comes before offset: with scale 0.5 and offset (10, 0), canvas point (100, 40) lands
    // on (60, 20).
    ImVec2 px(glm::vec2 canvas) const {
        const glm::vec2 p = canvas * mapping.scale + mapping.offset;
        return {p.x, p.y};
    }
    float len(float canvas) const { return canvas * mapping.scale; }
    ImU32 colour(float r, float g, float b, float a) const {
        // The overlay opacity multiplies each colour's own alpha: an idle fill of 0.55 at opacity
        // 0.6 comes out as 0.33.
        return ImGui::ColorConvertFloat4ToU32(ImVec4(r, g, b, std::clamp(a * opacity, 0.0f, 1.0f)));
    }
    ImU32 fill(bool held) const { return held ? colour(1.0f, 0.85f, 0.2f, 0.85f) : colour(0.1f, 0.1f, 0.12f, 0.55f); }
    ImU32 edge() const { return colour(1.0f, 1.0f, 1.0f, 0.8f); }

    void label(glm::vec2 centre_canvas, const char* text, float size_canvas) const {
        if (!font || !text || !*text) return;
        // Text stops shrinking at size 10, so labels stay readable on a small screen even if they
        // then outgrow their pad.
        const float size = std::max(10.0f, len(size_canvas));
        const ImVec2 extent = font->CalcTextSizeA(size, 1e6f, 0.0f, text);
        const ImVec2 c = px(centre_canvas);
        list->AddText(font, size, ImVec2(c.x - extent.x * 0.5f, c.y - extent.y * 0.5f), colour(1, 1, 1, 0.95f), text);
    }

    void button(const Rect& r, bool held, const char* text) const {
        if (r.empty()) return;
        const ImVec2 a = px({r.x, r.y}), b = px({r.x + r.w, r.y + r.h});
        const float round = len(std::min(r.w, r.h) * 0.2f);
        list->AddRectFilled(a, b, fill(held), round);
        list->AddRect(a, b, edge(), round, 0, std::max(1.0f, len(3.0f)));
        // The tighter of the two limits wins: a 200 by 100 pad gets text of size 32 (from its
        // height), a 100 by 200 pad gets 30 (from its width).
        label(r.centre(), text, std::min(r.h * 0.32f, r.w * 0.3f));
    }

    void arrow(const Rect& r, bool held, bool left) const {
        // With null text the label returns at once, which leaves the face free for the triangle.
        button(r, held, nullptr);
        if (r.empty()) return;
        const glm::vec2 c = r.centre();
        // The tip sits at d * s from the centre and the base on the other side, so d = -1 points
        // the arrow left.
        const float s = std::min(r.w, r.h) * 0.25f, d = left ? -1.0f : 1.0f;
        list->AddTriangleFilled(px({c.x + d * s, c.y}), px({c.x - d * s, c.y - s}), px({c.x - d * s, c.y + s}),
                                colour(1, 1, 1, 0.95f));
    }

    void pedals(const PedalLayout& l, const PedalState& s) const {
        button(l.throttle, s.throttle, "GAS");
        button(l.brake, s.brake, "BRAKE");
        button(l.nitro, s.nitro, "NITRO");
        button(l.handbrake, s.handbrake, "HAND");
    }
};

// One pedal with a rect is enough, since a scheme may leave the others empty; button skips those.
bool has_any(const PedalLayout& l) { return !l.throttle.empty() || !l.brake.empty() || !l.nitro.empty() || !l.handbrake.empty(); }

}  // namespace

OnScreenControls* active_onscreen_marker(const Engine& engine) {
    for (OnScreenControls* c : engine.find_components<OnScreenControls>())
        if (c->is_active_and_enabled()) return c;
    return nullptr;
}

void draw_onscreen_controls(ImDrawList* list, const input::DrivingControls& controls, const CanvasMapping& mapping,
                            float opacity, ImFont* font) {
    // A player on keys or a gamepad does not want thumb pads over the road (unless the setting asks for them).
    if (!list || !controls.pads_visible()) return;
    // The finite check is needed because std::clamp would pass a NaN straight through; such an
    // opacity counts as 1.
    const Painter p{list, mapping, std::isfinite(opacity) ? std::clamp(opacity, 0.0f, 1.0f) : 1.0f, font};
    switch (controls.control_type()) {
    case input::ControlType::buttons: {
        const auto& v = controls.buttons().visual();
        // Before the first update the visual has no rects yet; the layout has them.
        const bool fresh = v.layout.left.empty() && v.layout.right.empty() && !has_any(v.layout.pedals);
        const input::ButtonLayout& l = fresh ? controls.buttons().layout() : v.layout;
        p.arrow(l.left, v.left, true);
        p.arrow(l.right, v.right, false);
        p.pedals(l.pedals, v.pedals);
        break;
    }
    case input::ControlType::tilt: {
        const auto& v = controls.tilt().visual();
        const PedalLayout& l = has_any(v.pedals_layout) ? v.pedals_layout : controls.tilt().layout();
        p.pedals(l, v.pedals);
        // A level line at the top centre shows how far the device is tilted.
        const glm::vec2 c{mapping.canvas_size.x * 0.5f, 70.0f};
        const float r = 60.0f, a = v.tilt_angle;
        const glm::vec2 d{std::cos(a) * r, std::sin(a) * r};
        list->AddCircleFilled(p.px(c), p.len(r + 8.0f), p.fill(false), 32);
        list->AddLine(p.px(c - d), p.px(c + d), p.colour(1.0f, 0.85f, 0.2f, 0.95f), std::max(2.0f, p.len(6.0f)));
        break;
    }
    case input::ControlType::wheel: {
        const auto& v = controls.wheel().visual();
        const input::WheelLayout& l = v.layout.wheel.empty() ? controls.wheel().layout() : v.layout;
        p.pedals(l.pedals, v.pedals);
        if (!l.wheel.empty()) {
            const glm::vec2 c = l.wheel.centre();
            const float r = std::min(l.wheel.w, l.wheel.h) * 0.5f;
            list->AddCircleFilled(p.px(c), p.len(r), p.fill(false), 40);
            // The ring is centred on 0.85 r and 0.12 r thick, so it covers about 0.79 r to 0.91 r
            // and meets the spokes, which end at 0.8 r.
            list->AddCircle(p.px(c), p.len(r * 0.85f), v.grabbed ? p.fill(true) : p.edge(), 40, std::max(2.0f, p.len(r * 0.12f)));
            // Three spokes turned with the wheel (clockwise on screen, y down).
            for (float spoke : {-1.5707964f, 0.5235988f, 2.6179938f}) {
                // At wheel angle 0 the spokes point up, lower right and lower left (-90, 30 and
                // 150 degrees with y down).
                const float a = spoke + v.wheel_angle;
                const glm::vec2 e = c + glm::vec2(std::cos(a), std::sin(a)) * (r * 0.8f);
                list->AddLine(p.px(c), p.px(e), p.edge(), std::max(2.0f, p.len(r * 0.1f)));
            }
            // Drawn after the spokes so that the hub covers the point where they meet.
            list->AddCircleFilled(p.px(c), p.len(r * 0.18f), p.edge(), 20);
        }
        break;
    }
    case input::ControlType::joystick: {
        const auto& v = controls.joystick().visual();
        const input::JoystickLayout& l = v.layout.stick.empty() ? controls.joystick().layout() : v.layout;
        p.pedals(l.extras, v.extras);
        if (!l.stick.empty()) {
            const glm::vec2 c = l.stick.centre();
            const float r = std::min(l.stick.w, l.stick.h) * 0.5f;
            list->AddCircleFilled(p.px(c), p.len(r), p.fill(false), 40);
            list->AddCircle(p.px(c), p.len(r), p.edge(), 40, std::max(1.0f, p.len(3.0f)));
            // The knob offset is added in canvas units, before px, so it scales with the pad. It
            // comes after the base disc to lie on top of it.
            list->AddCircleFilled(p.px(c + v.knob_offset), p.len(r * 0.4f), p.fill(v.grabbed), 28);
            list->AddCircle(p.px(c + v.knob_offset), p.len(r * 0.4f), p.edge(), 28, std::max(1.0f, p.len(3.0f)));
        }
        break;
    }
    }
}

}  // namespace engine::render
