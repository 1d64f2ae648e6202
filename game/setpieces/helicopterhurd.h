// Five hurdles hanging under a helicopter, dropped a moment after the car drives into the trigger.
#pragma once

#include "engine/core/component.h"
#include "engine/core/reflection.h"
#include "game/setpieces/hazard_support.h"

namespace game {

class helicopterhurd : public engine::Component {
    HR_COMPONENT(helicopterhurd)

    static constexpr double k_drop_delay = 0.1;

    engine::ObjectRef helicopter;  // for the scene; the drop does not need it
    engine::ObjectRef hurd1, hurd2, hurd3, hurd4, hurd5;

    void on_start() override;
    void on_trigger_enter(const engine::Contact& c) override;
    // Delayed call: gravity on for all five hurdles.
    void heligravity();

private:
    void set_all(bool on);
    engine::FaultLog faults_;
};

}  // namespace game
