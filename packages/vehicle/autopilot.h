// A driver without a player: follows a course line with pure-pursuit steering, slows for corners and
// gets itself unstuck. Headless runs, scenarios and benchmarks drive levels with it.
#pragma once

#include <functional>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/registration.h"
#include "packages/vehicle/vehicle_params.h"

namespace pkg::vehicle {

class VehicleController;

// The racing line of a level, authored as points in its object's local space.
class CourseLine : public engine::Component {
    HR_COMPONENT(CourseLine)
public:
    std::vector<engine::Vec3> points;
    float speed_kmh = 70.0f;  // cruise speed on the straights
    bool closed = false;      // a loop: the last point joins the first

    // The points in world space.
    std::vector<engine::Vec3> world_points() const;
};

class Autopilot {
public:
    // Both must outlive the autopilot (or the caller stops calling update once either is gone).
    Autopilot(VehicleController& car, const CourseLine& line);

    // While this returns false the autopilot gives no input (count-downs, intros).
    std::function<bool()> ready;
    // The last resort, when backing off has not freed the car or it is lost or upside down: the game's
    // own reset (back on the course behind it, behind a fade). Returns false when it cannot; the
    // autopilot then puts the car back on the line itself. While `resetting` says true it waits.
    std::function<bool()> reset_car;
    std::function<bool()> resetting;

    // The input for this frame; `dt` in game seconds.
    VehicleInput update(float dt);

    // Distance driven along the line, metres; reaches length() at the end of an open line.
    float progress() const { return progress_; }
    float length() const { return total_; }
    bool at_end() const { return !closed_ && progress_ >= total_ - k_end_margin; }
    int laps() const { return laps_; }
    int resets() const { return resets_; }

    // Tuning.
    float lateral_accel = 7.0f;  // m/s² it allows itself in corners
    float brake_decel = 6.0f;    // m/s² it plans its braking with
    // Scales how far ahead it aims (1: its own choice); a short look-ahead steers late and weaves.
    void set_look_ahead_scale(float scale) { look_scale_ = scale; }

private:
    static constexpr float k_spacing = 1.0f;     // metres between resampled points
    static constexpr float k_end_margin = 3.0f;
    static constexpr float k_stuck_speed = 1.5f;  // m/s: below this while asking to go, it may be stuck
    static constexpr float k_stuck_time = 1.5f;   // s before backing out
    static constexpr float k_reverse_time = 1.2f;
    static constexpr int k_reset_after = 3;       // back-outs before it resets the car
    static constexpr float k_off_line = 15.0f;    // metres from the line that count as lost
    static constexpr float k_give_up_time = 3.0f;  // s on its roof or off the line before a reset
    static constexpr float k_hit_drop = 4.0f;      // m/s lost in one update: it ran into something
    static constexpr float k_hit_slow = 3.0f;      // m/s: ...and was stopped by it
    static constexpr float k_hit_back_time = 0.8f; // s it backs off after such a hit

    void resample(const std::vector<engine::Vec3>& points);
    engine::Vec3 point_at(float s) const;
    float wrap(float s) const;
    void track(const engine::Vec3& position);
    void reset_now();
    float target_speed(float speed) const;

    VehicleController& car_;
    const CourseLine& line_;
    std::vector<engine::Vec3> dense_;  // resampled line
    std::vector<float> curvature_;     // 1/m at each resampled point
    float total_ = 0.0f;
    bool closed_ = false;
    float progress_ = 0.0f;
    int laps_ = 0;
    int resets_ = 0;
    float stuck_time_ = 0.0f;
    float reverse_left_ = 0.0f;
    int backouts_ = 0;
    float upside_time_ = 0.0f;
    float lost_time_ = 0.0f;
    float lost_distance_ = 0.0f;
    float last_speed_ = 0.0f;
    float look_scale_ = 1.0f;
};

}  // namespace pkg::vehicle
