// A box collider, sized by its full extents.
#pragma once

#include "engine/physics/collider.h"

namespace engine::physics {

class BoxCollider : public Collider {
public:
    Vec3 size{1.0f};  // full extents
    ShapeDesc shape() const override;
};

}  // namespace engine::physics
