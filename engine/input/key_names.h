// The small set of key names that content and scenarios may use instead of SDL scancodes.
#pragma once

#include <SDL2/SDL_scancode.h>

#include <optional>
#include <string_view>

namespace engine::input {

// Case-insensitive: "a".."z", "0".."9", "space", "return" (or "enter"), "escape", "tab", "backspace",
// "up", "down", "left", "right", "left shift", "right shift", "left ctrl", "right ctrl", "left alt",
// "right alt", "f1".."f12". Anything else gives nothing.
std::optional<SDL_Scancode> scancode_from_name(std::string_view name);

}  // namespace engine::input
