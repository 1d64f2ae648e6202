// The showroom stand: turns the shown car slowly by itself, and further under the player's drag.
#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/core/registration.h"
#include "engine/input/drag_tracker.h"

namespace game {

class CarRotate : public engine::Component {
    HR_COMPONENT(CarRotate)
public:
    // A press that hits the object of this name (or nothing at all) lets drags turn the stand.
    static constexpr const char* k_drag_object = "Car1";
    static constexpr float k_ray_length = 500.0f;

    int Speed = 10;               // degrees per second, by itself
    std::string carname;          // the object last hit by a press
    bool isDrag = false;          // once true it stays true
    float rotationSpeed = 0.2f;   // degrees per "Mouse X" unit of drag

    void on_update() override;

private:
    engine::input::DragTracker drag_;
};

}  // namespace game
