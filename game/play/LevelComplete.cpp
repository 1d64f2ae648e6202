// Registration of LevelComplete for content files.
#include "game/play/LevelComplete.h"

#include "engine/core/reflection.h"

namespace game {

void LevelComplete::register_type(engine::TypeRegistry& types) {
    types.add<Self>();
}

}  // namespace game
