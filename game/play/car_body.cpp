// The car's body as the level-play components see it.
#include "game/play/car_body.h"

#include <spdlog/spdlog.h>

#include "engine/core/object.h"
#include "engine/physics/scene_physics.h"
#include "packages/vehicle/vehicle_controller.h"

namespace game {

void place_car(engine::Object& car, const engine::Vec3& position, const engine::Quat& rotation) {
    if (auto* vc = car.get_component<pkg::vehicle::VehicleController>()) vc->place(position, rotation);
    else if (auto* rb = car.get_component<engine::physics::Rigidbody>()) rb->set_pose(position, rotation);
    else car.set_pose(position, rotation);
}

void set_car_frozen(engine::Object& car, bool frozen) {
    if (auto* rb = car.get_component<engine::physics::Rigidbody>()) {
        rb->set_kinematic(frozen);
        return;
    }
    // A car without a Rigidbody of its own is the vehicle controller's body: a disabled controller
    // takes its chassis out of the simulation, which holds the car where it stands.
    if (auto* vc = car.get_component<pkg::vehicle::VehicleController>()) {
        vc->set_enabled(!frozen);
        return;
    }
    spdlog::error("{}: the car has no Rigidbody and no VehicleController to freeze", car.path());
}

void set_car_drag(engine::Object& car, float drag) {
    if (auto* rb = car.get_component<engine::physics::Rigidbody>()) rb->set_drag(drag);
    else if (auto* vc = car.get_component<pkg::vehicle::VehicleController>()) vc->set_drag(drag);
    else spdlog::warn("{}: the car has neither a Rigidbody nor a VehicleController to brake (drag {})", car.path(), drag);
}

void set_car_box_collider(engine::Object& car, bool enabled) {
    if (auto* box = car.get_component_in_children<engine::physics::BoxCollider>(true)) box->set_enabled(enabled);
}

}  // namespace game
