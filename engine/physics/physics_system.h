// Physics in the scene: the subsystem that builds World bodies from Rigidbody and collider components,
// steps the world, writes poses back to objects and sends trigger and collision callbacks.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/math.h"
#include "engine/core/subsystem.h"
#include "engine/physics/physics_types.h"

namespace engine {
class Component;
class Engine;
class Object;
}  // namespace engine

namespace engine::physics {

class Collider;
class Rigidbody;
class World;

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
    // raycast() from each origin along one direction and length, walking the broadphase once for
    // all of them (a camera's clearance ring): distances[i] is where the ray from origins[i] hits.
    void raycast_distances(std::span<const Vec3> origins, const Vec3& direction, float max_distance,
                           uint32_t layer_mask, std::span<std::optional<float>> distances) const;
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
    // From Rigidbody's setters once World has the new value, so the next sync does not give it again.
    enum class GivenField { kinematic, gravity, mass, drag };
    void rigidbody_field_given(const Rigidbody& rb, GivenField field);
    // From Rigidbody::set_pose once the object moved: its bodies jump there with it.
    void rigidbody_pose_set(const Rigidbody& rb);

    Engine& engine_;
    std::unique_ptr<World> world_;
    std::unique_ptr<State> state_;
};

}  // namespace engine::physics
