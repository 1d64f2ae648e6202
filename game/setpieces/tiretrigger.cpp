// The tyre's body is kinematic while it waits, so it hangs where the scene put it.
#include "game/setpieces/tiretrigger.h"

#include "engine/core/object.h"
#include "game/setpieces/tirerotate.h"

namespace game {

// Holds a tyre still until the car enters, then lets its animator and spinner drive it for 3 s.
// set_rolling switches both drivers together; the kinematic flag is handled apart from it, because
// the body must stay dynamic after the roll ends.
void tiretrigger::register_type(engine::TypeRegistry& types) {
    types.add<Self>(type_name).HR_FIELD(tire1).HR_METHOD(tiresgrav);
}

tirerotate* tiretrigger::spinner() {
    if (!tire1) return nullptr;
    if (auto* t = tire1->get_component<tirerotate>()) return t;
    faults_.report_lacking(*this, "tire1", *tire1, "tirerotate");
    return nullptr;
}

void tiretrigger::set_rolling(bool on) {
    set_animator_enabled(*this, tire1, "tire1", on, faults_);
    if (tirerotate* t = spinner()) t->set_enabled(on);
}

void tiretrigger::on_start() {
    set_rolling(false);
    set_kinematic(*this, tire1, "tire1", true, faults_);
}

void tiretrigger::on_trigger_enter(const engine::Contact& c) {
    if (!is_car(c)) return;
    set_rolling(true);
    set_kinematic(*this, tire1, "tire1", false, faults_);
    // A second entry does not postpone this: entries at 0 s and 2 s still end the roll at 3 s.
    call_later("tiresgrav", k_roll_seconds);
}

void tiretrigger::tiresgrav() { set_rolling(false); }

}  // namespace game
