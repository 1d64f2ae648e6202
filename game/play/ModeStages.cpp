// A mode stage stands in for the level of the run; a resumed run keeps its respawn pose.
#include "game/play/ModeStages.h"

#include <spdlog/spdlog.h>

#include "engine/core/object.h"
#include "engine/core/reflection.h"
#include "game/play/car_body.h"
#include "game/play/GameController.h"
#include "game/play/play_support.h"
#include "game/state/prefs.h"

namespace game {

// Swaps the chosen level for a mode stage when the scene is created. The stages are hidden first,
// so without a mode from 1 to 3 the level stays as it was set up. Mode 2, for example, picks
// stages[1]; the levels are hidden only once both that stage and the GameController are found.
void ModeStages::on_create() {
    for (const engine::ObjectRef& s : stages) set_active(s, false);
    const int mode = read(keys::Mode);
    if (mode < 1 || mode > 3) return;
    engine::Object* stage = entry(stages, mode - 1, "stages", *this);
    GameController* gc = GameController::instance;
    if (!stage || !gc) return;
    for (const engine::ObjectRef& l : gc->Levels) set_active(l, false);
    stage->set_active(true);
    // Tested after the stage is shown: a resumed run still gets its stage and skips only the move
    // to "SpawnPoint".
    if (read(keys::ReSpawn) != 0) return;
    engine::Object* spawn = stage->find_child("SpawnPoint");
    engine::Object* car = gc->selected_car();
    if (!spawn) spdlog::error("{}: stage {} has no child \"SpawnPoint\"", describe(), stage->path());
    if (spawn && car) place_car(*car, spawn->position(), spawn->rotation());
}

void ModeStages::register_type(engine::TypeRegistry& types) {
    types.add<Self>()
        .HR_FIELD(stages);
}

}  // namespace game
