// What the start-up logo shows at a given frame, as plain data for the UI layer to draw.
#include "engine/video/splash_frame.h"

#include <algorithm>
#include <cmath>

namespace engine::video {
namespace {

constexpr float k_fade_in_s = 0.4f;
constexpr float k_fade_out_s = 0.5f;
const glm::vec4 k_asphalt{0.06f, 0.06f, 0.08f, 1.0f};
const glm::vec4 k_hazard_orange{1.0f, 0.55f, 0.1f, 1.0f};
const glm::vec4 k_hazard_yellow{1.0f, 0.82f, 0.1f, 1.0f};

// 0 before `from`, 1 after `to`, eased in between.
float progress(float t, float from, float to) {
    const float u = std::clamp((t - from) / (to - from), 0.0f, 1.0f);
    return u * u * (3.0f - 2.0f * u);
}

// Overshoots a little before settling, for the sign's pop.
float ease_out_back(float u) {
    constexpr float c = 1.7f;
    const float v = u - 1.0f;
    return 1.0f + (c + 1.0f) * v * v * v + c * v * v;
}

glm::vec4 faded(glm::vec4 colour, float alpha) {
    colour.a = std::clamp(colour.a * alpha, 0.0f, 1.0f);
    return colour;
}

}  // namespace

SplashFrame describe_splash_frame(std::int64_t frame, double fps, std::int64_t frame_count) {
    if (!(fps > 0.0) || !std::isfinite(fps)) fps = 30.0;
    frame_count = std::max<std::int64_t>(frame_count, 1);
    frame = std::clamp<std::int64_t>(frame, 0, frame_count - 1);
    const float t = static_cast<float>(static_cast<double>(frame) / fps);
    const float duration = static_cast<float>(static_cast<double>(frame_count) / fps);

    const float fade = progress(t, 0.0f, k_fade_in_s) *
                       (1.0f - progress(t, duration - k_fade_out_s, duration));

    SplashFrame out;
    out.background = k_asphalt;

    // The road: a band with centre dashes streaming past.
    out.shapes.push_back({SplashShape::Kind::rect, {0.5f, 0.82f}, {4.0f, 0.16f}, 0.0f,
                          faded({0.2f, 0.2f, 0.22f, 1.0f}, fade)});
    const float scroll = std::fmod(t * 0.6f, 0.25f);
    for (int i = 0; i < 5; ++i) {
        const float x = 1.05f - scroll - 0.25f * static_cast<float>(i);
        out.shapes.push_back({SplashShape::Kind::rect, {x, 0.82f}, {0.1f, 0.015f}, 0.0f,
                              faded({0.95f, 0.95f, 0.9f, 1.0f}, fade)});
    }

    // A wheel rolls in from the left and stops beside the sign; its spin follows the distance.
    const float roll = progress(t, 0.3f, 1.2f);
    const float wheel_x = -0.1f + 0.42f * roll;
    const float wheel_d = 0.14f;
    out.shapes.push_back({SplashShape::Kind::circle, {wheel_x, 0.33f}, {wheel_d, wheel_d},
                          (wheel_x + 0.1f) / (0.5f * wheel_d), faded({0.12f, 0.12f, 0.12f, 1.0f}, fade)});
    out.shapes.push_back({SplashShape::Kind::circle, {wheel_x, 0.33f}, {wheel_d * 0.45f, wheel_d * 0.45f},
                          0.0f, faded({0.7f, 0.7f, 0.72f, 1.0f}, fade)});

    // The hazard sign pops up, then sways gently.
    const float pop = ease_out_back(std::clamp((t - 0.2f) / 0.6f, 0.0f, 1.0f));
    const float sway = 0.06f * std::sin(t * 3.0f) * progress(t, 0.8f, 1.2f);
    out.shapes.push_back({SplashShape::Kind::triangle, {0.5f, 0.33f}, glm::vec2{0.3f, 0.26f} * pop, sway,
                          faded(k_hazard_yellow, fade)});
    out.shapes.push_back({SplashShape::Kind::rect, {0.5f, 0.32f}, glm::vec2{0.025f, 0.09f} * pop, sway,
                          faded(k_asphalt, fade)});
    out.shapes.push_back({SplashShape::Kind::circle, {0.5f, 0.395f}, glm::vec2{0.028f} * pop, sway,
                          faded(k_asphalt, fade)});

    // The title settles from large to its resting size as it appears.
    const float title_in = progress(t, 0.9f, 1.5f);
    out.title.text = "HAZARD RUN";
    out.title.centre = {0.5f, 0.6f};
    out.title.scale = 1.6f - 0.6f * title_in;
    out.title.colour = faded(k_hazard_orange, fade * title_in);
    return out;
}

}  // namespace engine::video
