// One place that names every component of game/play for content files.
#include "game/play/register.h"

namespace game {

void register_play_types(engine::TypeRegistry&) {}

}  // namespace game
