// A disabled animator holds its pose, so the piece waits in its first pose until the car comes.
#include "game/setpieces/blocktrigger.h"

namespace game {

void blocktrigger::register_type(engine::TypeRegistry& types) { types.add<Self>(type_name).HR_FIELD(block); }

void blocktrigger::on_start() { set_animator_enabled(*this, block, "block", false, faults_); }

void blocktrigger::on_trigger_enter(const engine::Contact& c) {
    if (is_car(c)) set_animator_enabled(*this, block, "block", true, faults_);
}

}  // namespace game
