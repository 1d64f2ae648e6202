// A coloured shape or icon on a UI element, optionally filled part way (bars, timers, loading rings).
#pragma once

#include <array>
#include <string_view>

#include "engine/core/component.h"
#include "engine/ui/sprite.h"

namespace engine::ui {

// horizontal fills from the left, vertical from the bottom, radial 360 degrees clockwise from the top.
enum class FillMethod : uint8_t { none, horizontal, vertical, radial };

class Image : public Component {
public:
    Vec4 colour{1.0f};
    Sprite sprite = Sprite::rect;
    FillMethod fill_method = FillMethod::none;
    // A raycast target takes pointer presses (and blocks whatever lies under it).
    bool raycast_target = true;
    // Multiplied into `colour` by the button or slider that uses this image; not content.
    Vec4 tint{1.0f};

    // Always within 0..1, however it was written (content, clones, code).
    float fill_amount() const;
    void set_fill_amount(float amount);
    // False (and logged) for a name that is no sprite; the sprite stays as it was.
    bool set_sprite(std::string_view name);
    Vec4 draw_colour() const { return colour * tint; }

    static void register_type(TypeRegistry& types);

private:
    float fill_amount_ = 1.0f;
};

}  // namespace engine::ui

template <>
struct engine::EnumNames<engine::ui::FillMethod> {
    static constexpr std::array<std::string_view, 4> names{"none", "horizontal", "vertical", "radial"};
};
