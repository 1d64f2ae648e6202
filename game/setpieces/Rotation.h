// Spins its object about one of its own axes at a steady rate of game time.
#pragma once

#include "engine/core/component.h"
#include "engine/core/registration.h"
#include "game/play/level_links.h"

namespace game {

class Rotation : public engine::Component, public StoppableSpin {
    HR_COMPONENT(Rotation)
public:
    enum class Axis { X = 0, Y = 1, Z = 2 };

    float speed = 0.0f;  // degrees per second of game time
    Axis axis = Axis::Y;

    void on_update() override;
    void stop_spin() override { set_enabled(false); }
};

}  // namespace game

HR_ENUM_NAMES(game::Rotation::Axis, "X", "Y", "Z");
