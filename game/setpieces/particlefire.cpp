// Shown every 3 s and hidden every 2 s, the column is up over [0.5, 2), [3.5, 4), [6.5, 8), ... of
// each entry; every further entry adds a pair of calls with its own phase.
#include "game/setpieces/particlefire.h"

namespace game {

void particlefire::register_type(engine::TypeRegistry& types) {
    types.add<Self>(type_name).HR_FIELD(firecylinder).HR_METHOD(firepartplay).HR_METHOD(firepartstop);
}

void particlefire::on_start() { set_object_active(*this, firecylinder, "firecylinder", false, faults_); }

void particlefire::on_trigger_enter(const engine::Contact& c) {
    if (!is_car(c)) return;
    call_repeating("firepartplay", k_show_first, k_show_every);
    call_repeating("firepartstop", k_hide_first, k_hide_every);
}

void particlefire::firepartplay() { set_object_active(*this, firecylinder, "firecylinder", true, faults_); }

void particlefire::firepartstop() { set_object_active(*this, firecylinder, "firecylinder", false, faults_); }

}  // namespace game
