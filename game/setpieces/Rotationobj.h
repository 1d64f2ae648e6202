// The same spin as Rotation, for the props that carry this twin.
#pragma once

#include <array>
#include <string_view>

#include "engine/core/component.h"
#include "engine/core/reflection.h"

namespace game {

class Rotationobj : public engine::Component {
public:
    enum class Axis { X = 0, Y = 1, Z = 2 };

    float speed = 0.0f;  // degrees per second of game time
    Axis axis = Axis::Y;

    void on_update() override;
};

}  // namespace game

template <>
struct engine::EnumNames<game::Rotationobj::Axis> {
    static constexpr std::array<std::string_view, 3> names{"X", "Y", "Z"};
};
