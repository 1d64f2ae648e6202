// One place that lists every component of game/state for content files.
#include "game/state/register.h"

#include "engine/core/reflection.h"
#include "game/state/LoadingAnimation.h"
#include "game/state/LoadMenu.h"

namespace game {

void register_state_types(engine::TypeRegistry& types) {
    engine::register_types<LoadMenu, LoadingAnimation>(types);
}

}  // namespace game
