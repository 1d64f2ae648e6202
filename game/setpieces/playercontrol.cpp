// Hits and pickups of the player's car.
#include "game/setpieces/playercontrol.h"

#include <spdlog/spdlog.h>

#include "engine/core/object.h"
#include "engine/core/reflection.h"
#include "engine/fx/particle_system.h"
#include "game/play/GameController.h"
#include "game/setpieces/setpiece_support.h"
#include "game/state/prefs.h"
#include "packages/vehicle/vehicle_controller.h"

namespace game {

using engine::fx::ParticleSystem;

namespace {

// Null covers both a missing child and a child without a particle system; on_start reports the two
// alike.
ParticleSystem* effect_of_child(engine::Object& car, std::string_view name) {
    engine::Object* child = car.find_child(name);
    return child ? child->get_component<ParticleSystem>() : nullptr;
}

// Skips an empty effect silently, because on_start has already looked for the car's fires and
// reported a missing one.
void play(const engine::ComponentRef<ParticleSystem>& fx) {
    if (fx) fx->play();
}

// The vehicle controller of the car the player chose ("SelectedCar" into the controller's cars).
pkg::vehicle::VehicleController* selected_vehicle() {
    // No level controller gives null without a log entry, unlike a bad car index below.
    GameController* gc = level_controller();
    if (!gc) return nullptr;
    const int index = read(keys::SelectedCar);
    // The index comes from stored preferences and may not fit this level's list, so both bounds
    // are tested before the list is read, and then the slot itself for being empty.
    if (index < 0 || index >= static_cast<int>(gc->player.size()) || !gc->player[static_cast<size_t>(index)]) {
        spdlog::error("playercontrol: no car {} in GameController.player", index);
        return nullptr;
    }
    // Can still be null when the chosen car has no vehicle controller, so callers test the result.
    return gc->player[static_cast<size_t>(index)]->get_component<pkg::vehicle::VehicleController>();
}

}  // namespace

void playercontrol::on_start() {
    instance.set(*this);
    fire = effect_of_child(object(), "Fire1");
    fire1 = effect_of_child(object(), "Fire2");
    fire2 = effect_of_child(object(), "fire3");
    // Only the first missing fire is named: with Fire1 and fire3 both absent, the report mentions
    // Fire1 alone.
    if (!fire || !fire1 || !fire2)
        faults_.report_empty(*this, !fire ? "fire (child Fire1)" : !fire1 ? "fire1 (child Fire2)" : "fire2 (child fire3)");
    // The car starts without flames; a fire that was not found is skipped.
    for (auto* fx : {fire.get(), fire1.get(), fire2.get()})
        if (fx) fx->stop();
}

void playercontrol::on_collision_enter(const engine::Contact& c) {
    if (!c.other) return;
    const engine::Object& other = *c.other;
    // The tag picks the damage, and an object with any other tag leaves the method before health
    // or sound is touched.
    float damage = 0.0f;
    if (other.compare_tag("hurdle")) damage = k_hurdle_damage;
    else if (other.compare_tag("hurdlehard")) damage = k_hurdlehard_damage;
    else if (other.compare_tag("hurdlefire")) damage = k_hurdlefire_damage;
    else return;

    spdlog::debug("car collide with something");
    change_health(-damage);
    // Tested a second time because this tag also lights two fires and swaps the collision clip for
    // the blast.
    if (other.compare_tag("hurdlefire")) {
        play(fire);
        play(fire1);
        play_level_clip(&GameController::blast);
    } else {
        play_level_clip(&GameController::colision);
    }
}

void playercontrol::on_trigger_enter(const engine::Contact& c) {
    if (!c.other) return;
    engine::Object& other = *c.other;
    if (other.compare_tag("fallblast")) {
        play(fire);
        play_level_clip(&GameController::blast);
        if (GameController* gc = level_controller()) gc->set_hud(false);
        change_health(-k_fallblast_damage);
    } else if (other.compare_tag("speedbooster")) {
        if (auto* vc = selected_vehicle()) vc->set_nitrous(true);
        // The method is called by name, so the string must match the one registered with HR_METHOD
        // in register_type. The call is scheduled even if no vehicle was found.
        call_later("speedboosterfalse", k_nitrous_seconds);
        // Deactivating the pickup takes it out of play, so it is not collected again.
        other.set_active(false);
        play_level_clip(&GameController::pickupobj);
    } else if (other.compare_tag("healthbooster")) {
        change_health(k_healthbooster_gain);
        other.set_active(false);
        play_level_clip(&GameController::pickupobj);
    }
}

void playercontrol::speedboosterfalse() {
    // The vehicle is looked up again instead of being kept for the 15 seconds, so if none can be
    // found by then the call does nothing.
    if (auto* vc = selected_vehicle()) vc->set_nitrous(false);
}

void playercontrol::register_type(engine::TypeRegistry& types) {
    types.add<Self>()
        .HR_FIELD(fire)
        .HR_FIELD(fire1)
        .HR_FIELD(fire2)
        .HR_METHOD(speedboosterfalse);
}

}  // namespace game
