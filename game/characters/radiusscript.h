// The waiting passenger of a pick-up: when the vehicle comes within `radius` the passenger waves,
// the vehicle is held where it is, and five real seconds later the game runs at normal speed again.
#pragma once

#include "engine/core/component.h"
#include "engine/core/fault_log.h"
#include "engine/core/reflection.h"
#include "engine/core/refs.h"

namespace engine::anim {
class Animator;
}

namespace game {

class radiusscript : public engine::Component {
    HR_COMPONENT(radiusscript)

    static constexpr double k_wave_real_seconds = 5.0;

    engine::ObjectRef pass;  // the passenger: the centre of the pick-up circle
    // The vehicle that picks the passenger up. Left empty in a stage prefab (a prefab cannot point
    // at the scene's cars), it is the player's active car, tagged "Playercar".
    engine::ObjectRef tuk;
    // The vehicle's physics body: a Rigidbody, or the vehicle controller that owns the car's chassis.
    // Left empty, the body of `tuk`.
    engine::ComponentRef<engine::Component> car;
    float radius = 15.0f;
    engine::anim::Animator* m_Animator = nullptr;

    void on_start() override;

    engine::Routine PassengerRoutine();

private:
    engine::Object* vehicle();
    void hold_vehicle();
    engine::FaultLog faults_;
};

}  // namespace game
