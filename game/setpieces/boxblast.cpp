// Only stops its effect; the scene decides what sets it off.
#include "game/setpieces/boxblast.h"

#include "engine/fx/particle_system.h"

namespace game {

void boxblast::register_type(engine::TypeRegistry& types) { types.add<Self>(type_name).HR_FIELD(blast); }

void boxblast::on_start() { stop_effect(*this, blast, "blast", faults_); }

}  // namespace game
