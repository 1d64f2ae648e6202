// The procedural sprites an image can show: basic shapes and the game's icons, drawn from primitives.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/core/reflection.h"

namespace engine::ui {

enum class Sprite : uint8_t {
    rect,
    rounded,
    circle,
    ring,
    coin,
    lock,
    pause,
    heart,
    fuel,
    nitro,
    car,
    arrow_left,
    arrow_right,
    pedal,
    wheel,
    star,
    check,
    play,
    home,
    replay,
    settings,
    video,
};

std::string_view sprite_name(Sprite s);
std::optional<Sprite> sprite_from_name(std::string_view name);

}  // namespace engine::ui

// Content names sprites by these names; an unknown name is a load error that lists them.
template <>
struct engine::EnumNames<engine::ui::Sprite> {
    static constexpr std::array<std::string_view, 22> names{
        "rect",  "rounded", "circle", "ring",  "coin",  "lock",  "pause", "heart",  "fuel",   "nitro",    "car",
        "arrow_left", "arrow_right", "pedal", "wheel", "star", "check", "play", "home", "replay", "settings", "video"};
};
