// Registers the component types of game/play for content files.
#pragma once

#include "engine/core/reflection.h"

namespace game {

void register_play_types(engine::TypeRegistry& types);

}  // namespace game
