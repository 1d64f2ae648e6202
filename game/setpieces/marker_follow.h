// The step the three markers that run alongside the car share.
#pragma once

#include "engine/core/component.h"
#include "engine/core/fault_log.h"

namespace game {

// Where a marker runs: its sideways clamp and how far ahead of the car along z.
struct MarkerLane {
    float low, high, ahead;
};

// One frame of a marker: with the car within 100 of it, x follows the car's local x (jumping by 4
// from 6.5 on) clamped to the lane, 5.5 below the car and `ahead` further along z.
void follow_car(engine::Component& marker, const MarkerLane& lane, engine::FaultLog& faults);

}  // namespace game
