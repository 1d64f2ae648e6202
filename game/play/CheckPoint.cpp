// The respawn pose outlives the scene; "CheckPoint" tells a destroyed car to offer a respawn.
#include "game/play/CheckPoint.h"

#include "engine/core/engine.h"
#include "engine/core/reflection.h"
#include "game/play/GameController.h"
#include "game/play/play_support.h"
#include "game/state/prefs.h"

namespace game {

// Looks up the scene's controller once, then waits for the player's car to enter the trigger,
// hands its own pose to GameController's statics and switches itself off.
void CheckPoint::on_start() { gameController = engine().find_component<GameController>(); }

void CheckPoint::on_trigger_enter(const engine::Contact& c) {
    if (!c.other || !c.other->compare_tag("Playercar")) return;
    GameController::reSpawnPos = object().position();
    GameController::reSpawnRot = object().rotation();
    // Without a controller only the on-screen notice is skipped; the pose and the key are still
    // written.
    if (gameController) {
        set_active(gameController->checkPointText, true);
        set_active(gameController->CheckPointUI, true);
    }
    write(keys::CheckPoint, 1);
    object().set_active(false);
}

void CheckPoint::register_type(engine::TypeRegistry& types) {
    types.add<Self>();
}

}  // namespace game
