// Registers the path follower with the type registry, so content can place and configure it.
#pragma once

#include "engine/core/reflection.h"

namespace pkg::path {

void register_path_types(engine::TypeRegistry& types);

}  // namespace pkg::path
