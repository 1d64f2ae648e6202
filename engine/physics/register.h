// Registers the physics components with the type registry, so content can place and configure them.
#pragma once

#include "engine/core/reflection.h"

namespace engine::physics {

void register_physics_types(TypeRegistry& types);

}  // namespace engine::physics
