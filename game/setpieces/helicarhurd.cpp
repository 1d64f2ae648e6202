// The wreck drops as soon as the car is under it.
#include "game/setpieces/helicarhurd.h"

namespace game {

void helicarhurd::register_type(engine::TypeRegistry& types) { types.add<Self>(type_name).HR_FIELD(dmgcar); }

void helicarhurd::on_start() { set_gravity(*this, dmgcar, "dmgcar", false, faults_); }

void helicarhurd::on_trigger_enter(const engine::Contact& c) {
    if (is_car(c)) set_gravity(*this, dmgcar, "dmgcar", true, faults_);
}

}  // namespace game
