// A level's sky, fog, ambient light and sun, set on its root: the renderer takes the first active
// one over the scene's own Light and its built-in sky, so each level can have weather of its own.
#pragma once

#include "engine/core/component.h"
#include "engine/core/reflection.h"

namespace engine::render {

struct FrameData;

class Atmosphere : public Component {
    HR_COMPONENT(Atmosphere)

    Vec3 sky_top{0.25f, 0.48f, 0.85f};
    Vec3 sky_horizon{0.72f, 0.84f, 0.95f};
    Vec3 sky_below{0.55f, 0.6f, 0.62f};
    Vec3 ambient_sky{0.42f, 0.5f, 0.62f};
    Vec3 ambient_ground{0.28f, 0.25f, 0.2f};
    Vec3 fog_colour{0.72f, 0.84f, 0.95f};
    float fog_start = 80.0f;
    float fog_end = 400.0f;  // end <= start turns fog off
    Vec3 sun_colour{1.0f, 0.96f, 0.88f};
    float sun_intensity = 1.0f;
    Vec3 sun_euler{50.0f, 30.0f, 0.0f};  // degrees; the light travels along the turned +Z

    // Writes this atmosphere into the frame; values that are not finite keep the frame's own.
    void apply(FrameData& frame) const;
};

}  // namespace engine::render
