// A level's sky, fog, ambient light and sun.
#include "engine/render/atmosphere.h"

#include <algorithm>
#include <cmath>

#include "engine/core/math.h"
#include "engine/render/frame_data.h"

namespace engine::render {

namespace {

// One NaN or infinite component fails the whole vector.
bool finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Colours from content: finite ones are kept, clamped to what a light can sensibly be.
void take(glm::vec3& out, const Vec3& in) {
    // The finite test has to come first: NaN compares false with both bounds, so the clamp alone
    // would let it through. One bad component leaves all of `out` as it was.
    if (finite(in)) out = glm::clamp(in, Vec3(0.0f), Vec3(4.0f));
}

}  // namespace

void Atmosphere::register_type(TypeRegistry& types) {
    types.add<Self>(type_name)
        .HR_FIELD(sky_top)
        .HR_FIELD(sky_horizon)
        .HR_FIELD(sky_below)
        .HR_FIELD(ambient_sky)
        .HR_FIELD(ambient_ground)
        .HR_FIELD(fog_colour)
        .HR_FIELD(fog_start)
        .HR_FIELD(fog_end)
        .HR_FIELD(sun_colour)
        .HR_FIELD(sun_intensity)
        .HR_FIELD(sun_euler);
}

void Atmosphere::apply(FrameData& frame) const {
    take(frame.camera.sky_top, sky_top);
    take(frame.camera.sky_horizon, sky_horizon);
    take(frame.camera.sky_below, sky_below);
    // Reads the frame's horizon rather than the member, so a rejected value falls back here too;
    // it must stay after the horizon is taken.
    frame.camera.clear_colour = glm::vec4(frame.camera.sky_horizon, 1.0f);
    take(frame.ambient.sky, ambient_sky);
    take(frame.ambient.ground, ambient_ground);
    take(frame.fog.colour, fog_colour);
    // Both ends are checked together, so the range never mixes one from the level with one from
    // the frame. The end is not clamped: start -5 with end 0 becomes 0 and 0, which means no fog.
    if (std::isfinite(fog_start) && std::isfinite(fog_end)) {
        frame.fog.start = std::max(0.0f, fog_start);
        frame.fog.end = fog_end;
    }
    take(frame.light.colour, sun_colour);
    if (std::isfinite(sun_intensity)) frame.light.intensity = std::clamp(sun_intensity, 0.0f, 4.0f);
    if (finite(sun_euler)) {
        const Vec3 d = quat_from_euler_deg(sun_euler) * Vec3(0.0f, 0.0f, 1.0f);
        // A turned unit vector should keep a length near 1, so a much shorter or non-finite one
        // comes from unusable angles and the frame's direction stays.
        if (finite(d) && glm::length(d) > 0.5f) frame.light.direction = d;
    }
}

}  // namespace engine::render
