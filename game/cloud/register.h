// Registers the component types of game/cloud for content files.
#pragma once

#include "engine/core/reflection.h"

namespace game {

void register_cloud_types(engine::TypeRegistry& types);

}  // namespace game
