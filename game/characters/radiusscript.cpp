// The pick-up waits on the distance every frame; the wave lasts five real seconds whatever the time
// scale, because the wait is five times the scale in game seconds. Its per-frame hook would do nothing,
// so it has none.
#include "game/characters/radiusscript.h"

#include <glm/geometric.hpp>
#include <spdlog/spdlog.h>

#include "engine/anim/animator.h"
#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/physics/scene_physics.h"
#include "packages/vehicle/vehicle_controller.h"

namespace game {

void radiusscript::register_type(engine::TypeRegistry& types) {
    types.add<Self>(type_name).HR_FIELD(pass).HR_FIELD(tuk).HR_FIELD(car).HR_FIELD(radius);
}

void radiusscript::on_start() {
    m_Animator = object().get_component<engine::anim::Animator>();
    if (m_Animator) m_Animator->set_enabled(true);
    engine().set_time_scale(1.0f);
    if (m_Animator) m_Animator->speed = engine().time_scale();
    start_routine(PassengerRoutine());
}

engine::Routine radiusscript::PassengerRoutine() {
    co_await engine::wait_until([this] {
        engine::Object* v = vehicle();
        if (!pass) {
            faults_.report(*this, "field 'pass' is empty; the pick-up never starts");
            return false;
        }
        return v && glm::distance(pass->position(), v->position()) < radius;
    });
    if (m_Animator) m_Animator->set_bool("isWaving", true);
    else spdlog::error("{}: the passenger has no Animator to wave with", describe());
    hold_vehicle();
    co_await engine::wait_seconds(k_wave_real_seconds * engine().time_scale());
    engine().set_time_scale(1.0f);
}

engine::Object* radiusscript::vehicle() {
    if (tuk) return tuk.get();
    // Only the player's car that is in play carries the tag while active.
    return engine().find_by_tag("Playercar");
}

void radiusscript::hold_vehicle() {
    engine::Component* body = car.get();
    if (!body)
        if (engine::Object* v = vehicle()) {
            if (auto* rb = v->get_component<engine::physics::Rigidbody>()) body = rb;
            else body = v->get_component<pkg::vehicle::VehicleController>();
        }
    if (auto* rb = dynamic_cast<engine::physics::Rigidbody*>(body)) {
        rb->set_kinematic(true);
    } else if (auto* vc = dynamic_cast<pkg::vehicle::VehicleController*>(body)) {
        // The car's chassis belongs to its controller: switched off, it holds the car where it stands.
        vc->set_enabled(false);
    } else {
        spdlog::error("{}: field 'car' is {}; the vehicle is not held", describe(),
                      body ? "neither a Rigidbody nor a VehicleController" : "empty");
    }
}

}  // namespace game
