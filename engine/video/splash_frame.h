// What the start-up logo shows at a given frame, as plain data for the UI layer to draw.
#pragma once

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace engine::video {

// Positions are fractions of the screen, (0,0) top left and (1,1) bottom right; sizes are
// fractions of the screen height so the logo keeps its shape on any aspect ratio. Colours are
// straight RGBA in 0..1 with the frame's fade already applied to alpha.
struct SplashShape {
    enum class Kind { rect, circle, triangle };
    Kind kind = Kind::rect;
    glm::vec2 centre{0.5f};
    glm::vec2 size{0.1f};   // rect: width and height; circle: diameter twice; triangle: base and height
    float rotation = 0.0f;  // radians, clockwise on screen
    glm::vec4 colour{1.0f};
};

struct SplashText {
    std::string text;
    glm::vec2 centre{0.5f};
    float scale = 1.0f;  // 1 is the title's resting size, a tenth of the screen height
    glm::vec4 colour{1.0f};
};

struct SplashFrame {
    glm::vec4 background{0.0f, 0.0f, 0.0f, 1.0f};
    std::vector<SplashShape> shapes;  // back to front
    SplashText title;
};

// Frames outside the clip show its first or last picture.
SplashFrame describe_splash_frame(std::int64_t frame, double fps = 30.0, std::int64_t frame_count = 90);

}  // namespace engine::video
