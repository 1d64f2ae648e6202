// A moving body in the scene: mass, drag and gravity as content fields, forces and velocity for
// game code. PhysicsSystem builds its World body from it and its colliders.
#pragma once

#include "engine/core/component.h"
#include "engine/physics/physics_types.h"

namespace engine::physics {

class PhysicsSystem;

// A moving body. Colliders on the object and on its descendants that carry no Rigidbody of their
// own make up its shape (a compound when there are several). Without a Rigidbody, colliders are
// static (or, when their object is moved by code or animation, kinematic: the system follows them).
class Rigidbody : public Component {
public:
    // Content fields.
    float mass = 1.0f;
    float drag = 0.0f;          // v *= max(0, 1 - drag * dt) each step
    float angular_drag = 0.05f;
    bool use_gravity = true;
    bool is_kinematic = false;  // moved by its object's transform, pushes dynamic bodies
    float friction = 0.5f;
    float restitution = 0.0f;
    // Not a content field: seconds at rest before the body sleeps (below 0: the physics default
    // of 2 s). Set before the body is built (straight after add_component).
    float sleep_after = -1.0f;

    Vec3 velocity() const;
    void set_velocity(const Vec3& v);
    Vec3 angular_velocity() const;
    void set_angular_velocity(const Vec3& v);
    void set_kinematic(bool kinematic);
    void set_use_gravity(bool on);
    void set_mass(float mass);
    void set_drag(float drag);
    // Wakes the body first (a sleeping body ignores pushes otherwise).
    void add_force(const Vec3& force, ForceMode mode = ForceMode::force);
    void add_force_at(const Vec3& force, const Vec3& point, ForceMode mode = ForceMode::force);
    void add_impulse(const Vec3& impulse) { add_force(impulse, ForceMode::impulse); }
    // Away from `centre`, scaled by 1 - distance / radius; nothing beyond the radius.
    void add_explosion_force(float force, const Vec3& centre, float radius, float upwards = 0.0f,
                             ForceMode mode = ForceMode::force);
    bool is_sleeping() const;
    void wake_up();
    // Teleports body and object at once (respawn, placing a wreck).
    void set_pose(const Vec3& position, const Quat& rotation);
    // The body's handle while its object is active; invalid otherwise. Bodies of objects enabled
    // this frame are built on first use, so this works straight after add_component.
    BodyId body() const;

    void on_enable() override;
    void on_disable() override;
    void on_destroy() override;

private:
    friend class PhysicsSystem;
    BodyId body_;
    // Carried over when the body is rebuilt (a collider added or removed) while the object stays active.
    bool keep_motion_ = false;
    Vec3 kept_velocity_{0.0f};
    Vec3 kept_angular_velocity_{0.0f};
};

}  // namespace engine::physics
