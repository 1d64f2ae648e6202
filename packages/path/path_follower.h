// Moves its object along an authored path at a steady speed in game time, as the game's trucks,
// figures and escorts do.
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/fault_log.h"
#include "engine/core/reflection.h"

namespace pkg::path {

// The path is `points` (world positions) or, when `path` is set, the world positions of that
// object's children in order, read every frame so a path can ride on a moving object. The follower
// moves while it is enabled and moving; a looping path is closed (the last point leads back to the
// first). A one-way path ends at its last point: `on_finished` is raised once and the follower stays there.
class PathFollower : public engine::Component {
    HR_COMPONENT(PathFollower)
public:
    std::vector<engine::Vec3> points;
    engine::ObjectRef path;
    float speed = 5.0f;  // metres per second of game time
    bool loop = false;
    bool face_path = true;  // turn the object's forward along the path
    bool move_on_start = true;
    engine::EventList on_finished;

    void on_create() override;
    void on_update() override;

    void start_moving() { moving_ = true; }
    void stop_moving() { moving_ = false; }
    // Back to the start of the path, not finished, moving.
    void restart();
    bool is_moving() const { return moving_ && !finished_; }

    float distance_travelled() const { return distance_; }
    bool finished() const { return finished_; }
    // Length of the path as it is now (closed when looping).
    float path_length() const;
    // Where the path is `distance` metres along it, and which way it runs there.
    engine::Vec3 position_at(float distance, engine::Vec3* direction = nullptr) const;

private:
    const std::vector<engine::Vec3>& current_points() const;
    void place();

    mutable std::vector<engine::Vec3> child_points_;
    float distance_ = 0.0f;
    bool moving_ = true;
    bool finished_ = false;
    engine::FaultLog faults_;
};

}  // namespace pkg::path
