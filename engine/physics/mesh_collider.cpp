// A mesh collider's shape: its points scaled with the object, as a hull or a triangle mesh.
#include "engine/physics/mesh_collider.h"

#include <algorithm>

#include "engine/core/object.h"

namespace engine::physics {

ShapeDesc MeshCollider::shape() const {
    // The centre goes into the points: a triangle mesh takes no offset.
    const Vec3 s = object().lossy_scale();
    std::vector<Vec3> scaled;
    scaled.reserve(points.size());
    for (const Vec3& p : points) scaled.push_back((p + center) * s);
    if (convex) return ShapeDesc::convex_hull(std::move(scaled));
    std::vector<uint32_t> tris;
    tris.reserve(indices.size());
    for (int i : indices) tris.push_back(static_cast<uint32_t>(std::max(i, 0)));
    return ShapeDesc::triangle_mesh(std::move(scaled), std::move(tris));
}

}  // namespace engine::physics
