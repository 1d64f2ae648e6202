// An explosion effect kept off until something else plays it.
#pragma once

#include "engine/core/component.h"
#include "engine/core/reflection.h"
#include "game/setpieces/hazard_support.h"

namespace engine::fx {
class ParticleSystem;
}

namespace game {

class boxblast : public engine::Component {
    HR_COMPONENT(boxblast)

    engine::ComponentRef<engine::fx::ParticleSystem> blast;

    void on_start() override;
    // Hits change nothing here: the car's own hurdle handling does the damage.
    void on_collision_enter(const engine::Contact&) override {}

private:
    engine::FaultLog faults_;
};

}  // namespace game
