// A tyre that rolls out by its animation and spin when the car drives into the trigger, then
// carries on by physics alone.
#pragma once

#include "engine/core/component.h"
#include "engine/core/reflection.h"
#include "game/setpieces/hazard_support.h"

namespace game {

class tirerotate;

class tiretrigger : public engine::Component {
    HR_COMPONENT(tiretrigger)

    static constexpr double k_roll_seconds = 3.0;

    engine::ObjectRef tire1;

    void on_start() override;
    void on_trigger_enter(const engine::Contact& c) override;
    // Delayed call: animation and spin off; the body stays dynamic.
    void tiresgrav();

private:
    tirerotate* spinner();
    void set_rolling(bool on);
    engine::FaultLog faults_;
};

}  // namespace game
