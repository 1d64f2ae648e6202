// Registers the render components with the type registry, so content can place and configure them.
#pragma once

#include "engine/core/reflection.h"

namespace engine::render {

void register_render_types(TypeRegistry& types);

}  // namespace engine::render
