// Registers the component types of game/frontend for content files.
#pragma once

#include "engine/core/reflection.h"

namespace game {

void register_frontend_types(engine::TypeRegistry& types);

}  // namespace game
