// The car's main fire comes on as it drives into the zone.
#include "game/setpieces/fireon.h"

#include <spdlog/spdlog.h>

#include "engine/core/object.h"
#include "engine/core/reflection.h"
#include "engine/fx/particle_system.h"
#include "game/setpieces/playercontrol.h"

namespace game {

void fireon::on_trigger_enter(const engine::Contact& c) {
    if (!c.other || !c.other->compare_tag("Playercar")) return;
    spdlog::debug("hfbsjfs");
    // Before any car's playercontrol has started there is no fire to light.
    if (playercontrol::instance && playercontrol::instance->fire) playercontrol::instance->fire->play();
}

void fireon::register_type(engine::TypeRegistry& types) {
    types.add<Self>();
}

}  // namespace game
