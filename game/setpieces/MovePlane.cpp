// Registered so the levels that carry it load.
#include "game/setpieces/MovePlane.h"

namespace game {

void MovePlane::register_type(engine::TypeRegistry& types) { types.add<Self>(type_name); }

}  // namespace game
