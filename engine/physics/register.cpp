// Registers the physics components with their content fields and the methods scenes may call.
#include "engine/physics/register.h"

#include "engine/physics/box_collider.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/collider.h"
#include "engine/physics/mesh_collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/sphere_collider.h"

namespace engine::physics {

// Binds the names that content uses to the members of Rigidbody, Collider and the four collider
// shapes, so a renamed string here no longer matches content that uses the old one.
void register_physics_types(TypeRegistry& types) {
    // The fields bind the plain data members, while the set_ methods also pass the new value to a
    // body that already exists. sleep_after has no entry, so code has to set it before the body is
    // built.
    types.add<Rigidbody>("Rigidbody")
        .field("mass", &Rigidbody::mass)
        .field("drag", &Rigidbody::drag)
        .field("angular_drag", &Rigidbody::angular_drag)
        .field("use_gravity", &Rigidbody::use_gravity)
        .field("is_kinematic", &Rigidbody::is_kinematic)
        .field("friction", &Rigidbody::friction)
        .field("restitution", &Rigidbody::restitution)
        .method("set_kinematic", &Rigidbody::set_kinematic)
        .method("set_use_gravity", &Rigidbody::set_use_gravity)
        .method("set_mass", &Rigidbody::set_mass)
        .method("set_drag", &Rigidbody::set_drag)
        .method("wake_up", &Rigidbody::wake_up);
    // The shapes below name Collider as their base instead of listing is_trigger and center again.
    types.add<Collider>("Collider").field("is_trigger", &Collider::is_trigger).field("center", &Collider::center);
    types.add<BoxCollider, Collider>("BoxCollider").field("size", &BoxCollider::size);
    types.add<SphereCollider, Collider>("SphereCollider").field("radius", &SphereCollider::radius);
    types.add<CapsuleCollider, Collider>("CapsuleCollider")
        .field("radius", &CapsuleCollider::radius)
        .field("height", &CapsuleCollider::height);
    // In ShapeDesc terms, indices come three per triangle, so a quad takes 4 points and 6 indices.
    types.add<MeshCollider, Collider>("MeshCollider")
        .field("convex", &MeshCollider::convex)
        .field("points", &MeshCollider::points)
        .field("indices", &MeshCollider::indices);
}

}  // namespace engine::physics
