// The vehicle package's component types for content files.
#include "engine/core/reflection.h"
#include "packages/vehicle/autopilot.h"
#include "packages/vehicle/surface.h"
#include "packages/vehicle/vehicle_controller.h"

namespace pkg::vehicle {

void register_vehicle_types(engine::TypeRegistry& types) {
    engine::register_types<VehicleController, FollowCamera, CourseLine, Surface>(types);
}

}  // namespace pkg::vehicle
