// The rocks fall by their own weight once gravity reaches them.
#include "game/setpieces/rocks.h"

namespace game {

void rocks::register_type(engine::TypeRegistry& types) { types.add<Self>(type_name).HR_FIELD(rock1).HR_FIELD(rock2); }

void rocks::on_start() {
    set_gravity(*this, rock1, "rock1", false, faults_);
    set_gravity(*this, rock2, "rock2", false, faults_);
}

void rocks::on_trigger_enter(const engine::Contact& c) {
    if (!is_car(c)) return;
    set_gravity(*this, rock1, "rock1", true, faults_);
    set_gravity(*this, rock2, "rock2", true, faults_);
}

}  // namespace game
