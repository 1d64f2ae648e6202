// A disabled animator holds its pose, so the piece waits in its first pose until the car comes.
#include "game/setpieces/crane.h"

namespace game {

void crane::register_type(engine::TypeRegistry& types) { types.add<Self>(type_name).HR_FIELD(crane1); }

void crane::on_start() { set_animator_enabled(*this, crane1, "crane1", false, faults_); }

void crane::on_trigger_enter(const engine::Contact& c) {
    if (is_car(c)) set_animator_enabled(*this, crane1, "crane1", true, faults_);
}

}  // namespace game
