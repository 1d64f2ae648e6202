// Registers the animation components with the type registry, so content can place and configure them.
#pragma once

#include "engine/core/reflection.h"

namespace engine::anim {

void register_anim_types(TypeRegistry& types);

}  // namespace engine::anim
