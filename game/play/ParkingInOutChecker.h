// Marks a parking trigger of the mode stages: a pick-up point, a point that completes the level, or both.
#pragma once

#include "engine/core/component.h"
#include "engine/core/registration.h"

namespace game {

class ParkingInOutChecker : public engine::Component {
    HR_COMPONENT(ParkingInOutChecker)
public:
    bool isCarInPoint = false;
    bool isLevelCompletePoint = false;
};

}  // namespace game
