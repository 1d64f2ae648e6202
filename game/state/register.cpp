// One place that names every component of game/state for content files.
#include "game/state/register.h"

#include "game/state/LoadMenu.h"

namespace game {

void register_state_types(engine::TypeRegistry& types) {
    types.add<LoadMenu>("LoadMenu").method("LoadingMenu", &LoadMenu::LoadingMenu);
}

}  // namespace game
