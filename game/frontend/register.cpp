// One place that names every component of game/frontend for content files.
#include "game/frontend/register.h"

namespace game {

void register_frontend_types(engine::TypeRegistry&) {}

}  // namespace game
