// Physics in the scene in one include: the Rigidbody and collider components and the subsystem that
// steps the world, writes poses back to objects and sends trigger and collision callbacks. Scene code
// uses these; it never includes Bullet or talks to World directly.
#pragma once

#include "engine/physics/box_collider.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/collider.h"
#include "engine/physics/mesh_collider.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/register.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/sphere_collider.h"
