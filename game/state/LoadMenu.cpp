// The wait starts when the panel carrying this is first shown, not when the scene loads.
#include "game/state/LoadMenu.h"

#include "engine/core/engine.h"
#include "engine/core/reflection.h"

namespace game {

void LoadMenu::on_start() { call_later("LoadingMenu", k_wait_seconds); }

void LoadMenu::LoadingMenu() { engine().load_scene(engine().active_scene_index() + 1); }

void LoadMenu::register_type(engine::TypeRegistry& types) {
    types.add<Self>()
        .HR_METHOD(LoadingMenu);
}

}  // namespace game
