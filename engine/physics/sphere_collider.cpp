// A sphere collider's shape: the radius follows the object's largest scale.
#include "engine/physics/sphere_collider.h"

#include <algorithm>

#include "engine/core/object.h"

namespace engine::physics {

ShapeDesc SphereCollider::shape() const {
    const Vec3 s = glm::abs(object().lossy_scale());
    ShapeDesc d = ShapeDesc::sphere(radius * std::max({s.x, s.y, s.z}));
    d.center = center * s;
    return d;
}

}  // namespace engine::physics
