// A truck that rolls along its path only while the car is inside the trigger.
#pragma once

#include "engine/core/component.h"
#include "engine/core/reflection.h"
#include "game/setpieces/hazard_support.h"

namespace pkg::path {
class PathFollower;
}

namespace game {

class cargobox : public engine::Component {
    HR_COMPONENT(cargobox)

    engine::ObjectRef truck1;

    void on_start() override;
    void on_trigger_enter(const engine::Contact& c) override;
    void on_trigger_stay(const engine::Contact& c) override;
    void on_trigger_exit(const engine::Contact& c) override;

private:
    pkg::path::PathFollower* follower();
    engine::FaultLog faults_;
};

}  // namespace game
