// Path following: distance along a polyline, placement and facing, the end of a one-way path.
#include "packages/path/path_follower.h"

#include <cmath>

#include <spdlog/spdlog.h>

#include "engine/core/object.h"
#include "engine/core/reflection.h"
#include "engine/core/time.h"

namespace pkg::path {

using engine::Vec3;

// Moves an object along a polyline by keeping one number, the distance travelled, and turning it
// into a position each frame. on_update advances that distance, wraps or clamps it against
// path_length, and place() sets the pose from position_at. The points are either the authored ones
// or the path object's children, gathered afresh into a shared buffer that the next call
// overwrites, so a returned reference should not be kept.
const std::vector<Vec3>& PathFollower::current_points() const {
    if (!path) return points;
    child_points_.clear();
    for (const engine::Object* c : path->children()) child_points_.push_back(c->position());
    return child_points_;
}

float PathFollower::path_length() const {
    const auto& pts = current_points();
    float len = 0.0f;
    for (size_t i = 1; i < pts.size(); ++i) len += glm::distance(pts[i - 1], pts[i]);
    if (loop && pts.size() > 1) len += glm::distance(pts.back(), pts.front());
    return len;
}

Vec3 PathFollower::position_at(float distance, Vec3* direction) const {
    const auto& pts = current_points();
    if (pts.empty()) return object().position();
    if (pts.size() == 1) return pts.front();
    // A loop has one more segment, from the last point to the first, which the modulo below
    // supplies.
    const size_t segments = loop ? pts.size() : pts.size() - 1;
    float left = std::max(0.0f, distance);
    for (size_t i = 0; i < segments; ++i) {
        const Vec3& a = pts[i];
        const Vec3& b = pts[(i + 1) % pts.size()];
        const float seg = glm::distance(a, b);
        // The last segment takes whatever is left, so a distance beyond the end is clamped to its
        // end point. With segments of 3 and 4, distance 5 leaves 2 and lands halfway along the
        // second.
        if (left <= seg || i + 1 == segments) {
            // A segment of almost no length has no direction, so the caller's value stays as it
            // was.
            if (direction && seg > 1e-6f) *direction = (b - a) / seg;
            return seg > 1e-6f ? a + (b - a) * std::min(1.0f, left / seg) : b;
        }
        left -= seg;
    }
    return pts.back();
}

// On creation rather than first start: a set piece may stop the follower in its own first start.
void PathFollower::on_create() { moving_ = move_on_start; }

// The object itself moves at the next update, and a one-way path can raise on_finished again.
void PathFollower::restart() {
    distance_ = 0.0f;
    finished_ = false;
    moving_ = true;
}

void PathFollower::on_update() {
    if (!moving_ || finished_) return;
    const float length = path_length();
    if (length <= 1e-6f) {
        faults_.report(*this, "the path has fewer than two distinct points; nothing to follow", spdlog::level::warn);
        return;
    }
    // A negative speed counts as zero; the follower does not run backwards.
    distance_ += std::max(0.0f, speed) * time().delta_time;
    if (loop) {
        // Keeps the overshoot: 10.5 on a loop of 10 continues at 0.5.
        distance_ = std::fmod(distance_, length);
    } else if (distance_ >= length) {
        distance_ = length;
        finished_ = true;
    }
    place();
    // Raised after place(), so listeners find the object at the end point.
    if (finished_) on_finished.invoke();
}

void PathFollower::place() {
    Vec3 dir(0.0f);
    const Vec3 p = position_at(distance_, &dir);
    // Without a direction the object keeps its present rotation.
    if (face_path && glm::dot(dir, dir) > 0.0f)
        object().set_pose(p, engine::look_rotation(dir));
    else
        object().set_position(p);
}

void PathFollower::register_type(engine::TypeRegistry& types) {
    types.add<Self>()
        .HR_FIELD(points)
        .HR_FIELD(path)
        .HR_FIELD(speed)
        .HR_FIELD(loop)
        .HR_FIELD(face_path)
        .HR_FIELD(move_on_start)
        .HR_FIELD(on_finished)
        .HR_METHOD(start_moving)
        .HR_METHOD(stop_moving)
        .HR_METHOD(restart);
}

}  // namespace pkg::path
