// A fire column that pulses on and off in a fixed rhythm once the car has driven into the trigger.
#pragma once

#include "engine/core/component.h"
#include "engine/core/reflection.h"
#include "game/setpieces/hazard_support.h"

namespace game {

class particlefire : public engine::Component {
    HR_COMPONENT(particlefire)

    static constexpr double k_show_first = 0.5, k_show_every = 3.0;
    static constexpr double k_hide_first = 2.0, k_hide_every = 2.0;

    engine::ObjectRef firecylinder;

    void on_start() override;
    void on_trigger_enter(const engine::Contact& c) override;
    // Delayed calls: the column shown, the column hidden.
    void firepartplay();
    void firepartstop();

private:
    engine::FaultLog faults_;
};

}  // namespace game
