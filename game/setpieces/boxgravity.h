// A box that falls when the car drives into the trigger and bursts 2 s later.
#pragma once

#include "engine/core/component.h"
#include "engine/core/reflection.h"
#include "game/setpieces/hazard_support.h"

namespace engine::fx {
class ParticleSystem;
}

namespace game {

class boxgravity : public engine::Component {
    HR_COMPONENT(boxgravity)

    static constexpr double k_burst_delay = 2.0;

    engine::ObjectRef box;
    engine::ComponentRef<engine::fx::ParticleSystem> blast;

    void on_start() override;
    void on_trigger_enter(const engine::Contact& c) override;
    // Delayed call: the burst plays and the box goes.
    void particleplay();

private:
    engine::FaultLog faults_;
};

}  // namespace game
