// Only the main fire goes out here; a second fire lit by a fire hurdle keeps burning.
#include "game/setpieces/water.h"

#include <spdlog/spdlog.h>

#include "engine/core/object.h"
#include "engine/core/reflection.h"
#include "engine/fx/particle_system.h"
#include "game/setpieces/playercontrol.h"

namespace game {

void water::on_trigger_enter(const engine::Contact& c) {
    if (!c.other || !c.other->compare_tag("Playercar")) return;
    spdlog::info("hfb    sjfs");
    if (playercontrol::instance && playercontrol::instance->fire) playercontrol::instance->fire->stop();
}

void water::register_type(engine::TypeRegistry& types) {
    types.add<Self>();
}

}  // namespace game
