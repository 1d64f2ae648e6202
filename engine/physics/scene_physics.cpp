/*
 * Leaves the given registry unchanged: registration here has an empty body.
 */
#include "engine/physics/scene_physics.h"

#include "engine/core/reflection.h"

namespace engine::physics {

void register_physics_types(TypeRegistry&) {}

}  // namespace engine::physics
