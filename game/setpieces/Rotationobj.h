// The same spin as Rotation, for the props that carry this twin.
#pragma once

#include "engine/core/component.h"
#include "engine/core/registration.h"

namespace game {

class Rotationobj : public engine::Component {
    HR_COMPONENT(Rotationobj)
public:
    enum class Axis { X = 0, Y = 1, Z = 2 };

    float speed = 0.0f;  // degrees per second of game time
    Axis axis = Axis::Y;

    void on_update() override;
};

}  // namespace game

HR_ENUM_NAMES(game::Rotationobj::Axis, "X", "Y", "Z");
