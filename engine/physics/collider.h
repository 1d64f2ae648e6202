// The base of the collider components: trigger flag, centre and the shape PhysicsSystem builds.
#pragma once

#include "engine/core/component.h"
#include "engine/physics/physics_types.h"

namespace engine::physics {

class PhysicsSystem;

// Base of every collider. `center` is in the object's local space.
class Collider : public Component {
public:
    bool is_trigger = false;
    Vec3 center{0.0f};

    // The shape in the object's local space, scaled by the object's world scale.
    virtual ShapeDesc shape() const = 0;
    // The body this collider belongs to (its own, or its Rigidbody's); invalid while inactive.
    BodyId body() const;

    void on_enable() override;
    void on_disable() override;
    void on_destroy() override;

private:
    friend class PhysicsSystem;
    BodyId body_;
};

}  // namespace engine::physics
