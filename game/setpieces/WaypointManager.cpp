// Nothing reads the list in play; it is there for the level designer's tools.
#include "game/setpieces/WaypointManager.h"

#include "engine/core/engine.h"

namespace game {

void WaypointManager::register_type(engine::TypeRegistry& types) { types.add<Self>(type_name).HR_FIELD(Waypoints); }

void WaypointManager::on_start() {
    Waypoints.clear();
    for (Waypoint* w : engine().find_components<Waypoint>()) Waypoints.emplace_back(w);
}

}  // namespace game
