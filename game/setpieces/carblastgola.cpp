// Only this hazard changes the car's health itself; every car entry costs another 100.
#include "game/setpieces/carblastgola.h"

#include <spdlog/spdlog.h>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/fx/particle_system.h"
#include "game/setpieces/setpiece_support.h"

namespace game {

void carblastgola::register_type(engine::TypeRegistry& types) {
    types.add<Self>(type_name)
        .HR_FIELD(explosion)
        .HR_FIELD(player)
        .HR_FIELD(destroyedplayer)
        .HR_FIELD(cam)
        .HR_FIELD(destroyedcam)
        .HR_FIELD(bullet)
        .HR_METHOD(camanimoff);
}

void carblastgola::on_start() {
    player = engine().find_by_tag(k_car_tag);
    stop_effect(*this, explosion, "explosion", faults_);
}

void carblastgola::on_trigger_enter(const engine::Contact& c) {
    if (!c.other) return;
    if (c.other->compare_tag("target")) {
        spdlog::info("explosion done");
        play_effect(*this, explosion, "explosion", faults_);
        call_later("camanimoff", k_bullet_life);
    } else if (is_car(c)) {
        change_health(-k_blast_damage);
    }
}

void carblastgola::camanimoff() {
    // A second projectile entry finds the first one already gone.
    if (bullet) destroy(*bullet);
    else faults_.report(*this, "field 'bullet' is empty (the projectile is gone)");
}

}  // namespace game
