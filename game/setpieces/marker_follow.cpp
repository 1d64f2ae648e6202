// Markers log the clamped and the raw x each frame, as the level designers asked for while tuning.
#include "game/setpieces/marker_follow.h"

#include <algorithm>

#include <spdlog/spdlog.h>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "game/setpieces/hazard_support.h"

namespace game {

namespace {
constexpr float k_range = 100.0f;
constexpr float k_jump_from = 6.5f;
constexpr float k_jump = 4.0f;
constexpr float k_below = 5.5f;
}  // namespace

void follow_car(engine::Component& marker, const MarkerLane& lane, engine::FaultLog& faults) {
    engine::Object* car = marker.engine().find_by_tag(k_car_tag);
    if (!car) {
        faults.report(marker, "no car tagged \"Playercar\" to run with");
        return;
    }
    engine::Object& self = marker.object();
    // At 100 units or more the marker is not moved and keeps its last position.
    if (glm::distance(self.position(), car->position()) >= k_range) return;
    const engine::Vec3 p = car->local_position();
    float x = p.x;
    // The jump is applied before the clamp, so the lane limit still holds. With a lane of -1 to
    // 14, 6.4 stays 6.4, 6.5 becomes 10.5, and 12 becomes 16 and is cut to 14.
    if (x >= k_jump_from) x += k_jump;
    const float X = std::clamp(x, lane.low, lane.high);
    spdlog::debug("{}: X {}", marker.type_name(), X);
    spdlog::debug("{}: x {}", marker.type_name(), x);
    // For a car at local (7, 2, 50) and `ahead` 30 this gives (11, -3.5, 80).
    self.set_position(engine::Vec3(X, p.y - k_below, p.z + lane.ahead));
}

}  // namespace game
