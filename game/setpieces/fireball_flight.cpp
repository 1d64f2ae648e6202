// A projectile never goes back to idle: once it has reached the target it rides on it.
#include "game/setpieces/fireball_flight.h"

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/fx/particle_system.h"
#include "engine/fx/trail_renderer.h"

namespace game {

namespace {

// Finds the trail on the object that owns the missile effect, looking it up on each call. An empty
// missile and a missile object without a trail are reported as different faults; both give null,
// so callers only test the pointer.
engine::fx::TrailRenderer* trail_of(engine::Component& who, FireballParts& parts, engine::FaultLog& faults) {
    if (!parts.missile) {
        faults.report_empty(who, "missile");
        return nullptr;
    }
    if (auto* t = parts.missile->object().get_component<engine::fx::TrailRenderer>()) return t;
    faults.report_lacking(who, "missile", parts.missile->object(), "TrailRenderer");
    return nullptr;
}

}  // namespace

void arm_fireball(engine::Component& who, FireballParts parts, engine::FaultLog& faults) {
    // The struct arrives by value but its members are references, so this assignment and the one
    // to player below write straight into the calling component's fields.
    parts.movetotarget = false;
    stop_effect(who, parts.missile, "missile", faults);
    if (auto* t = trail_of(who, parts, faults)) t->set_enabled(false);
    parts.player = who.engine().find_by_tag(k_car_tag);
}

void fire_fireball(engine::Component& who, FireballParts parts, engine::FaultLog& faults) {
    if (!parts.fireball) faults.report_empty(who, "fireball");
    // Set even when the fireball was just reported empty; fly_fireball makes its own check and
    // then does nothing.
    parts.movetotarget = true;
    release_first_child(who, parts.heli, "heli", faults);
    play_effect(who, parts.missile, "missile", faults);
    if (auto* t = trail_of(who, parts, faults)) t->set_enabled(true);
}

void fly_fireball(engine::Component& who, FireballParts parts, engine::FaultLog& faults) {
    if (!parts.movetotarget) return;
    // The blast at the target removes the fireball: with it gone the flight is over.
    if (!parts.fireball) return;
    if (!parts.target) {
        faults.report_empty(who, "target");
        return;
    }
    const engine::Vec3 from = parts.fireball->position();
    const engine::Vec3 to = parts.target->position();
    const engine::Vec3 gap = to - from;
    const float left = glm::length(gap);
    const float step = k_fireball_speed * who.time().delta_time;
    // At a frame time of 0.02 s the step is 1 unit: a gap of 10 is shortened by a tenth, while a
    // gap of 0.6 lands exactly on the target. A zero distance also takes the first branch, so the
    // division never sees zero.
    parts.fireball->set_position(left <= step || left <= 0.0f ? to : from + gap * (step / left));
}

}  // namespace game
