// Arrival is tested once per physics step, so a rider whose step is 0.2 or more can swing across a
// waypoint until one of its stops lands within 0.1 of it.
#include "game/setpieces/WaypointRider.h"

#include <spdlog/spdlog.h>

#include "engine/core/engine.h"
#include "engine/core/object.h"

namespace game {

void WaypointRider::register_type(engine::TypeRegistry& types) {
    types.add<Self>(type_name).HR_FIELD(_targetWaypoint).HR_FIELD(_waypoints).HR_FIELD(movementSpeed);
}

void WaypointRider::on_start() { _waypoints = engine().find_by_name("Waypoints"); }

void WaypointRider::on_physics_step() {
    if (done_) return;
    if (!_waypoints || _waypoints->child_count() == 0) {
        faults_.report(*this, "no \"Waypoints\" object with children to follow");
        return;
    }
    const size_t count = _waypoints->child_count();
    if (_targetWaypoint < 0 || static_cast<size_t>(_targetWaypoint) >= count) {
        // Waypoints removed under the rider: it has nowhere left to go.
        done_ = true;
        destroy_self();
        return;
    }
    engine::Object& self = object();
    const engine::Vec3 target = _waypoints->child(static_cast<size_t>(_targetWaypoint))->position();
    const engine::Vec3 difference = target - self.position();
    const float length = glm::length(difference);
    const engine::Vec3 direction = length > 0.0f ? difference / length : engine::Vec3(0.0f);
    if (length >= k_arrived) {
        self.set_position(self.position() + direction * movementSpeed * time().delta_time);
    } else if (static_cast<size_t>(_targetWaypoint) + 1 >= count) {
        done_ = true;
        destroy_self();
        return;
    } else {
        ++_targetWaypoint;
    }
    if (length > 0.0f)
        self.set_rotation(engine::slerp(self.rotation(), engine::look_rotation(direction), k_turn));
}

}  // namespace game
