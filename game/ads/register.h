// Registers the component types of game/ads for content files.
#pragma once

#include "engine/core/reflection.h"

namespace game {

void register_ads_types(engine::TypeRegistry& types);

}  // namespace game
