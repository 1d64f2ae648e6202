// The sun as a scene component.
#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine::render {

// The sun: its object's +Z is the way the light travels.
class Light : public Component {
public:
    Vec3 colour{1.0f, 0.96f, 0.88f};
    float intensity = 1.0f;
    bool shadows = true;
};

}  // namespace engine::render
