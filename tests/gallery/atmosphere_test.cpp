// A level's own sky, fog and sun: taken from the active level only, back to the built-in weather
// when no level has one, and content values that are not finite or out of range kept sane.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/engine.h"
#include "engine/render/atmosphere.h"
#include "engine/render/null_renderer.h"
#include "engine/render/render_system.h"
// After the renderer headers: it adds the scene Camera next to the frame's.
#include "engine/render/scene_components.h"

namespace {

using namespace engine;
using namespace engine::render;

class AtmosphereTest : public ::testing::Test {
protected:
    Engine engine{EngineConfig{true, 1}};
    NullRenderer renderer{1280, 720};
    RenderSystem system{renderer};
    FrameData frame_;  // one frame reused, as the render system does

    Atmosphere& level(const std::string& name, Vec3 horizon) {
        Object& o = engine.create_object(name);
        auto& a = o.add_component<Atmosphere>();
        a.sky_horizon = horizon;
        a.fog_colour = horizon;
        return a;
    }
    const FrameData& frame() {
        system.build_frame(engine, frame_);
        return frame_;
    }
};

TEST_F(AtmosphereTest, TheActiveLevelsWeatherAndNoneLeftOverAfterIt) {
    const FrameData plain;
    Object& sun = engine.create_object("Sun");
    sun.add_component<Light>().intensity = 1.0f;
    Atmosphere& dusk = level("Dusk", {0.9f, 0.5f, 0.4f});
    dusk.sun_intensity = 0.6f;
    dusk.sun_euler = {10.0f, 0.0f, 0.0f};
    dusk.fog_start = 30.0f;
    dusk.fog_end = 200.0f;
    Atmosphere& snow = level("Snow", {0.9f, 0.92f, 0.96f});
    snow.object().set_active(false);

    const FrameData& a = frame();
    EXPECT_FLOAT_EQ(a.camera.sky_horizon.r, 0.9f);
    EXPECT_FLOAT_EQ(a.camera.sky_horizon.g, 0.5f);
    EXPECT_FLOAT_EQ(a.fog.colour.g, 0.5f);
    EXPECT_FLOAT_EQ(a.fog.start, 30.0f);
    EXPECT_FLOAT_EQ(a.light.intensity, 0.6f);
    // Pitched 10 degrees down along +Z: the light travels mostly forward and a little down.
    EXPECT_GT(a.light.direction.z, 0.9f);
    EXPECT_LT(a.light.direction.y, -0.1f);

    dusk.object().set_active(false);
    snow.object().set_active(true);
    EXPECT_FLOAT_EQ(frame().camera.sky_horizon.g, 0.92f);

    snow.object().set_active(false);  // back on a scene without a level: the built-in sky again
    const FrameData& c = frame();
    EXPECT_EQ(c.camera.sky_horizon, plain.camera.sky_horizon);
    EXPECT_EQ(c.fog.colour, plain.fog.colour);
    EXPECT_FLOAT_EQ(c.fog.start, plain.fog.start);
    EXPECT_FLOAT_EQ(c.light.intensity, 1.0f);  // the scene's own sun
}

TEST_F(AtmosphereTest, ValuesThatAreNotFiniteKeepTheBuiltInOnes) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const FrameData plain;
    Atmosphere& odd = level("Odd", {nan, 0.5f, 0.5f});
    odd.sun_intensity = std::numeric_limits<float>::infinity();
    odd.sun_euler = {nan, 0.0f, 0.0f};
    odd.fog_end = nan;
    odd.ambient_sky = {100.0f, -1.0f, 0.5f};
    const FrameData& f = frame();
    EXPECT_EQ(f.camera.sky_horizon, plain.camera.sky_horizon);
    EXPECT_TRUE(std::isfinite(f.light.intensity));
    EXPECT_EQ(f.light.direction, plain.light.direction);
    EXPECT_FLOAT_EQ(f.fog.end, plain.fog.end);
    EXPECT_LE(f.ambient.sky.r, 4.0f);
    EXPECT_GE(f.ambient.sky.g, 0.0f);
}

}  // namespace
