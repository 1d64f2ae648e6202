// On every drivable car: hurdles, fall blasts and boosters turn into health, fire, nitrous and sound.
#pragma once

#include "engine/core/component.h"
#include "engine/core/fault_log.h"
#include "engine/core/refs.h"
#include "engine/core/registration.h"
#include "engine/core/single_instance.h"

namespace engine::fx {
class ParticleSystem;
}

namespace game {

class playercontrol : public engine::Component {
    HR_COMPONENT(playercontrol)
public:
    static constexpr float k_hurdle_damage = 5.0f;
    static constexpr float k_hurdlehard_damage = 15.0f;
    static constexpr float k_hurdlefire_damage = 100.0f;
    static constexpr float k_fallblast_damage = 100.0f;
    static constexpr float k_healthbooster_gain = 30.0f;
    static constexpr double k_nitrous_seconds = 15.0;

    // The most recently started one: the active car's. Cleared when that car goes away, so the
    // fire and water zones of the next scene never reach a car that no longer exists.
    static inline engine::SingleInstance<playercontrol> instance;

    // The car's fires, the children "Fire1", "Fire2" and "fire3" (found when first started).
    engine::ComponentRef<engine::fx::ParticleSystem> fire, fire1, fire2;


    void on_start() override;
    void on_collision_enter(const engine::Contact& c) override;
    void on_trigger_enter(const engine::Contact& c) override;

    // Delayed call: the selected car's nitrous off.
    void speedboosterfalse();

private:
    engine::FaultLog faults_;
};

}  // namespace game
