// A zone that shows or hides the HUD's nitrous button.
#pragma once

#include "engine/core/component.h"
#include "engine/core/fault_log.h"
#include "engine/core/refs.h"
#include "engine/core/registration.h"

namespace game {

class IncreaseSpeed : public engine::Component {
    HR_COMPONENT(IncreaseSpeed)
public:
    bool increaseSpeed = false;
    // Left empty in a level file (a level cannot point into the HUD), the scene's object named
    // "NosButton" is used.
    engine::ObjectRef NosButton;

    void on_start() override;
    void on_trigger_enter(const engine::Contact& c) override;

private:
    engine::FaultLog faults_;
};

}  // namespace game
