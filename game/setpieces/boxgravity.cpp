// The box goes 2 s after the entry whether or not it has landed; the burst is moved to where the
// box is then, so it always shows at the box's place.
#include "game/setpieces/boxgravity.h"

#include "engine/core/object.h"
#include "engine/fx/particle_system.h"

namespace game {

void boxgravity::register_type(engine::TypeRegistry& types) {
    types.add<Self>(type_name).HR_FIELD(box).HR_FIELD(blast).HR_METHOD(particleplay);
}

void boxgravity::on_start() { stop_effect(*this, blast, "blast", faults_); }

void boxgravity::on_trigger_enter(const engine::Contact& c) {
    if (!is_car(c)) return;
    set_gravity(*this, box, "box", true, faults_);
    call_later("particleplay", k_burst_delay);
}

void boxgravity::particleplay() {
    if (blast && box && &blast->object() != box.get() && !blast->object().is_descendant_of(box.get()))
        blast->object().set_position(box->position());
    play_effect(*this, blast, "blast", faults_);
    set_object_active(*this, box, "box", false, faults_);
}

}  // namespace game
