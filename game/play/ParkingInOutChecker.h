// Marks a parking trigger of the mode stages: a pick-up point, a point that completes the level, or both.
#pragma once

#include "engine/core/component.h"

namespace game {

class ParkingInOutChecker : public engine::Component {
public:
    bool isCarInPoint = false;
    bool isLevelCompletePoint = false;
};

}  // namespace game
