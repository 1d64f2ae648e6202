// Its projectile component switches it off, and it stays where it was for the rest of the level.
#include "game/setpieces/pngmovewithcar.h"

namespace game {

void pngmovewithcar::register_type(engine::TypeRegistry& types) { types.add<Self>(type_name); }

void pngmovewithcar::on_update() { follow_car(*this, k_lane, faults_); }

}  // namespace game
