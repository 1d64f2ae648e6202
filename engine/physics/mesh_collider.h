// A collider made of points: a static triangle mesh or a convex hull.
#pragma once

#include <vector>

#include "engine/physics/collider.h"

namespace engine::physics {

// Static triangle mesh (`convex` false; never a trigger: a concave trigger misses bodies fully
// inside) or convex hull of `points` (`convex` true).
class MeshCollider : public Collider {
public:
    bool convex = false;
    std::vector<Vec3> points;
    std::vector<int> indices;  // three per triangle
    ShapeDesc shape() const override;
};

}  // namespace engine::physics
