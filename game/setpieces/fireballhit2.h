// A fireball launched from the escort helicopter when the car drives into the trigger; it stops
// the third marker and flies to its target with its missile effect and trail.
#pragma once

#include "engine/core/component.h"
#include "engine/core/reflection.h"
#include "game/setpieces/fireball_flight.h"

namespace engine::fx {
class ParticleSystem;
}

namespace game {

class fireballhit2 : public engine::Component {
    HR_COMPONENT(fireballhit2)

    engine::ObjectRef fireball;
    engine::ObjectRef heli;
    engine::ObjectRef arr2;  // the marker carrying pngmovewithcar2
    engine::ObjectRef target;
    engine::ComponentRef<engine::fx::ParticleSystem> missile;
    engine::ObjectRef player;  // the car, found when first started

    void on_start() override;
    void on_trigger_enter(const engine::Contact& c) override;
    void on_update() override;

private:
    FireballParts parts() { return {fireball, heli, target, movetotarget, missile, player}; }

    bool movetotarget = false;
    engine::FaultLog faults_;
};

}  // namespace game
