// A second entry lets go of a further child of the helicopter and plays the missile effect again.
#include "game/setpieces/fireballhit1.h"

#include "engine/fx/particle_system.h"
#include "game/setpieces/pngmovewithcar1.h"

namespace game {

void fireballhit1::register_type(engine::TypeRegistry& types) {
    types.add<Self>(type_name)
        .HR_FIELD(fireball)
        .HR_FIELD(heli)
        .HR_FIELD(arr1)
        .HR_FIELD(target)
        .HR_FIELD(movetotarget)
        .HR_FIELD(missile)
        .HR_FIELD(player);
}

void fireballhit1::on_start() { arm_fireball(*this, parts(), faults_); }

void fireballhit1::on_trigger_enter(const engine::Contact& c) {
    if (!is_car(c)) return;
    freeze_marker<pngmovewithcar1>(*this, arr1, "arr1", faults_);
    fire_fireball(*this, parts(), faults_);
}

void fireballhit1::on_update() { fly_fireball(*this, parts(), faults_); }

}  // namespace game
