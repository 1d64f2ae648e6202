// An axis-aligned box, the unit of UI layout (canvas units or screen pixels depending on the caller).
#pragma once

#include "engine/core/math.h"

namespace engine::ui {

struct UiBox {
    Vec2 min{0.0f};
    Vec2 max{0.0f};

    Vec2 size() const { return max - min; }
    Vec2 centre() const { return (min + max) * 0.5f; }
    bool contains(Vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
};

}  // namespace engine::ui
