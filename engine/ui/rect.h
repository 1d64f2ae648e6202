// Anchored layout of one UI element inside its parent's box, so HUD pieces stick to corners and edges.
#pragma once

#include "engine/core/component.h"
#include "engine/ui/ui_box.h"

namespace engine {
class TypeRegistry;
}

namespace engine::ui {

// Anchors are fractions of the parent box (0,0 bottom-left, 1,1 top-right). With both anchors at one
// point the element keeps `size`; with anchors apart it stretches and `size` is added to the span.
// `anchored_position` moves the pivot away from its anchor point. An object inside a canvas without a
// Rect fills its parent. The object's own rotation and scale do not affect UI layout.
class Rect : public Component {
public:
    Vec2 anchor_min{0.5f};
    Vec2 anchor_max{0.5f};
    Vec2 pivot{0.5f};
    Vec2 anchored_position{0.0f};
    Vec2 size{100.0f, 100.0f};  // size delta: the amount added to the anchors' span

    UiBox place(const UiBox& parent) const;

    static void register_type(TypeRegistry& types);
};

}  // namespace engine::ui
