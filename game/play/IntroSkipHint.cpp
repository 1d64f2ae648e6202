// The hint follows the level controller: on while its opening plays, off once skipped or over.
#include "game/play/IntroSkipHint.h"

#include "engine/core/object.h"
#include "engine/core/reflection.h"
#include "game/play/GameController.h"

namespace game {

void IntroSkipHint::on_update() {
    engine::Object* l = label.get();
    if (!l) return;
    const bool show = GameController::instance && GameController::instance->intro_playing();
    if (l->active_self() != show) l->set_active(show);
}

void IntroSkipHint::register_type(engine::TypeRegistry& types) {
    types.add<Self>().HR_FIELD(label);
}

}  // namespace game
