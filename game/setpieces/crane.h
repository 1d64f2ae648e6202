// A crane that starts its animation when the car drives into the trigger.
#pragma once

#include "engine/core/component.h"
#include "engine/core/reflection.h"
#include "game/setpieces/hazard_support.h"

namespace game {

class crane : public engine::Component {
    HR_COMPONENT(crane)

    engine::ObjectRef crane1;

    void on_start() override;
    void on_trigger_enter(const engine::Contact& c) override;

private:
    engine::FaultLog faults_;
};

}  // namespace game
