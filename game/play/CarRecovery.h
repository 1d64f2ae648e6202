// Getting back on the road: a car on its side or roof, stuck with the throttle held, or at the world's
// edge is put back on its wheels on the road at the nearest point of the course behind it, facing along
// the course, at rest, behind a short fade. R, the gamepad's Y or the HUD's button do it at once. A reset
// is not a failure: it writes no stored key, and after a failure or the finish it does nothing.
#pragma once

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
    static constexpr float k_behind = 4.0f;         // m behind the nearest course point
    static constexpr float k_step_back = 5.0f;      // m further back when that spot is taken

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
    void put_back(pkg::vehicle::VehicleController& car);
    void show_fade(float alpha);

    Phase phase_ = Phase::idle;
    float phase_time_ = 0.0f;
    float flip_time_ = 0.0f;
    float stuck_time_ = 0.0f;
    int resets_ = 0;
};

// The nearest point of `points` (a polyline, world space) to `position` on the ground plane, moved
// `back` metres back along the line (not past its start): the point and the line's direction there.
struct CoursePose {
    engine::Vec3 position{0.0f};
    engine::Vec3 forward{0.0f, 0.0f, 1.0f};
    float distance = 0.0f;  // along the line from its first point
};
CoursePose course_pose_behind(const std::vector<engine::Vec3>& points, const engine::Vec3& position, float back);

}  // namespace game
