// A line or block of text on a UI element, with an outline for legibility over the 3D scene.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "engine/core/component.h"
#include "engine/core/reflection.h"

namespace engine::ui {

enum class HAlign : uint8_t { left, centre, right };
enum class VAlign : uint8_t { top, middle, bottom };

// Text wraps at the width of its box. Texts are no raycast targets unless asked, so a label on a
// button never takes the press from it (the press would reach the button anyway, but a HUD
// caption over the 3D scene should not swallow presses meant for what lies under it).
class Text : public Component {
public:
    std::string text;
    float font_size = 28.0f;  // canvas units
    Vec4 colour{1.0f};
    HAlign h_align = HAlign::centre;
    VAlign v_align = VAlign::middle;
    bool outline = false;
    Vec4 outline_colour{0.0f, 0.0f, 0.0f, 1.0f};
    float outline_width = 2.0f;  // canvas units
    bool bold = false;
    bool raycast_target = false;
    float line_height = 1.0f;  // distance between lines, in font sizes
    // A text that begins this one's paragraph, in its own colour and weight (a name that starts the
    // sentence): it is set on the first line, this text follows after a space, and its own box
    // draws nothing while this text shows it.
    ObjectRef run_in;

    void set_text(std::string value) { text = std::move(value); }

    static void register_type(TypeRegistry& types);
};

}  // namespace engine::ui

template <>
struct engine::EnumNames<engine::ui::HAlign> {
    static constexpr std::array<std::string_view, 3> names{"left", "centre", "right"};
};
template <>
struct engine::EnumNames<engine::ui::VAlign> {
    static constexpr std::array<std::string_view, 3> names{"top", "middle", "bottom"};
};
