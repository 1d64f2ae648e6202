// Getting back on the road: a car on its side or roof, stuck with the throttle held, or at the world's
// edge is put back on its wheels on the road where it last was on it (a little behind, on its own side
// of the road, moved in off the shoulder), facing along the road, at rest, behind a short fade. R, the
// gamepad's Y or the HUD's button do it at once. A car stuck against something goes further back, with
// room to steer round it; nothing carries it past what stopped it. A reset is not a failure: it writes
// no stored key, and after a failure or the finish it does nothing.
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/refs.h"
#include "engine/core/registration.h"

namespace engine::ui {
class Image;
}
namespace pkg::vehicle {
class VehicleController;
}

namespace game {

// The middle of a level's road, as points in its object's local space (one every 10 m along the road,
// at the road's height), and how wide the road is. Where a level has none, the recovery puts the car
// back on the level's course line.
class RoadLine : public engine::Component {
    HR_COMPONENT(RoadLine)
public:
    std::vector<engine::Vec3> points;
    float half_width = 5.0f;  // m of paved road either side of the middle
    float edge = 7.6f;        // m either side of the middle that are road or shoulder: "on the road"

    std::vector<engine::Vec3> world_points() const;

    void on_start() override;
};

class CarRecovery : public engine::Component {
    HR_COMPONENT(CarRecovery)
public:
    static constexpr float k_flip_up = 0.5f;        // the roof's up below this: on its side or roof
    static constexpr float k_flip_time = 1.0f;      // s lying there (and slow) before it is put back
    static constexpr float k_flip_speed = 3.0f;     // m/s
    static constexpr float k_stuck_time = 3.0f;     // s with the throttle held under k_stuck_speed
    static constexpr float k_stuck_speed = 1.0f;    // m/s
    static constexpr float k_fade_out = 0.25f;      // s to black
    static constexpr float k_fade_in = 0.35f;       // s back from black
    static constexpr float k_behind = 4.0f;         // m behind where it last was on the road
    static constexpr float k_behind_stuck = 8.0f;   // m back when stuck: room to steer round what stopped it
    static constexpr float k_step_back = 5.0f;      // m further back when that spot is taken
    static constexpr float k_lane_margin = 1.5f;    // m the car is put in from the road's edge
    static constexpr float k_below_road = 2.5f;     // a car this far under the road is not on it (under a bridge)
    static constexpr float k_above_road = 5.0f;     // ... nor this far over it

    engine::ComponentRef<engine::ui::Image> fade;  // full-screen, black; shown while fading

    // Starts the reset now (the fade, then the car is put back), unless one is under way or the level
    // has failed or finished. The HUD's button and the world's edge call it.
    void ResetCar();
    bool resetting() const { return phase_ != Phase::idle; }
    int resets() const { return resets_; }

    void on_enable() override;
    void on_update() override;

private:
    enum class Phase { idle, out, in };

    pkg::vehicle::VehicleController* active_car() const;
    bool level_over() const;
    const RoadLine* active_road() const;
    void track(const pkg::vehicle::VehicleController& car);
    void put_back(pkg::vehicle::VehicleController& car);
    void show_fade(float alpha);

    Phase phase_ = Phase::idle;
    float phase_time_ = 0.0f;
    float flip_time_ = 0.0f;
    float stuck_time_ = 0.0f;
    int resets_ = 0;
    float back_ = k_behind;  // how far back the reset under way goes
    // Where the car last was on the road: along the road, metres right of its middle.
    bool on_road_known_ = false;
    float on_road_s_ = 0.0f;
    float on_road_d_ = 0.0f;
    const RoadLine* on_road_line_ = nullptr;
    const pkg::vehicle::VehicleController* on_road_car_ = nullptr;
};

// The nearest point of `points` (a polyline, world space) to `position` on the ground plane, moved
// `back` metres back along the line (not past its start): the point and the line's direction there.
struct CoursePose {
    engine::Vec3 position{0.0f};
    engine::Vec3 forward{0.0f, 0.0f, 1.0f};
    float distance = 0.0f;  // along the line from its first point
};
CoursePose course_pose_behind(const std::vector<engine::Vec3>& points, const engine::Vec3& position, float back);

// Where `position` lies beside the polyline `points` (world space, on the ground plane): the distance
// along the line of its nearest point, metres to the line's right there (the right of its direction),
// how far it is from the line, and the line's height there.
struct LinePlace {
    float s = 0.0f;
    float d = 0.0f;
    float off = 0.0f;
    float height = 0.0f;
};
LinePlace locate_beside(const std::vector<engine::Vec3>& points, const engine::Vec3& position);

// The point `s` metres along the polyline (clamped to its ends) and `d` metres to its right, at the
// line's height there, and the line's direction there.
CoursePose pose_beside(const std::vector<engine::Vec3>& points, float s, float d);

}  // namespace game
