// Collects the level's waypoint markers when first started.
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/reflection.h"
#include "game/setpieces/Waypoint.h"

namespace game {

class WaypointManager : public engine::Component {
    HR_COMPONENT(WaypointManager)

    std::vector<engine::ComponentRef<Waypoint>> Waypoints;

    void on_start() override;
};

}  // namespace game
