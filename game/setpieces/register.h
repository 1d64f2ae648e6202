// Registers the component types of game/setpieces for content files.
#pragma once

#include "engine/core/reflection.h"

namespace game {

void register_setpieces_types(engine::TypeRegistry& types);

}  // namespace game
