// Any body leaving the zone stops the truck, not only the car: the zone does not look at tags there.
#include "game/setpieces/cargobox.h"

#include "engine/core/object.h"
#include "packages/path/path_follower.h"

namespace game {

void cargobox::register_type(engine::TypeRegistry& types) { types.add<Self>(type_name).HR_FIELD(truck1); }

pkg::path::PathFollower* cargobox::follower() {
    if (!truck1) {
        faults_.report_empty(*this, "truck1");
        return nullptr;
    }
    if (auto* p = truck1->get_component<pkg::path::PathFollower>()) return p;
    faults_.report_lacking(*this, "truck1", *truck1, "PathFollower");
    return nullptr;
}

void cargobox::on_start() {
    if (auto* p = follower()) p->stop_moving();
}

void cargobox::on_trigger_enter(const engine::Contact& c) {
    if (!is_car(c)) return;
    if (auto* p = follower()) p->start_moving();
}

void cargobox::on_trigger_stay(const engine::Contact& c) {
    if (!is_car(c)) return;
    if (auto* p = follower()) p->start_moving();
}

void cargobox::on_trigger_exit(const engine::Contact&) {
    if (auto* p = follower()) p->stop_moving();
}

}  // namespace game
