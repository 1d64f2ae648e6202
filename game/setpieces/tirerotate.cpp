// The step is per frame and scaled by the time scale, not by the frame time: slow motion slows
// the spin and pause stops it.
#include "game/setpieces/tirerotate.h"

#include "engine/core/engine.h"
#include "engine/core/object.h"

namespace game {

bool tirerotate::rotate = false;

void tirerotate::register_type(engine::TypeRegistry& types) {
    types.add<Self>(type_name).HR_FIELD(speed).HR_METHOD(rotateStop);
}

void tirerotate::on_enable() {
    rotate = false;
    call_later("rotateStop", k_spin_seconds);
}

void tirerotate::on_update() {
    if (rotate) return;
    object().rotate(engine::Vec3(0.0f, engine().time_scale() * speed, 0.0f), false);
}

void tirerotate::rotateStop() { rotate = true; }

}  // namespace game
