// A capsule collider's shape: the radius follows the object's X and Z scale, the height its Y.
#include "engine/physics/capsule_collider.h"

#include <algorithm>

#include "engine/core/object.h"

namespace engine::physics {

ShapeDesc CapsuleCollider::shape() const {
    const Vec3 s = glm::abs(object().lossy_scale());
    ShapeDesc d = ShapeDesc::capsule(radius * std::max(s.x, s.z), height * s.y);
    d.center = center * s;
    return d;
}

}  // namespace engine::physics
