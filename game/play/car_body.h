// What the car-side components do to the car's body: freeze it for parking and failures, brake it
// at the end of the course. The car's own Rigidbody when it has one, else its vehicle controller.
#pragma once

#include "engine/core/math.h"

namespace engine {
class Object;
}

namespace game {

// Teleports the car (spawn, respawn) with its velocities cleared.
void place_car(engine::Object& car, const engine::Vec3& position, const engine::Quat& rotation);
void set_car_frozen(engine::Object& car, bool frozen);
void set_car_drag(engine::Object& car, float drag);
// The box collider of the car (its own or the first below it), switched on or off.
void set_car_box_collider(engine::Object& car, bool enabled);

}  // namespace game
