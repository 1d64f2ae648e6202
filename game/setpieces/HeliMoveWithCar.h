// An escort helicopter that holds station above the car and further along the course while the
// car is near.
#pragma once

#include "engine/core/component.h"
#include "engine/core/fault_log.h"
#include "engine/core/reflection.h"
#include "game/play/level_links.h"

namespace game {

class HeliMoveWithCar : public engine::Component, public CheckpointEscort {
    HR_COMPONENT(HeliMoveWithCar)

    static constexpr float k_above = 8.0f;
    static constexpr float k_ahead = 40.0f;
    static constexpr float k_follow_range = 100.0f;

    engine::ObjectRef heli;  // for the scene
    // Set by the level controller when a level resumes at a checkpoint: jump to the car once.
    bool StartHeliOnCheckPoint = false;
    void start_at_checkpoint() override { StartHeliOnCheckPoint = true; }

    void on_update() override;
    // Bound in the scene; they do nothing.
    void fireballhit() {}
    void ballcopy() {}

private:
    void hold_station(const engine::Object& car);
    engine::FaultLog faults_;
};

}  // namespace game
