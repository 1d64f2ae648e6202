// Checks the splash logo's frame data is drawable at every frame and tells the intended story.
#include "engine/video/splash_frame.h"

#include <gtest/gtest.h>

#include <cmath>

namespace engine::video {
namespace {

// Walks the splash's 90 frames and requires finite, in-range colours, a positive title scale and
// at least one shape, then samples single frames to pin the title's fade. The colour check tests
// finiteness before range because NaN compares false against both bounds and would otherwise pass.
// Frames are described by index, so the tests share no state.
bool drawable(const glm::vec4& colour) {
    for (int i = 0; i < 4; ++i) {
        if (!std::isfinite(colour[i]) || colour[i] < 0.0f || colour[i] > 1.0f) return false;
    }
    return true;
}

TEST(SplashFrame, EveryFrameIsDrawable) {
    for (std::int64_t f = 0; f < 90; ++f) {
        const SplashFrame frame = describe_splash_frame(f);
        // Tags failures below with the frame number, since the same expectations run for 90
        // frames.
        SCOPED_TRACE(f);
        EXPECT_EQ(frame.title.text, "HAZARD RUN");
        EXPECT_TRUE(drawable(frame.title.colour));
        EXPECT_TRUE(std::isfinite(frame.title.scale) && frame.title.scale > 0.0f);
        EXPECT_FALSE(frame.shapes.empty());
        for (const auto& shape : frame.shapes) {
            EXPECT_TRUE(drawable(shape.colour));
            EXPECT_TRUE(std::isfinite(shape.centre.x) && std::isfinite(shape.centre.y));
            EXPECT_GE(shape.size.x, 0.0f);
            EXPECT_GE(shape.size.y, 0.0f);
        }
    }
}

TEST(SplashFrame, TitleFadesInSettlesAndFadesOut) {
    EXPECT_FLOAT_EQ(describe_splash_frame(0).title.colour.a, 0.0f);
    const SplashFrame middle = describe_splash_frame(60);
    EXPECT_FLOAT_EQ(middle.title.colour.a, 1.0f);
    EXPECT_FLOAT_EQ(middle.title.scale, 1.0f);
    // Near zero is enough: the last frame need not be fully transparent.
    EXPECT_LT(describe_splash_frame(89).title.colour.a, 0.1f);
    // Frames past either end show the end pictures.
    EXPECT_EQ(describe_splash_frame(500).title.colour, describe_splash_frame(89).title.colour);
    EXPECT_EQ(describe_splash_frame(-5).title.colour, describe_splash_frame(0).title.colour);
}

}  // namespace
}  // namespace engine::video
