// Every body that enters schedules its own end of the slow motion; only the car starts one.
#include "game/setpieces/slowmotion.h"

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/core/reflection.h"

namespace game {

void slowmotion::on_trigger_enter(const engine::Contact& c) {
    if (c.other && c.other->compare_tag("Playercar")) engine().set_time_scale(k_slow_time_scale);
    call_later("slowcancel", k_slow_seconds);
}

void slowmotion::slowcancel() { engine().set_time_scale(1.0f); }

void slowmotion::register_type(engine::TypeRegistry& types) {
    types.add<Self>()
        .HR_FIELD(followcamera)
        .HR_FIELD(carcamera)
        .HR_METHOD(slowcancel);
}

}  // namespace game
