// The hurdles fall 0.1 s of game time after the car's entry, so they land just ahead of it.
#include "game/setpieces/helicopterhurd.h"

namespace game {

void helicopterhurd::register_type(engine::TypeRegistry& types) {
    types.add<Self>(type_name)
        .HR_FIELD(helicopter)
        .HR_FIELD(hurd1)
        .HR_FIELD(hurd2)
        .HR_FIELD(hurd3)
        .HR_FIELD(hurd4)
        .HR_FIELD(hurd5)
        .HR_METHOD(heligravity);
}

void helicopterhurd::set_all(bool on) {
    set_gravity(*this, hurd1, "hurd1", on, faults_);
    set_gravity(*this, hurd2, "hurd2", on, faults_);
    set_gravity(*this, hurd3, "hurd3", on, faults_);
    set_gravity(*this, hurd4, "hurd4", on, faults_);
    set_gravity(*this, hurd5, "hurd5", on, faults_);
}

void helicopterhurd::on_start() { set_all(false); }

void helicopterhurd::on_trigger_enter(const engine::Contact& c) {
    if (is_car(c)) call_later("heligravity", k_drop_delay);
}

void helicopterhurd::heligravity() { set_all(true); }

}  // namespace game
