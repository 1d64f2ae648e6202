// The spin that Rotation and Rotationobj share.
#pragma once

#include "engine/core/object.h"

namespace game {

// Turns `o` about its own axis number `axis` (0 X, 1 Y, 2 Z) by `degrees`; any other axis number
// leaves it alone.
inline void spin_about_local_axis(engine::Object& o, int axis, float degrees) {
    engine::Vec3 e{0.0f};
    if (axis < 0 || axis > 2) return;
    e[axis] = degrees;
    o.rotate(e, false);
}

}  // namespace game
