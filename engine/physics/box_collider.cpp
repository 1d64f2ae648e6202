// A box collider's shape, scaled with its object.
#include "engine/physics/box_collider.h"

#include "engine/core/object.h"

namespace engine::physics {

ShapeDesc BoxCollider::shape() const {
    const Vec3 s = glm::abs(object().lossy_scale());
    ShapeDesc d = ShapeDesc::box(size * 0.5f * s);
    d.center = center * s;
    return d;
}

}  // namespace engine::physics
