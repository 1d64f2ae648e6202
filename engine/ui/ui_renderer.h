// Draws the active canvases into an ImGui draw list: shapes, icons, fills, text and the focus highlight.
#pragma once

#include <glm/vec2.hpp>

#include "engine/core/math.h"

struct ImDrawList;

namespace engine {
class Engine;
}

namespace engine::ui {

class Image;
class Text;
class UiFonts;
struct UiBox;

// Headless runs never draw; layout and dispatch do not need this class or an ImGui context.
class UiRenderer {
public:
    // Text without a font from `fonts` uses ImGui's current font; with neither it is skipped.
    void draw(Engine& engine, ImDrawList* list, glm::vec2 screen_px, const UiFonts& fonts) const;

private:
    void draw_image(ImDrawList* list, const Image& image, const UiBox& box) const;
    void draw_text(ImDrawList* list, const Text& text, const UiBox& box, float scale, const UiFonts& fonts) const;
};

}  // namespace engine::ui
