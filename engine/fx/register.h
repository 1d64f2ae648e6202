// Registers the effect components with the type registry, so content can place and configure them.
#pragma once

#include "engine/core/reflection.h"

namespace engine::fx {

void register_fx_types(TypeRegistry& types);

}  // namespace engine::fx
