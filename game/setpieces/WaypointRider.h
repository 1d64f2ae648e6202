// A walker that heads for each child of the "Waypoints" object in turn and removes itself after
// the last one.
#pragma once

#include "engine/core/component.h"
#include "engine/core/fault_log.h"
#include "engine/core/reflection.h"

namespace game {

class WaypointRider : public engine::Component {
    HR_COMPONENT(WaypointRider)

    static constexpr float k_arrived = 0.1f;
    static constexpr float k_turn = 0.5f;  // share of the turn towards the heading taken per step

    float movementSpeed = 1.0f;  // units per second

    void on_start() override;
    void on_physics_step() override;

private:
    int _targetWaypoint = 0;
    engine::ObjectRef _waypoints;
    bool done_ = false;
    engine::FaultLog faults_;
};

}  // namespace game
