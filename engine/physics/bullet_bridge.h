// Bullet's side of the physics layer: maths conversions and the native objects behind a World.
// Only physics sources and packages that drive Bullet helpers directly include this; scene code never does.
#pragma once

#include <btBulletDynamicsCommon.h>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/physics/world.h"

namespace engine::physics {

inline btVector3 to_bt(const glm::vec3& v) { return btVector3(v.x, v.y, v.z); }
inline btQuaternion to_bt(const glm::quat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline glm::vec3 to_glm(const btVector3& v) { return glm::vec3(v.x(), v.y(), v.z()); }
inline glm::quat to_glm(const btQuaternion& q) { return glm::quat(q.w(), q.x(), q.y(), q.z()); }

btDiscreteDynamicsWorld& native_world(World& world);
// nullptr for an invalid id.
btRigidBody* native_body(World& world, BodyId id);

}  // namespace engine::physics
