// Registers the component types of the game's stored state and scene flow.
#pragma once

#include "engine/core/reflection.h"

namespace game {

void register_state_types(engine::TypeRegistry& types);

}  // namespace game
