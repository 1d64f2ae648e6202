// Registered so the levels that carry it load.
#include "game/setpieces/ObjectSpawner.h"

namespace game {

void ObjectSpawner::register_type(engine::TypeRegistry& types) { types.add<Self>(type_name); }

}  // namespace game
