#include "packages/vehicle/vehicle_controller.h"

namespace pkg::vehicle {

void register_vehicle_types(engine::TypeRegistry&) {}

}  // namespace pkg::vehicle
