// The mode keys are never written by the game itself; until something sets them the scene's locks stay.
#include "game/frontend/ModeSelection.h"

#include <spdlog/spdlog.h>

#include "engine/core/object.h"
#include "engine/core/reflection.h"
#include "engine/ui/button.h"
#include "game/state/prefs.h"

namespace game {

// The two modes are checked independently, and only a stored value of exactly 1 opens one; a 0 or
// a 2 changes nothing.
void ModeSelection::on_enable() {
    if (read(keys::TimeTraimMode) == 1) open(LockTimeTrai, ButtonTimeTrailMode, "time trail");
    if (read(keys::CarriermMode) == 1) open(lockCarrierMode, ButtonCarrierMode, "carrier");
}

// Lock and button are handled separately: if the lock is unset, the error is logged and the button
// is still made pressable. The last argument only names the mode in the log.
void ModeSelection::open(engine::ObjectRef& lock, engine::ObjectRef& button, const char* what) const {
    if (lock) lock->set_active(false);
    else spdlog::error("{}: the {} lock is not set", describe(), what);
    // An unset reference and an object without a Button both give null here, so a single check
    // covers both.
    engine::ui::Button* b = button ? button->get_component<engine::ui::Button>() : nullptr;
    if (b) b->set_interactable(true);
    else spdlog::error("{}: the {} mode button is not set or has no Button", describe(), what);
}

void ModeSelection::register_type(engine::TypeRegistry& types) {
    types.add<Self>()
        .HR_FIELD(lockCarrierMode)
        .HR_FIELD(LockTimeTrai)
        .HR_FIELD(ButtonCarrierMode)
        .HR_FIELD(ButtonTimeTrailMode);
}

}  // namespace game
