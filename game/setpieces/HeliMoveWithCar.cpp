// Placed from the car every frame whatever the time scale, so the escort keeps its offset in slow
// motion and in pause. The offset is in world axes from the car's local position.
#include "game/setpieces/HeliMoveWithCar.h"

#include <spdlog/spdlog.h>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "game/setpieces/hazard_support.h"

namespace game {

void HeliMoveWithCar::register_type(engine::TypeRegistry& types) {
    types.add<Self>(type_name).HR_FIELD(heli).HR_FIELD(StartHeliOnCheckPoint).HR_METHOD(fireballhit).HR_METHOD(ballcopy);
}

void HeliMoveWithCar::hold_station(const engine::Object& car) {
    const engine::Vec3 p = car.local_position();
    object().set_position(engine::Vec3(p.x, p.y + k_above, p.z + k_ahead));
}

void HeliMoveWithCar::on_update() {
    engine::Object* car = engine().find_by_tag(k_car_tag);
    if (StartHeliOnCheckPoint) {
        if (car) {
            hold_station(*car);
            StartHeliOnCheckPoint = false;
        } else {
            // The jump waits for the car rather than being lost.
            faults_.report(*this, "no car tagged \"Playercar\" to join at the checkpoint");
        }
    }
    if (car && glm::distance(object().position(), car->position()) < k_follow_range) hold_station(*car);
}

}  // namespace game
