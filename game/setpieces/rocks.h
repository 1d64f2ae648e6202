// Two rocks held in the air until the player's car drives into the trigger.
#pragma once

#include "engine/core/component.h"
#include "engine/core/reflection.h"
#include "game/setpieces/hazard_support.h"

namespace game {

class rocks : public engine::Component {
    HR_COMPONENT(rocks)

    engine::ObjectRef rock1, rock2;

    void on_start() override;
    void on_trigger_enter(const engine::Contact& c) override;

private:
    engine::FaultLog faults_;
};

}  // namespace game
