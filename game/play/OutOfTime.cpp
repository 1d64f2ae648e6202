// Time is up and no extra time was bought: the level fails when the bar is nearly full.
#include "game/play/OutOfTime.h"

#include "engine/core/engine.h"
#include "engine/core/reflection.h"
#include "engine/ui/image.h"
#include "game/play/GameController.h"
#include "game/play/play_support.h"

namespace game {

void OutOfTime::on_enable() {
    if (circlebar) circlebar->set_fill_amount(0.0f);
    gameController = engine().find_component<GameController>();
}

void OutOfTime::on_update() {
    if (!circlebar || circlebar->fill_amount() <= k_fail_fill) return;
    if (gameController) gameController->set_hud(false);
    set_active(levelFailPanel, true);
    circlebar->set_fill_amount(0.0f);
    object().set_active(false);
}

void OutOfTime::register_type(engine::TypeRegistry& types) {
    types.add<Self>()
        .HR_FIELD(circlebar)
        .HR_FIELD(levelFailPanel);
}

}  // namespace game
