// A projectile's landing zone: the projectile (tagged "target") sets off the explosion and is
// removed; the car driving into the blast loses health.
#pragma once

#include "engine/core/component.h"
#include "engine/core/reflection.h"
#include "game/setpieces/hazard_support.h"

namespace engine::fx {
class ParticleSystem;
}

namespace game {

class carblastgola : public engine::Component {
    HR_COMPONENT(carblastgola)

    static constexpr float k_blast_damage = 100.0f;
    static constexpr double k_bullet_life = 0.5;

    engine::ComponentRef<engine::fx::ParticleSystem> explosion;
    engine::ObjectRef player;  // the car, found when first started
    engine::ObjectRef destroyedplayer, cam, destroyedcam;  // for the scene
    engine::ObjectRef bullet;

    void on_start() override;
    void on_trigger_enter(const engine::Contact& c) override;
    // Delayed call: the projectile goes.
    void camanimoff();

private:
    engine::FaultLog faults_;
};

}  // namespace game
