/*
 * Provides a registration hook that leaves the registry it receives untouched.
 */
#include "engine/render/scene_components.h"

#include "engine/core/reflection.h"

namespace engine::render {

void register_render_types(TypeRegistry&) {}

}  // namespace engine::render
