// Boost effect on and off, and the car's speed cap.
#include "game/setpieces/speedinc.h"

#include "engine/core/object.h"
#include "engine/core/reflection.h"
#include "engine/fx/particle_system.h"
#include "game/setpieces/setpiece_support.h"
#include "packages/vehicle/vehicle_controller.h"

namespace game {

void speedinc::on_start() {
    if (boost) boost->stop();
}

// Bound to a control in the scene; the speed-up itself is the vehicle's nitrous.
void speedinc::speedincrease() {}

void speedinc::speeddecrease() {
    auto* vc = object().get_component<pkg::vehicle::VehicleController>();
    if (!vc) {
        faults_.report_empty(*this, "VehicleController on the same object");
        return;
    }
    vc->set_max_speed(k_capped_speed);
}

void speedinc::onclickboost() {
    if (boost) boost->play();
    else faults_.report_empty(*this, "boost");
}

void speedinc::noclickboost() {
    if (boost) boost->stop();
    else faults_.report_empty(*this, "boost");
}

void speedinc::register_type(engine::TypeRegistry& types) {
    types.add<Self>()
        .HR_FIELD(boost)
        .HR_METHOD(speedincrease)
        .HR_METHOD(speeddecrease)
        .HR_METHOD(onclickboost)
        .HR_METHOD(noclickboost);
}

}  // namespace game
