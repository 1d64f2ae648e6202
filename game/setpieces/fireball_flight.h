// The steps the three projectile components share: arming, firing and the flight to the target.
#pragma once

#include "engine/core/component.h"
#include "engine/core/refs.h"
#include "game/setpieces/hazard_support.h"

namespace engine::fx {
class ParticleSystem;
}

namespace game {

inline constexpr float k_fireball_speed = 50.0f;  // units per second of game time

// The fields every projectile component has, by reference.
struct FireballParts {
    engine::ObjectRef& fireball;
    engine::ObjectRef& heli;
    engine::ObjectRef& target;
    bool& movetotarget;
    engine::ComponentRef<engine::fx::ParticleSystem>& missile;
    engine::ObjectRef& player;
};

// When first started: idle, missile effect and its trail off, the car remembered.
void arm_fireball(engine::Component& who, FireballParts parts, engine::FaultLog& faults);
// On the car's entry, after the marker's follow component was switched off: the projectile flies,
// the helicopter lets go of its first child, missile effect and trail on.
void fire_fireball(engine::Component& who, FireballParts parts, engine::FaultLog& faults);
// Each frame while flying: towards the target by at most 50 x frame time, never past it.
void fly_fireball(engine::Component& who, FireballParts parts, engine::FaultLog& faults);
// Switches off the marker's follow component of type T on `arr`.
template <class T>
void freeze_marker(engine::Component& who, const engine::ObjectRef& arr, std::string_view field, engine::FaultLog& faults);

}  // namespace game

#include "engine/core/object.h"

template <class T>
void game::freeze_marker(engine::Component& who, const engine::ObjectRef& arr, std::string_view field,
                         engine::FaultLog& faults) {
    if (!arr) {
        faults.report_empty(who, field);
    } else if (T* follow = arr->get_component<T>()) {
        follow->set_enabled(false);
    } else {
        faults.report_lacking(who, field, *arr, T::type_name);
    }
}
