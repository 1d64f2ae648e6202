// One place that names every component of game/setpieces for content files.
#include "game/setpieces/register.h"

namespace game {

void register_setpieces_types(engine::TypeRegistry&) {}

}  // namespace game
