// A second entry lets go of a further child of the helicopter and plays the missile effect again.
#include "game/setpieces/fireballhit2.h"

#include "engine/fx/particle_system.h"
#include "game/setpieces/pngmovewithcar2.h"

namespace game {

void fireballhit2::register_type(engine::TypeRegistry& types) {
    types.add<Self>(type_name)
        .HR_FIELD(fireball)
        .HR_FIELD(heli)
        .HR_FIELD(arr2)
        .HR_FIELD(target)
        .HR_FIELD(movetotarget)
        .HR_FIELD(missile)
        .HR_FIELD(player);
}

void fireballhit2::on_start() { arm_fireball(*this, parts(), faults_); }

void fireballhit2::on_trigger_enter(const engine::Contact& c) {
    if (!is_car(c)) return;
    freeze_marker<pngmovewithcar2>(*this, arr2, "arr2", faults_);
    fire_fireball(*this, parts(), faults_);
}

void fireballhit2::on_update() { fly_fireball(*this, parts(), faults_); }

}  // namespace game
