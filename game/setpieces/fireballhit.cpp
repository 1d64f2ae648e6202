// A second entry lets go of a further child of the helicopter and plays the missile effect again.
#include "game/setpieces/fireballhit.h"

#include "engine/fx/particle_system.h"
#include "game/setpieces/pngmovewithcar.h"

namespace game {

void fireballhit::register_type(engine::TypeRegistry& types) {
    types.add<Self>(type_name)
        .HR_FIELD(fireball)
        .HR_FIELD(heli)
        .HR_FIELD(arr)
        .HR_FIELD(target)
        .HR_FIELD(movetotarget)
        .HR_FIELD(missile)
        .HR_FIELD(player);
}

void fireballhit::on_start() { arm_fireball(*this, parts(), faults_); }

void fireballhit::on_trigger_enter(const engine::Contact& c) {
    if (!is_car(c)) return;
    freeze_marker<pngmovewithcar>(*this, arr, "arr", faults_);
    fire_fireball(*this, parts(), faults_);
}

void fireballhit::on_update() { fly_fireball(*this, parts(), faults_); }

}  // namespace game
