// Opening and closing a panel from an event list.
#include "game/play/PanelSwitch.h"

#include "engine/core/reflection.h"
#include "game/play/GameController.h"
#include "game/play/play_support.h"

namespace game {

// Shows or hides one panel and, with hide_hud set, switches the HUD the opposite way through the
// GameController instance. Without a panel both methods return before touching the HUD; without a
// controller the panel still switches.
void PanelSwitch::Show() {
    if (!require(panel, "panel", *this)) return;
    panel->set_active(true);
    if (hide_hud && GameController::instance) GameController::instance->set_hud(false);
}

void PanelSwitch::Hide() {
    if (!require(panel, "panel", *this)) return;
    panel->set_active(false);
    if (hide_hud && GameController::instance) GameController::instance->set_hud(true);
}

void PanelSwitch::register_type(engine::TypeRegistry& types) {
    types.add<Self>()
        .HR_FIELD(panel)
        .HR_FIELD(hide_hud)
        .HR_METHOD(Show)
        .HR_METHOD(Hide);
}

}  // namespace game
