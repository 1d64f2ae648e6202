// Every entry of the car schedules the whole sequence again, so a second entry adds a second
// spawner and four barrels then appear every 4 s. Each spawned barrel is cleared away 20 s after
// it appears, so the spawner's pace holds a steady number of barrels however long the level runs.
#include "game/setpieces/trucktriigger.h"

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "packages/path/path_follower.h"

namespace game {

// Runs a timed chain that the car's entry sets off. set_truck_going starts the truck's path and
// the gates' animators, and four delayed calls make the carried barrels dynamic half a second
// apart. The first of them also schedules the four detach steps, and the first detach step starts
// the repeating spawner. Each spawner tick copies two barrels to their markers and releases them
// in a follow-up call.
void trucktriigger::register_type(engine::TypeRegistry& types) {
    types.add<Self>(type_name)
        .HR_FIELD(truck1)
        .HR_FIELD(gate1)
        .HR_FIELD(gate2)
        .HR_FIELD(dropbarrel)
        .HR_FIELD(dropbarrel1)
        .HR_FIELD(dropbarrel2)
        .HR_FIELD(dropbarrel3)
        .HR_FIELD(newbarrel)
        .HR_FIELD(newbarrel1)
        .HR_FIELD(barrelpos)
        .HR_FIELD(barrelpos1)
        .HR_METHOD(dropingbarrel)
        .HR_METHOD(dropingbarrel1)
        .HR_METHOD(dropingbarrel2)
        .HR_METHOD(dropingbarrel3)
        .HR_METHOD(dropingbarrel10)
        .HR_METHOD(dropingbarrel11)
        .HR_METHOD(dropingbarrel12)
        .HR_METHOD(dropingbarrel13)
        .HR_METHOD(barrelcopy)
        .HR_METHOD(barrelcopykinematic);
}

void trucktriigger::set_truck_going(bool on) {
    // A missing truck or path is reported, and the gates are still switched.
    if (!truck1) {
        faults_.report_empty(*this, "truck1");
    } else if (auto* path = truck1->get_component<pkg::path::PathFollower>()) {
        path->set_enabled(on);
    } else {
        faults_.report_lacking(*this, "truck1", *truck1, "PathFollower");
    }
    set_animator_enabled(*this, gate1, "gate1", on, faults_);
    set_animator_enabled(*this, gate2, "gate2", on, faults_);
}

void trucktriigger::on_start() { set_truck_going(false); }

void trucktriigger::on_trigger_enter(const engine::Contact& c) {
    if (!is_car(c)) return;
    set_truck_going(true);
    call_later("dropingbarrel", k_release_at[0]);
    call_later("dropingbarrel1", k_release_at[1]);
    call_later("dropingbarrel2", k_release_at[2]);
    call_later("dropingbarrel3", k_release_at[3]);
}

void trucktriigger::dropingbarrel() {
    set_kinematic(*this, dropbarrel, "dropbarrel", false, faults_);
    // These delays count from the first release, not from the entry: with the car in at 0 s this
    // runs at 2 s, the detach steps at 4, 4.5, 5 and 5.5 s, and the first spawned pair appears at
    // 8 s.
    call_later("dropingbarrel10", k_detach_at[0]);
    call_later("dropingbarrel11", k_detach_at[1]);
    call_later("dropingbarrel12", k_detach_at[2]);
    call_later("dropingbarrel13", k_detach_at[3]);
}

void trucktriigger::dropingbarrel1() { set_kinematic(*this, dropbarrel1, "dropbarrel1", false, faults_); }
void trucktriigger::dropingbarrel2() { set_kinematic(*this, dropbarrel2, "dropbarrel2", false, faults_); }
void trucktriigger::dropingbarrel3() { set_kinematic(*this, dropbarrel3, "dropbarrel3", false, faults_); }

// Takes whichever child of the truck is first at that moment, so the order of its children decides
// which one each step gets.
void trucktriigger::detach_step() { release_first_child(*this, truck1, "truck1", faults_); }

void trucktriigger::dropingbarrel10() {
    detach_step();
    call_repeating("barrelcopy", k_spawn_period, k_spawn_period);
}

void trucktriigger::dropingbarrel11() { detach_step(); }
void trucktriigger::dropingbarrel12() { detach_step(); }
void trucktriigger::dropingbarrel13() { detach_step(); }

engine::Object* trucktriigger::copy_at(const engine::ObjectRef& original, std::string_view field,
                                       const engine::ObjectRef& at, std::string_view at_field) {
    if (!original) {
        faults_.report_empty(*this, field);
        return nullptr;
    }
    if (!at) {
        faults_.report_empty(*this, at_field);
        return nullptr;
    }
    engine::Object& copy = engine().clone(*original, at->position(), at->rotation());
    // With a pair every 4 s and 20 s of life, one spawner keeps about five pairs, ten barrels, in
    // the world.
    engine().destroy(copy, k_spawned_barrel_life);
    return &copy;
}

void trucktriigger::barrelcopy() {
    // An empty original or marker makes copy_at report it and return nullptr, which clears the
    // reference, so barrelcopykinematic skips that barrel while the other still drops.
    newbarrel = copy_at(dropbarrel, "dropbarrel", barrelpos, "barrelpos");
    newbarrel1 = copy_at(dropbarrel1, "dropbarrel1", barrelpos1, "barrelpos1");
    call_later("barrelcopykinematic", 0.0);
}

void trucktriigger::barrelcopykinematic() {
    // Only the pair spawned last is reached; a copy already gone is simply skipped.
    if (newbarrel) set_kinematic(*this, newbarrel, "newbarrel", false, faults_);
    if (newbarrel1) set_kinematic(*this, newbarrel1, "newbarrel1", false, faults_);
}

}  // namespace game
