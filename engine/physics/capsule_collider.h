// A capsule collider standing along its object's local Y.
#pragma once

#include "engine/physics/collider.h"

namespace engine::physics {

class CapsuleCollider : public Collider {
public:
    float radius = 0.5f;
    float height = 2.0f;  // tip to tip along local Y
    ShapeDesc shape() const override;
};

}  // namespace engine::physics
