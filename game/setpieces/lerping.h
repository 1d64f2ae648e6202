// A slow-motion zone that also cuts to a second camera gliding towards a fixed point.
#pragma once

#include "engine/core/component.h"
#include "engine/core/fault_log.h"
#include "engine/core/refs.h"
#include "engine/core/registration.h"

namespace game {

class lerping : public engine::Component {
    HR_COMPONENT(lerping)
public:
    static constexpr float k_slow_time_scale = 0.3f;
    static constexpr double k_slow_seconds = 2.0;

    // The chase camera. Left empty in a level file (a level cannot point at the scene's camera),
    // the object carrying the scene's follow camera is used.
    engine::ObjectRef followcamera;
    engine::ObjectRef carcamera;
    engine::ObjectRef point2;
    // Shared by every lerping: whether the second cameras glide.
    static bool islerping;

    void on_start() override;
    void on_update() override;
    void on_trigger_enter(const engine::Contact& c) override;
    // Delayed call: normal speed and the chase camera back.
    void slowcancel();

private:
    bool cameras_ready();
    engine::FaultLog faults_;
};

}  // namespace game
