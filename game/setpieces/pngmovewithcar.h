// The first marker running alongside the car, low and ahead of it, until its projectile fires.
#pragma once

#include "engine/core/component.h"
#include "engine/core/fault_log.h"
#include "engine/core/reflection.h"
#include "game/setpieces/marker_follow.h"

namespace game {

class pngmovewithcar : public engine::Component {
    HR_COMPONENT(pngmovewithcar)

    static constexpr MarkerLane k_lane{-1.0f, 14.0f, 30.0f};

    void on_update() override;

private:
    engine::FaultLog faults_;
};

}  // namespace game
