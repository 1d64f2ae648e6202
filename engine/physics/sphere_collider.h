// A sphere collider.
#pragma once

#include "engine/physics/collider.h"

namespace engine::physics {

class SphereCollider : public Collider {
public:
    float radius = 0.5f;
    ShapeDesc shape() const override;
};

}  // namespace engine::physics
