// A blocking object that starts moving by its animation when the car drives into the trigger.
#pragma once

#include "engine/core/component.h"
#include "engine/core/reflection.h"
#include "game/setpieces/hazard_support.h"

namespace game {

class blocktrigger : public engine::Component {
    HR_COMPONENT(blocktrigger)

    engine::ObjectRef block;

    void on_start() override;
    void on_trigger_enter(const engine::Contact& c) override;

private:
    engine::FaultLog faults_;
};

}  // namespace game
