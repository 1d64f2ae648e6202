// Draws the procedural sprites (shapes and icons) into an ImGui draw list.
#pragma once

#include <imgui.h>

#include "engine/ui/sprite.h"

namespace engine::ui {

// Shapes fill the box; icons fit the largest square centred in it.
void paint_sprite(ImDrawList* list, Sprite sprite, ImVec2 min, ImVec2 max, ImU32 colour);
// The part of a shape from the top, clockwise, by `amount` of a full turn (radial fill).
void paint_radial(ImDrawList* list, Sprite sprite, ImVec2 min, ImVec2 max, ImU32 colour, float amount);

}  // namespace engine::ui
