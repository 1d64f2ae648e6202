// Registers the component types of game/characters for content files.
#pragma once

#include "engine/core/reflection.h"

namespace game {

void register_characters_types(engine::TypeRegistry& types);

}  // namespace game
