// Spin follows the time scale: half as fast at 0.5, still in pause.
#include "game/setpieces/Rotationobj.h"

#include "engine/core/reflection.h"
#include "engine/core/time.h"
#include "game/setpieces/spin.h"

namespace game {

void Rotationobj::on_update() { spin_about_local_axis(object(), static_cast<int>(axis), speed * time().delta_time); }

void Rotationobj::register_type(engine::TypeRegistry& types) {
    types.add<Self>()
        .HR_FIELD(speed)
        .HR_FIELD(axis);
}

}  // namespace game
