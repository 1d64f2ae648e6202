// Physics in the scene: rigid bodies and colliders as components, and the subsystem that steps the
// world, writes poses back to objects and sends trigger and collision callbacks. Scene code uses
// these; it never includes Bullet or talks to World directly.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/component.h"
#include "engine/core/subsystem.h"
#include "engine/physics/physics_types.h"

namespace engine {
class Engine;
class Object;
class TypeRegistry;
}  // namespace engine

namespace engine::physics {

class World;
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

class BoxCollider : public Collider {
public:
    Vec3 size{1.0f};  // full extents
    ShapeDesc shape() const override;
};

class SphereCollider : public Collider {
public:
    float radius = 0.5f;
    ShapeDesc shape() const override;
};

class CapsuleCollider : public Collider {
public:
    float radius = 0.5f;
    float height = 2.0f;  // tip to tip along local Y
    ShapeDesc shape() const override;
};

// Static triangle mesh (`convex` false; never a trigger: a concave trigger misses bodies fully
// inside) or convex hull of `points` (`convex` true).
class MeshCollider : public Collider {
public:
    bool convex = false;
    std::vector<Vec3> points;
    std::vector<int> indices;  // three per triangle
    ShapeDesc shape() const override;
};

struct SceneRayHit {
    Object* object = nullptr;      // the object of the collider that was hit
    Collider* collider = nullptr;
    Vec3 point{0.0f};
    Vec3 normal{0.0f};
    float distance = 0.0f;
};

// Owns the World. Installed as a subsystem and as the engine service `PhysicsSystem`.
//
// Bodies: one per Rigidbody (its colliders and those of descendants without a Rigidbody of their
// own; a compound when there are several or they sit off-centre) and one per object with colliders
// but no Rigidbody up its parents (static; once its object moves, it is moved as kinematic). Solid
// and trigger colliders of one Rigidbody make two bodies: the trigger one rides on the solid one.
// Bodies are built when their object becomes active and removed, with their pairs ended silently,
// when it is deactivated or destroyed.
//
// Callbacks: trigger enter/stay/exit and collision enter reach the body's object and, when the
// collider sits on a descendant, that object too. Contact::other is the other side's collider
// object and other_collider its collider (null for bodies without one, such as a car chassis).
// For collisions `normal` points from the other side towards the receiver, `impulse` is what the
// receiver got, and `relative_velocity` is the other's velocity minus the receiver's as they met.
class PhysicsSystem : public Subsystem {
public:
    explicit PhysicsSystem(Engine& engine);
    ~PhysicsSystem() override;
    PhysicsSystem(const PhysicsSystem&) = delete;
    PhysicsSystem& operator=(const PhysicsSystem&) = delete;

    // Layer names and the layer pairs that never collide, from content/config/physics.json:
    // {"layers": {"8": "Particle", ...}, "ignore": [["Particle", "Particle"], ...]}. Names also go
    // to Engine::set_layer_name; bad entries are logged (naming `source`) and skipped.
    void configure(const nlohmann::json& config, std::string_view source = "config/physics.json");

    World& world();
    // First non-trigger hit; layer_mask is a bit mask of layer numbers.
    std::optional<SceneRayHit> raycast(const Vec3& origin, const Vec3& direction, float max_distance,
                                       uint32_t layer_mask = kAllLayers) const;
    void set_layers_collide(int a, int b, bool collide);
    // For drawing: the body's pose blended between the last two steps; the object's own world
    // pose for objects without a dynamic body.
    Pose render_pose(const Object& object) const;
    // Fraction of a physics step left in the accumulator after the last frame, 0..1.
    float interpolation_alpha() const;
    // The object (and collider) a body belongs to.
    Object* object_of(BodyId body) const;

    // The user id a body of `object` carries in World: its creation order, which orders the events.
    uint64_t user_id_of(const Object& object) const;
    // A body made in world() by someone else (the vehicle package's chassis) becomes `object`'s
    // dynamic body: its pose is written to the object after each step (and the body follows when
    // code moves the object), render_pose interpolates it, its trigger and collision events reach
    // the object, and a Rigidbody on the object drives it (kinematic, gravity, drag, forces). The
    // object's own colliders then add no solid body; its trigger colliders ride on this one. The
    // caller keeps owning the body: detach it before destroying it.
    void attach_external_body(BodyId body, Object& object);
    void detach_external_body(BodyId body);

    // Builds and rebuilds the bodies of physics components enabled or changed since the last call.
    // Runs by itself before each step, before ray casts and when a Rigidbody is used.
    void sync_bodies();

    void physics_step(Engine&, double dt) override;
    void frame_end(Engine&) override;
    void scene_unloaded(Engine&) override;

    struct State;

private:
    friend class Rigidbody;
    friend class Collider;
    // From the components' hooks: a body needs building, or must go at once.
    void component_enabled(Component& c);
    void component_disabled(Component& c);

    Engine& engine_;
    std::unique_ptr<World> world_;
    std::unique_ptr<State> state_;
};

void register_physics_types(TypeRegistry& types);

}  // namespace engine::physics
